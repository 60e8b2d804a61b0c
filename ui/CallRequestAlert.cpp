#include "ui/CallRequestAlert.h"

#include <QString>

#include "platform/SettingsStore.h"
#include "platform/Trace.h"

namespace {

// Missing or any value but 0: the phone rings.
bool RingWanted() {
    std::string ring;
    return !SettingsStore::ReadText(settings::kAudioInfo, "Ring", ring) || SettingsStore::ParseNumber(ring) != 0;
}

}  // namespace

void CallRequestAlert::Start(const std::string& callerAddress, const std::string& callerName,
                             const std::string& caption) {
    if (RingWanted()) {
        std::string error;
        if (ring_.Start(&error)) {
            trace::Line("ringing");
        } else {
            trace::Line("no ring: %s", error.c_str());  // the question is asked all the same
        }
    }
    notification_.Show(QString::fromStdString(caption), QString::fromStdString(callerName) + QStringLiteral(" (") +
                                                            QString::fromStdString(callerAddress) + QLatin1Char(')'));
}

void CallRequestAlert::Stop() {
    if (ring_.IsRinging()) trace::Line("ring stopped");
    ring_.Stop();
    notification_.Close();
}
