#include "app/StartUp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/InstanceServer.h"
#include "platform/InterfaceText.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/TerminationSignals.h"
#include "platform/Trace.h"
#include "platform/WindowMessages.h"
#include "ui/MainDialog.h"
#include "ui/SettingsDialog.h"

namespace {

const char* const kFirstRunQuestion = QT_TRANSLATE_NOOP("kovany", "처음 실행 하시기전에 환경설정을 먼저 해주세요.");
const char* const kNoticeCaption = QT_TRANSLATE_NOOP("kovany", "알림");
constexpr int kRaiseTryMs = 200;
constexpr int kRaiseWaitMs = 3000;

// The copy that holds the instance may still be starting: it answers once
// its window runs. One that never answers is named, so this copy does not
// end without a word.
void RaiseTheRunningCopy() {
    QElapsedTimer waited;
    waited.start();
    while (InstanceServer::Request("raise", kRaiseTryMs).empty()) {
        if (waited.elapsed() >= kRaiseWaitMs) {
            std::fprintf(stderr, "kovany-phone: the phone is already running for this user and display, "
                                 "and did not answer; this copy ends\n");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kRaiseTryMs / 4));
    }
}

// Brings the window of this copy to the front for a copy started later.
void RaiseWindow(QWidget* window) {
    trace::Line("raise requested");
    if (!window) return;
    window->raise();
    window->activateWindow();
}

}  // namespace

namespace startup {

bool IsSetupWord(const std::string& commandLine) {
    return QString::fromStdString(commandLine).compare(QLatin1String("setup"), Qt::CaseInsensitive) == 0;
}

int Run(const std::string& commandLine) {
    InstanceServer instance;
    if (!instance.Claim()) {
        RaiseTheRunningCopy();
        return 0;
    }
    if (IsSetupWord(commandLine)) {
        // A plain start meanwhile finds the settings in front of it.
        instance.SetHandlers({
            [] { RaiseWindow(QApplication::activeModalWidget()); },
            [](int, const std::string&) { return std::string("only the settings are open"); },
            [](bool) { return std::string("no call request is waiting"); },
        });
        SettingsDialog::Run();
        return 0;
    }
    if (SettingsStore::ReadNumber(settings::kUserInfo, "RunCount") == 0) {
        if (ShowMessageBox(text::Tr(kFirstRunQuestion), text::Tr(kNoticeCaption), MessageIcon::Information,
                           MessageButtons::YesNo) == MessageAnswer::Yes) {
            SettingsDialog::Run();
            SettingsStore::WriteNumber(settings::kUserInfo, "RunCount", 1);
        }
    }
    auto mainDialog = std::make_unique<MainDialog>(commandLine);
    MainDialog* dialog = mainDialog.get();
    termination::Install(dialog, [dialog] { dialog->Post(wm::kClose, 0, 0); });
    instance.SetHandlers({
        [dialog] { RaiseWindow(dialog); },
        [dialog](int id, const std::string& address) -> std::string {
            if (!address.empty()) dialog->SetAddressToCall(address);
            return dialog->Send(wm::kCommand, static_cast<WParam>(id), 0) ? "" : "refused in this state";
        },
        [dialog](bool yes) -> std::string {
            return dialog->AnswerCallRequest(yes) ? "" : "no call request is waiting";
        },
    });
    dialog->exec();
    mainDialog.reset();
    return 0;
}

}  // namespace startup
