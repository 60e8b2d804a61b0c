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
// its window runs.
void RaiseTheRunningCopy() {
    QElapsedTimer waited;
    waited.start();
    while (InstanceServer::Request("raise", kRaiseTryMs).empty() && waited.elapsed() < kRaiseWaitMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kRaiseTryMs / 4));
    }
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
        [dialog] {
            trace::Line("raise requested");
            dialog->raise();
            dialog->activateWindow();
        },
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
