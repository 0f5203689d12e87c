/*
 * Converts dialog-unit rectangles into pixels for one font, and then positions child widgets or
 * fixes a dialog's size with them. The constructor measures the font once; toPixels, place and
 * resizeDialog all scale with those two bases.
 */
#include "tools/notepad/dialog_units.h"

#include <QFontMetrics>
#include <QWidget>

namespace zentu::tools {

QFont dialogFont() {
  QFont font;
  font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("Noto Sans CJK SC")});
  font.setPointSize(9);
  return font;
}

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  // Average width of the Latin letters, rounded the way dialog templates expect.
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Half the average letter width, rounded up. A total advance of 364 pixels gives 364/26 = 14 and
  // (14+1)/2 = 7; the max keeps the base at 1 or more for tiny fonts.
  baseWidth_ = std::max(1, (letters / 26 + 1) / 2);
  baseHeight_ = std::max(1, metrics.height());
}

QRect DialogUnits::toPixels(int x, int y, int width, int height) const {
  // Multiplying before dividing keeps precision. With baseWidth_ 7, x = 10 gives 70/4 = 17.
  return QRect(x * baseWidth_ / 4, y * baseHeight_ / 8, width * baseWidth_ / 4, height * baseHeight_ / 8);
}

void DialogUnits::place(QWidget* widget, int x, int y, int width, int height) const {
  widget->setGeometry(toPixels(x, y, width, height));
}

void DialogUnits::resizeDialog(QWidget* dialog, int width, int height) const {
  const QRect size = toPixels(0, 0, width, height);
  // Only the size is used, and fixing it stops the user from resizing the dialog.
  dialog->setFixedSize(size.width(), size.height());
}

}  // namespace zentu::tools
