#pragma once
// Dialog templates are laid out in dialog units: a quarter of the dialog
// font's average character width horizontally and an eighth of its height
// vertically. This turns them into pixels for one font. UI thread.

#include <QFont>

class QComboBox;
#include <QRect>
#include <QSize>

class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);

    int X(int units) const { return units * charWidth_ / 4; }
    int Y(int units) const { return units * charHeight_ / 8; }
    QRect Rect(int x, int y, int width, int height) const;
    QSize Size(int width, int height) const { return QSize(X(width), Y(height)); }

  private:
    int charWidth_ = 0;   // pixels
    int charHeight_ = 0;  // pixels
};

// Gives the rows of an editable combo box's dropped-down list the height
// the style gives list rows, with margins around the text: the plain rows
// it has otherwise are one line of the font high, and the Korean fonts'
// glyphs rise above that line.
void FitListRowsToFont(QComboBox& combo);
