#pragma once
// A push button painted from a strip of four images (normal, pressed,
// hover, disabled look) cut from the bitmap resource with the button's id,
// magenta being transparent. It tracks the mouse itself, can latch (each
// click flips its pressed look), and posts WM_COMMAND with its id to its
// parent window, which must be a MessageTarget. The keyboard never presses
// it. UI thread.

#include <QPixmap>
#include <QWidget>
#include <vector>

class MessageTarget;

class SkinButton : public QWidget {
  public:
    static constexpr int kNormal = 0;
    static constexpr int kPressed = 1;
    static constexpr int kHover = 2;
    static constexpr int kDisabledLook = 3;

    SkinButton() = default;

    // Places the button in parent with control id, loads its w x h images
    // and sizes it to one image. Returns 1.
    int Bind(int id, QWidget* parent, int imageWidth, int imageHeight);
    // Forces image 3 with value 3; any other value leaves the look to the
    // mouse. Returns the previous value.
    int SetLook(int value);

    void SetLatching(int latching) { latching_ = latching; }
    int Latched() const { return latched_; }
    int CommandId() const { return commandId_; }
    int ImageCount() const { return imageCount_; }
    // The image the next paint shows.
    int CurrentImage() const;
    static int ChooseImage(int look, int hot, int down, int latching, int latched);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    void LoadImages(int id, int imageWidth, int imageHeight);
    void SetHot(int hot);

    int commandId_ = 0;
    int imageCount_ = 0;
    std::vector<QPixmap> images_;
    int hot_ = 0;
    int down_ = 0;
    int latching_ = 0;
    int latched_ = 0;
    int look_ = 0;
    MessageTarget* commandTarget_ = nullptr;
};
