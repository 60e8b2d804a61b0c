// kovany-phone: the video phone.
//
//   kovany-phone                      wait for calls
//   kovany-phone setup                only the settings dialog
//   kovany-phone FD[,ADDRESS]         driven by a launcher listening on pipe FD;
//                                     call ADDRESS at once when given
//   kovany-phone --command ID [ADDR]  send a command to the running phone
#include <signal.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/InstanceServer.h"
#include "app/StartUp.h"
#include "platform/LauncherLink.h"

namespace {

std::string JoinArguments(int argc, char** argv, int first) {
    std::string text;
    for (int i = first; i < argc; ++i) {
        if (i > first) text += ' ';
        text += argv[i];
    }
    return text;
}

int SendCommand(int argc, char** argv) {
    std::string answer = InstanceServer::Request("command " + JoinArguments(argc, argv, 2));
    if (answer.empty()) {
        std::fprintf(stderr, "kovany-phone: no running phone answers\n");
        return 1;
    }
    std::printf("%s\n", answer.c_str());
    return answer == "ok" ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything opens a descriptor of its own.
    std::string commandLine = JoinArguments(argc, argv, 1);
    LauncherLink::ClaimAtStart(std::strtol(commandLine.c_str(), nullptr, 10));
    ::signal(SIGPIPE, SIG_IGN);  // a launcher or peer that went away is not fatal

    QApplication app(argc, argv);
    QApplication::setApplicationName("qeb");
    QApplication::setOrganizationName("RezureZezi");
    if (argc >= 2 && std::string(argv[1]) == "--command") return SendCommand(argc, argv);
    return startup::Run(commandLine);
}
