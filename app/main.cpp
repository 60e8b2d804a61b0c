// kovany-phone: the video phone.
//
//   kovany-phone                      wait for calls
//   kovany-phone setup                only the settings dialog
//   kovany-phone FD[,ADDRESS]         driven by a launcher listening on pipe FD;
//                                     call ADDRESS at once when given
//   kovany-phone --command ID [ADDR]  send a command to the running phone
//   kovany-phone --answer yes|no      answer its open call-request question
#include <signal.h>

#include <QApplication>
#include <QSemaphore>
#include <QThreadPool>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/CommandRequest.h"
#include "app/DisplayPlatform.h"
#include "app/InstanceServer.h"
#include "app/StartUp.h"
#include "platform/InterfaceLanguage.h"
#include "platform/LauncherLink.h"
#include "platform/ShownWindowTrace.h"

namespace {

// Long enough for a command that shows a box answered at once.
constexpr int kClientTimeoutMs = 10000;

std::string JoinArguments(int argc, char** argv, int first) {
    std::string text;
    for (int i = first; i < argc; ++i) {
        if (i > first) text += ' ';
        text += argv[i];
    }
    return text;
}

// Sends "verb ARGUMENTS..." to the running phone and prints its answer;
// exit status 0 on "ok", 1 on an error or no answer, 2 on a bad argument.
int SendRequest(const char* verb, int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        if (CommandRequest::HasControlCharacter(argv[i])) {
            std::fprintf(stderr, "kovany-phone: an argument holds a control character\n");
            return 2;
        }
    }
    std::string answer =
        InstanceServer::Request(std::string(verb) + ' ' + JoinArguments(argc, argv, 2), kClientTimeoutMs);
    if (answer.empty()) {
        std::fprintf(stderr, "kovany-phone: no running phone answers\n");
        return 1;
    }
    std::printf("%s\n", answer.c_str());
    return answer == "ok" ? 0 : 1;
}

// Qt spreads the scaling of large pictures over its global thread pool,
// whose threads come and go, and every new thread opens descriptors for its
// event loop: one started while the process has run out of descriptors
// aborts the whole program. All of them are started here, while
// descriptors are plenty, and kept for the run.
void StartPictureThreadsForTheRun() {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    int count = pool->maxThreadCount();
    auto running = std::make_shared<QSemaphore>();
    auto proceed = std::make_shared<QSemaphore>();
    for (int i = 0; i < count; ++i) {
        pool->start([running, proceed] {
            running->release();
            proceed->acquire();
        });
    }
    // Each task holds its thread until all have started, so none is reused.
    running->acquire(count);
    proceed->release(count);
}

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);  // a launcher or peer that went away is not fatal
    std::string first = argc >= 2 ? argv[1] : "";
    if (first == "--command") return SendRequest("command", argc, argv);
    if (first == "--answer") return SendRequest("answer", argc, argv);

    // Before anything opens a descriptor of its own.
    std::string commandLine = JoinArguments(argc, argv, 1);
    LauncherLink::ClaimAtStart(std::strtol(commandLine.c_str(), nullptr, 10));

    displayplatform::ChooseForThisDesktop();
    QApplication app(argc, argv);
    QApplication::setApplicationName("qeb");
    QApplication::setOrganizationName("RezureZezi");
    InstallTranslations(ChooseInterfaceLanguage());
    trace::WatchShownWindows(&app);
    StartPictureThreadsForTheRun();
    return startup::Run(commandLine);
}
