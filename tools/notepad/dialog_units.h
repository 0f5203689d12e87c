// Laying out dialogs drawn in dialog units: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height.
#pragma once
#include <QFont>
#include <QRect>

class QWidget;

namespace zentu::tools {

// The 9-point Song face the dialogs were drawn with, falling back to a CJK face
// that Linux distributions ship.
QFont dialogFont();

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  int baseWidth() const { return baseWidth_; }
  int baseHeight() const { return baseHeight_; }
  QRect toPixels(int x, int y, int width, int height) const;
  // Positions a child widget; the rectangle is in dialog units.
  void place(QWidget* widget, int x, int y, int width, int height) const;
  // Sizes a dialog's client area.
  void resizeDialog(QWidget* dialog, int width, int height) const;

 private:
  int baseWidth_;
  int baseHeight_;
};

}  // namespace zentu::tools
