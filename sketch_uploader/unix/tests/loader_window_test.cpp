// The loader's Qt window as the keyboard and a screen reader meet it, with
// no board anywhere (scripts/with-com4 --missing, a sysfs with no ports):
// what it says, the names it gives its controls, and the keys.
#include "loader_window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

namespace brenvale::upload {
namespace {

QString NameOf(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

TEST(QtLoaderWindowTest, WithoutABoardItSaysWhyAndWhatToDo) {
  LoaderWindow window;
  window.show();
  EXPECT_EQ(static_cast<QLabel*>(window.Control("Board"))->text(), "Scheda: non trovata");
  const QString report = static_cast<QPlainTextEdit*>(window.Control("Report"))->toPlainText();
  EXPECT_TRUE(report.startsWith("Nessuna scheda Arduino trovata: /dev/COM4 non esiste"))
      << report.toStdString();
}

TEST(QtLoaderWindowTest, ScreenReadersReadEachControlByItsLabelOrCaption) {
  LoaderWindow window;
  window.show();
  EXPECT_EQ(NameOf(&window), "Carica lo sketch su Arduino");
  EXPECT_EQ(NameOf(window.Control("Report")), "Dettagli:");
  EXPECT_EQ(NameOf(window.Control("Progress")), "Avanzamento");
  EXPECT_EQ(NameOf(window.Control("Upload")), "Carica");
  EXPECT_EQ(NameOf(window.Control("Close")), "Chiudi");
}

TEST(QtLoaderWindowTest, TabWalksTheButtonsAndTheReportAndEscCloses) {
  LoaderWindow window;
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(QApplication::focusWidget(), window.Control("Upload"));
  for (const char* next : {"Close", "Report", "Upload"}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.Control(next)) << next;
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace brenvale::upload
