#pragma once
// The strip above the control bar that tells the user what the connection
// and the media are doing. It holds no state: it is registered in
// CallStatus as the window told of every change of the display state and
// of the two media flag sets, and reads CallStatus when told. UI thread.

#include <QWidget>

#include "platform/MessageTarget.h"
#include "ui/StatusDisplay.h"
#include "video/DibBuffer.h"

class StatusPanel : public QWidget, public MessageTarget {
  public:
    // The text of display state 0 to 4, in Korean (shown through text::Tr);
    // empty for any other value.
    static const char* StateText(int state);
    // The display's rectangle in a panel of cx x cy pixels.
    static QRect DisplayRect(int cx, int cy);

    StatusPanel();

    // Becomes a child of parent with its skin and its display. Returns 1.
    int Create(QWidget* parent);

    long OnMessage(unsigned message, WParam wParam, LParam lParam) override;
    // The text of the current display state, over any other text shown
    // meanwhile: the status never tells of a state that has passed.
    void ShowStateText();

    StatusDisplay& Display() { return display_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    DibBuffer skin_;
    StatusDisplay display_;
};
