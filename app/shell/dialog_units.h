// Converts dialog units to pixels with the metrics of a dialog's font: x = dlu × average
// character width / 4, y = dlu × character height / 8.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>

namespace pb {

class DialogUnits {
  public:
    explicit DialogUnits(const QFont &font) {
        const QFontMetrics metrics(font);
        // The average width of the 52 Latin letters, as dialog templates measure it.
        const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        charWidth_ = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
        charHeight_ = metrics.height();
    }
    int x(int dlu) const { return dlu * charWidth_ / 4; }
    int y(int dlu) const { return dlu * charHeight_ / 8; }
    QRect rect(int x0, int y0, int w, int h) const { return {x(x0), y(y0), x(w), y(h)}; }
    int charWidth() const { return charWidth_; }
    int charHeight() const { return charHeight_; }

  private:
    int charWidth_ = 1;
    int charHeight_ = 1;
};

// The font of the program's dialogs: Arial 9 points (or the closest sans-serif face).
QFont DialogFont();

} // namespace pb
