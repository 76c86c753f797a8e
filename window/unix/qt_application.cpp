#include "qt_application.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace brenvale {
namespace {

struct StartupMessage {
  QtMsgType type;
  QString category;
  QString text;
};

// While the platform starts, Qt's messages wait here: a platform that fails
// says why in its warnings and then aborts with advice that does not fit
// (reinstalling). The program gives the reason under its own words instead.
std::vector<StartupMessage> startupMessages;

// The program's own first words for a missing session.
const char* needsDisplayText = kBrenvaleNeedsDisplay;

// Why the platform failed, in its own first words: the platform plugin's
// messages come under qt.qpa, and others (a locale that is not UTF-8, say)
// may come before them.
const StartupMessage* PlatformReason() {
  for (const StartupMessage& message : startupMessages) {
    if (message.category.startsWith(QStringLiteral("qt.qpa"))) {
      return &message;
    }
  }
  return startupMessages.empty() ? nullptr : &startupMessages.front();
}

void HoldStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    startupMessages.push_back({type, QString::fromUtf8(context.category), text});
    return;
  }
  std::fprintf(stderr,
               "%s, non da una console di testo o da una connessione remota senza display.\n",
               needsDisplayText);
  if (const StartupMessage* reason = PlatformReason()) {
    std::fprintf(stderr, "Motivo indicato dal sistema: %s\n",
                 reason->text.trimmed().toLocal8Bit().constData());
  }
  std::_Exit(1);  // Qt is half set up: nothing of it is undone
}

// Once the platform is up, what Qt said meanwhile goes where it would have.
void PassOnStartupMessages() {
  for (const StartupMessage& message : std::exchange(startupMessages, {})) {
    const QByteArray category = message.category.toUtf8();
    const QMessageLogger logger(nullptr, 0, nullptr, category.constData());
    const QByteArray text = message.text.toUtf8();
    switch (message.type) {
      case QtDebugMsg:
        logger.debug("%s", text.constData());
        break;
      case QtInfoMsg:
        logger.info("%s", text.constData());
        break;
      case QtWarningMsg:
        logger.warning("%s", text.constData());
        break;
      default:
        logger.critical("%s", text.constData());
        break;
    }
  }
}

}  // namespace

std::unique_ptr<QApplication> StartApplication(int& argc, char** argv, const char* needsDisplay) {
  needsDisplayText = needsDisplay;
  const QtMessageHandler qtHandler = qInstallMessageHandler(HoldStartupMessage);
  auto app = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(qtHandler);
  PassOnStartupMessages();

  QApplication::setApplicationName(QStringLiteral("Brenvale"));
  QApplication::setStyle(QStringLiteral("Fusion"));
  auto* qtTexts = new QTranslator(app.get());
  if (qtTexts->load(QStringLiteral("qtbase_it"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(qtTexts);
  }
  return app;
}

}  // namespace brenvale
