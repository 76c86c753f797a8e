// The fair floor for the start-up of the loader's window: the same controls
// placed plainly in Qt, with the same geometry, font size and wrapping, and
// nothing else: no list of ports, no look for the board.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "loader_window_layout.h"

int main(int argc, char* argv[]) {
  using namespace brenvale::upload;
  QApplication app(argc, argv);
  const LoaderWindowDescription& description = LoaderWindowLayout();
  QWidget window;
  window.setWindowTitle(QStringLiteral("Plain Qt loader form"));
  window.setFixedSize(description.clientWidth, description.clientHeight);
  QFont font = window.font();
  font.setPointSizeF(description.fontPoints);
  window.setFont(font);
  for (const LoaderControl& layout : description.controls) {
    const QString text =
        QString::fromUtf8(layout.text.data(), static_cast<qsizetype>(layout.text.size()));
    QWidget* control = nullptr;
    switch (layout.kind) {
      case LoaderControlKind::kLabel: {
        auto* label = new QLabel(text, &window);
        label->setWordWrap(layout.lines > 1);
        control = label;
        break;
      }
      case LoaderControlKind::kReport:
        control = new QPlainTextEdit(text, &window);
        break;
      case LoaderControlKind::kProgressBar:
        control = new QProgressBar(&window);
        break;
      case LoaderControlKind::kChoice:
        control = new QComboBox(&window);
        break;
      case LoaderControlKind::kButton:
        control = new QPushButton(text, &window);
        break;
    }
    control->setGeometry(layout.left, layout.top, layout.width, layout.height);
    control->setVisible(!layout.hidden);
  }
  window.show();
  return QApplication::exec();
}
