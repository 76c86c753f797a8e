// The fair floor for the start-up of brenvale's window: the same controls
// placed plainly in Qt, with the same geometry and one bold font, and nothing
// else: no style sheets, no palettes, no serial port.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "form1_layout.h"

int main(int argc, char* argv[]) {
  using namespace brenvale;
  QApplication app(argc, argv);
  const FormDescription& form = Form1Description();
  QWidget window;
  window.setWindowTitle(QStringLiteral("Plain Qt form"));
  window.setFixedSize(TwipsToPixels(form.clientWidth, 96), TwipsToPixels(form.clientHeight, 96));
  QFont bold(QStringLiteral("Liberation Sans"));
  bold.setBold(true);
  bold.setPointSizeF(13.5);
  window.setFont(bold);
  for (const ControlLayout& layout : form.controls) {
    const QString caption =
        QString::fromUtf16(layout.caption.data(), static_cast<qsizetype>(layout.caption.size()));
    QWidget* control = nullptr;
    switch (layout.kind) {
      case ControlKind::kLabel:
        control = new QLabel(caption, &window);
        break;
      case ControlKind::kTextBox:
        control = new QLineEdit(&window);
        break;
      case ControlKind::kCommandButton:
        control = new QPushButton(caption, &window);
        break;
      case ControlKind::kOptionButton:
        control = new QRadioButton(caption, &window);
        break;
      case ControlKind::kSerialComponent:
        continue;
    }
    control->setGeometry(TwipsToPixels(layout.left, 96), TwipsToPixels(layout.top, 96),
                         TwipsToPixels(layout.width, 96), TwipsToPixels(layout.height, 96));
  }
  window.show();
  return QApplication::exec();
}
