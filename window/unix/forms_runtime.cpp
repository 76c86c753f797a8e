#include "forms_runtime.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "app_texts.h"

namespace brenvale {
namespace {

QString FromUtf16(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

void ShowBox(QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, QString::fromUtf16(kAppTitle), text, QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace

void ShowMessage(const std::u16string& text) { ShowBox(QMessageBox::NoIcon, FromUtf16(text)); }

void ReportError(const std::exception& error) {
  ShowBox(QMessageBox::Critical, QString::fromUtf8(ErrorReportText(error)));
}

void EndEventLoop(int status) { QCoreApplication::exit(status); }

}  // namespace brenvale
