#pragma once

#include <QColor>
#include <QPushButton>

namespace brenvale {

// A command button in the graphical style: its face in its own colour with a
// raised 2-pixel border, sunken while pressed, and a black border while it
// has the focus. Painted here rather than through a style sheet, which would
// put the whole window's painting through Qt's style sheet machinery. Enter
// presses it as Space does, as buttons do on Windows.
class GraphicalButton : public QPushButton {
 public:
  GraphicalButton(const QString& caption, QColor face, QWidget* parent);

  // Where the caption goes, wrapped word by word, in a button of this size.
  static QRect CaptionRect(const QRect& button);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void PaintBorder(QPainter& painter) const;

  QColor face_;
};

}  // namespace brenvale
