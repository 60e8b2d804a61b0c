#pragma once
// The status panel's liquid-crystal strip: a status text on the left, the
// connection icon at the left end and the video and audio icons at the
// right end, painted over bitmap 149. A new text or icon is drawn at once,
// without waiting for a paint. UI thread.

#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <map>
#include <string>

#include "platform/InterfaceText.h"
#include "video/DibBuffer.h"

class StatusDisplay : public QWidget {
  public:
    static constexpr int kSkinBitmap = 149;
    static constexpr int kDrawnHeight = 25;
    // Icon resources by display state (a side that cannot wait for calls
    // shows the idle computers of waiting), and by video and audio flags.
    static constexpr int kConnectionIcons[5] = {151, 152, 153, 154, 151};
    static constexpr int kVideoIcons[4] = {143, 146, 145, 144};
    static constexpr int kAudioIcons[4] = {150, 147, 149, 148};

    // Where the text and the three icons go on a display width pixels wide.
    struct Slots {
        QRect text;
        QRect connection;
        QRect video;
        QRect audio;
    };
    static Slots SlotsFor(int width);

    StatusDisplay();

    // Loads the skin, the font and the icons and becomes a child of parent
    // with an empty rectangle. Returns 1.
    int Create(QWidget* parent);

    void SetStatusText(const std::string& text);
    // A negative argument (not yet set) empties the slot; otherwise the
    // slot shows entry argument of its table.
    void SetConnectionIcon(int state);
    void SetVideoIcon(int flags);
    void SetAudioIcon(int flags);

    const std::string& StatusText() const { return text_; }
    // The resource number of each slot's current icon, 0 when empty.
    int ConnectionIcon() const { return connectionIcon_; }
    int VideoIcon() const { return videoIcon_; }
    int AudioIcon() const { return audioIcon_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    template <int N>
    static int Choose(const int (&table)[N], int index) {
        return index < 0 || index >= N ? 0 : table[index];
    }
    void DrawText(QPainter& painter) const;
    void DrawIcon(QPainter& painter, const QRect& slot, int icon) const;
    void RedrawNow();

    QFont font_;
    DibBuffer skin_;
    std::string text_ = text::Tr(QT_TRANSLATE_NOOP("kovany", " 대기중..."));
    std::map<int, QPixmap> icons_;
    int connectionIcon_ = 0;
    int videoIcon_ = 0;
    int audioIcon_ = 0;
};
