// While a caller waits for the user's answer, a real copy rings through its
// output device (a WAV file here) and shows a desktop notification on a
// session bus this test starts, served by a fake notification service in
// this process; both stop when the question is answered or the caller
// leaves, and the ring stays off where the settings say so.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "tests/e2e/PhoneProcess.h"
#include "tests/e2e/PrivateDaemon.h"
#include "tests/fakes/WirePeer.h"
#include "wire/PacketHeader.h"

namespace {

using e2e::PhoneProcess;
using testing_support::WirePeer;

constexpr const char* kPhone = "127.0.0.2";
constexpr const char* kCaller = "127.0.0.4";
const char* const kCallerName = "<b>바보</b> & co";  // markup, which the notification must not read as such

// The freedesktop notification service as far as the phone uses it: it
// keeps what is shown, by id, until it is closed.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    struct Note {
        QString summary;
        QString body;
        QVariantMap hints;
    };
    std::map<uint, Note> shown;
    int closed = 0;

  public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body, const QStringList&,
                const QVariantMap& hints, int) {
        shown[++lastId_] = Note{summary, body, hints};
        return lastId_;
    }
    void CloseNotification(uint id) { closed += static_cast<int>(shown.erase(id)); }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }

  private:
    uint lastId_ = 0;
};

// The samples of a WAV file written by the phone (the data chunk, as far
// as it is written).
std::vector<std::int16_t> WavSamples(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = file.readAll();
    int data = bytes.indexOf("data");
    if (data < 0) return {};
    std::vector<std::int16_t> samples((bytes.size() - data - 8) / 2);
    std::memcpy(samples.data(), bytes.constData() + data + 8, samples.size() * 2);
    return samples;
}

// The ring plays at the phone's own volume, 30 % at start: its two tones
// beat, so a floor near their peak would miss the quiet parts of a burst.
int LoudSamples(const std::vector<std::int16_t>& samples) {
    int loud = 0;
    for (std::int16_t s : samples) loud += std::abs(s) > 100;
    return loud;
}

struct AlertCase {
    const char* what;
    const char* ringSetting;  // AUDIOINFO Ring; nullptr: not set
    bool callerLeaves;        // else the user answers no
};

class CallRequestAlert : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v dbus-daemon >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "dbus-daemon is needed (tools/setup.sh installs it)";
        }
        ASSERT_TRUE(bus_.Start({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3"}));
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus_.Address()), QStringLiteral("notifications")));
        ASSERT_TRUE(connection_->isConnected());
        ASSERT_TRUE(connection_->registerService(QStringLiteral("org.freedesktop.Notifications")));
        ASSERT_TRUE(connection_->registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service_,
                                                QDBusConnection::ExportAllSlots));
    }
    void TearDown() override {
        if (connection_) QDBusConnection::disconnectFromBus(QStringLiteral("notifications"));
    }

    // Waits, serving the bus meanwhile.
    bool Serve(const std::function<bool()>& done, int timeoutMs = 10000) {
        return e2e::WaitUntil(
            [&] {
                QCoreApplication::processEvents();
                return done();
            },
            timeoutMs);
    }

    e2e::PrivateDaemon bus_;  // a session bus of our own
    std::unique_ptr<QDBusConnection> connection_;
    FakeNotifications service_;
};

TEST_F(CallRequestAlert, RingAndNotificationLastWhileTheQuestionIsOpen) {
    const AlertCase cases[] = {
        {"answered no", nullptr, false},
        {"the caller leaves", "1", true},
        {"ring turned off", "0", false},
    };
    QTemporaryDir dir;
    for (const AlertCase& c : cases) {
        SCOPED_TRACE(c.what);
        service_.shown.clear();
        service_.closed = 0;
        QString played = dir.filePath(QString::fromUtf8(c.what) + QStringLiteral(".wav"));
        PhoneProcess::Options options = PhoneProcess::At(kPhone);
        options.messageAnswer = "wait";
        options.settings["AUDIOINFO/OutputDevice"] = "wav:" + played.toStdString();
        if (c.ringSetting) options.settings["AUDIOINFO/Ring"] = c.ringSetting;
        options.environment["DBUS_SESSION_BUS_ADDRESS"] = bus_.Address();
        PhoneProcess phone;
        ASSERT_TRUE(phone.Start(options));
        ASSERT_TRUE(phone.WaitUntilRunning()) << phone.Trace();

        WirePeer caller;
        ASSERT_TRUE(e2e::WaitUntil([&] { return caller.Connect(kCaller, kPhone, port::kControl); }, 5000, 50));
        ASSERT_TRUE(caller.Send(msg::kCallRequest, "0" + text::ToWire(kCallerName)));
        ASSERT_TRUE(phone.WaitForTrace("message box [통화 요청]")) << phone.Trace();

        // The notification names the caller, its markup escaped.
        ASSERT_TRUE(Serve([&] { return service_.shown.size() == 1; })) << phone.Trace();
        const FakeNotifications::Note& note = service_.shown.begin()->second;
        EXPECT_EQ(note.summary.toStdString(), "통화 요청");
        EXPECT_EQ(note.body.toStdString(), "&lt;b&gt;바보&lt;/b&gt; &amp; co (127.0.0.4)");
        EXPECT_EQ(note.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("kovany-phone"));

        bool rings = !c.ringSetting || std::strcmp(c.ringSetting, "0") != 0;
        if (rings) {
            // The first second of the ring holds its two 0.4 s bursts and
            // nothing else (its tones pass through zero, its bursts fade).
            ASSERT_TRUE(Serve([&] { return WavSamples(played).size() >= 8000; })) << phone.Trace();
            std::vector<std::int16_t> second = WavSamples(played);
            second.resize(8000);
            EXPECT_GE(LoudSamples(second), 2 * 3200 * 8 / 10);
            EXPECT_LE(LoudSamples(second), 2 * 3200);
        }

        if (c.callerLeaves) {
            caller.Close();
        } else {
            ASSERT_TRUE(phone.Answer("no")) << phone.Trace();
        }
        ASSERT_TRUE(phone.WaitForTraceCount("control listening", 2)) << phone.Trace();
        EXPECT_TRUE(Serve([&] { return service_.closed == 1 && service_.shown.empty(); })) << phone.Trace();
        if (rings) {
            ASSERT_TRUE(phone.WaitForTrace("ring stopped")) << phone.Trace();
            std::size_t atAnswer = WavSamples(played).size();
            Serve([] { return false; }, 600);
            EXPECT_EQ(WavSamples(played).size(), atAnswer) << "the ring went on after the question";
        } else {
            EXPECT_FALSE(QFile::exists(played)) << "the output device was opened to ring";
        }
        phone.Signal(SIGTERM);
        EXPECT_TRUE(phone.WaitForExit()) << phone.Trace();
    }
}

}  // namespace

#include "CallRequestAlertTest.moc"
