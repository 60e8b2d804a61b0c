#pragma once
// One desktop notification through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus), shown until Close.
// Where no session bus or no service runs nothing is shown and nothing
// waits: every call to the service is asynchronous. The summary and body
// are plain text; the body is escaped, since many services read it as
// markup.
//
// UI thread only.

#include <QObject>
#include <QString>
#include <cstdint>

class DesktopNotification : public QObject {
  public:
    DesktopNotification() = default;
    ~DesktopNotification() override { Close(); }

    // Replaces what this object shows.
    void Show(const QString& summary, const QString& body);
    void Close();

  private:
    void CloseById(std::uint32_t id);

    std::uint32_t shownId_ = 0;  // the service's id of what is shown; 0: none
    int generation_ = 0;         // counts Show and Close, so a late reply to an old Show closes its note
};
