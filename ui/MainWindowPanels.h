#pragma once
// What surrounds the pictures in the main window: the skin painted behind
// everything (bitmap 147 tiled down, a black frame, two bevels and the title
// tab "Kovany Wenlo"), the exit button 1010, the control bar along the
// bottom and the status panel above it; their layout on every resize, the
// pinned local video window following every move, and the looks and status
// texts that follow the display state and the video switch. The main
// window keeps the call flow and hands these jobs over. UI thread.

#include <QRect>
#include <functional>
#include <string>
#include <vector>

#include "ui/ControlBar.h"
#include "ui/SkinButton.h"
#include "ui/StatusPanel.h"
#include "video/DibBuffer.h"

class LocalVideoWindow;
class MessageTarget;
class PeerVideoWindow;
class QPainter;
class QWidget;

class MainWindowPanels {
  public:
    static constexpr int kExitButton = 1010;

    // Geometry of the children in a client area of cx x cy pixels, with a
    // peer video window of peerWidth pixels.
    struct Layout {
        QRect exitButton;  // position only; the size is the button's own
        QRect peerVideo;   // position only
        QRect controlBar;
        QRect statusPanel;
    };
    static Layout LayOut(int cx, int cy, int peerWidth);

    explicit MainWindowPanels(QWidget& window);
    ~MainWindowPanels();

    // Loads the skin and places the exit button at (202, 4).
    void CreateSkinAndExitButton();
    // The control bar and the status panel, made after the peer video
    // window and before the local video window; the bar's buttons post
    // their commands to mainWindow.
    void CreatePanels(MessageTarget* mainWindow);
    // The window told about display state and media flag changes.
    MessageTarget* StatusWindow() { return &statusPanel_; }

    void Paint(QPainter& painter);
    void Arrange(PeerVideoWindow* peerVideo);
    // A visible, pinned local video window stays at (main right + 1, main top).
    void FollowMove(LocalVideoWindow& localVideo);

    // A passing text of the main window's own over the connection text,
    // and the connection text back again.
    void ShowStatusText(const std::string& text);
    void ShowDisplayStateText() { statusPanel_.ShowStateText(); }
    // Greyed look of button 1001 while the local video window is hidden,
    // of 1004 while no call is being made.
    void ShowLocalVideoLook(int localVideoShown);
    void ShowDisplayStateLook(int state);

    // The right-click menu of the commands no control issues, with the
    // others beside them; the chosen command is posted to mainWindow.
    // Commands that available refuses now are greyed.
    void ShowCommandMenu(const QPoint& at, MessageTarget* mainWindow, const std::function<bool(int)>& available);
    struct MenuEntry {
        int command;
        const char* caption;
    };
    static const std::vector<MenuEntry>& CommandMenu();

    SkinButton& ExitButton() { return exitButton_; }
    ControlBar& Bar() { return controlBar_; }
    StatusPanel& Status() { return statusPanel_; }

  private:
    QWidget& window_;
    ControlBar controlBar_;
    StatusPanel statusPanel_;
    SkinButton exitButton_;
    DibBuffer skin_;
};
