#include "forms_runtime.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include "app_texts.h"
#include "serial_error.h"

namespace brenvale {
namespace {

QString FromUtf16(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

void ShowBox(QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, QString::fromUtf16(kAppTitle), text, QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace

void ShowMessage(const std::u16string& text) { ShowBox(QMessageBox::NoIcon, FromUtf16(text)); }

// A port's report in its three parts: what is wrong, what to do, and the
// details behind Qt's button for them. "Chiudi", as the program then ends;
// Enter and Esc close it too. The button for the details takes no Enter, so
// that Enter never opens or closes them, even once a click gave it the focus.
void ReportError(const std::exception& error) {
  const auto* serial = dynamic_cast<const SerialError*>(&error);
  if (serial == nullptr || serial->report().action.empty()) {
    ShowBox(QMessageBox::Critical, QString::fromUtf8(ErrorReportText(error)));
    return;
  }
  const PortReport& report = serial->report();
  QMessageBox box(QMessageBox::Critical, QString::fromUtf16(kAppTitle),
                  QString::fromStdString(report.problem), QMessageBox::Close);
  box.setTextFormat(Qt::PlainText);
  box.setInformativeText(QString::fromStdString(report.action));
  box.setDetailedText(QString::fromStdString(report.details));
  for (QAbstractButton* button : box.buttons()) {
    if (auto* push = qobject_cast<QPushButton*>(button);
        push != nullptr && box.buttonRole(button) == QMessageBox::ActionRole) {
      push->setAutoDefault(false);
    }
  }
  box.setDefaultButton(QMessageBox::Close);
  box.setEscapeButton(QMessageBox::Close);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

void EndEventLoop(int status) { QCoreApplication::exit(status); }

}  // namespace brenvale
