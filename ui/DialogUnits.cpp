#include "ui/DialogUnits.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QStyledItemDelegate>
#include <algorithm>

// The average width is taken over the 52 Latin letters and rounded, as the
// dialog manager does; the height is the font's full line height.
DialogUnits::DialogUnits(const QFont& font) {
    QFontMetrics metrics(font);
    int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    charWidth_ = (letters / 26 + 1) / 2;
    charHeight_ = metrics.height();
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const { return QRect(X(x), Y(y), X(width), Y(height)); }

namespace {

// List rows with room above and below the text, as the style gives the
// rows of a list that is not editable.
class RoomyRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        constexpr int kMargin = 4;  // pixels above and below
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), QFontMetrics(option.font).height() + 2 * kMargin));
        return size;
    }
};

}  // namespace

void FitListRowsToFont(QComboBox& combo) { combo.setItemDelegate(new RoomyRowDelegate(&combo)); }
