// The loader's Qt window as the keyboard and a screen reader meet it, with
// no board on COM4 (scripts/with-com4 --missing) and the serial ports that
// each test makes up in a sysfs of its own: what it lists and chooses, what
// it says, the names it gives its controls, and the keys.
#include "loader_window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "fake_ports.h"
#include "loader_window_test_steps.h"

namespace brenvale::upload {
namespace {

using testing::FakePorts;

QString NameOf(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

TEST(QtLoaderWindowTest, WithoutAPortItSaysWhyAndCaricaIsDisabled) {
  LoaderWindow window;
  window.show();
  ASSERT_TRUE(testing::LookDone(window));
  EXPECT_EQ(testing::Label(window, "Board"), "Scheda: non trovata");
  const QString report = testing::Report(window);
  EXPECT_TRUE(
      report.startsWith("Nessuna scheda Arduino trovata: /dev/COM4 non esiste e non c'è "
                        "nessuna porta seriale."))
      << report.toStdString();
  EXPECT_FALSE(report.contains("--")) << report.toStdString();
  EXPECT_EQ(static_cast<QComboBox*>(window.Control("Port"))->count(), 0);
  EXPECT_FALSE(window.Control("Upload")->isEnabled());
  EXPECT_FALSE(window.Control("Start")->isVisible());
}

// The Arduino is chosen first; the user's choice is the one that "Carica"
// tries, and the choice holds when the list is made again.
TEST(QtLoaderWindowTest, ItChoosesTheArduinoAmongThreePortsAndCaricaTriesTheUsersChoice) {
  FakePorts ports;
  ports.Add("ttyS0");
  ports.Add("ttyUSB0", testing::FakeUsb{"067b", "2303"});
  ports.Add("ttyUSB1", testing::FakeUsb{"2341", "0043"});
  LoaderWindow window;
  window.show();
  ASSERT_TRUE(testing::LookDone(window));
  auto* choice = static_cast<QComboBox*>(window.Control("Port"));
  ASSERT_EQ(choice->count(), 3);
  EXPECT_EQ(choice->itemText(0), "/dev/ttyS0");
  EXPECT_EQ(choice->itemText(1), "/dev/ttyUSB0");
  EXPECT_EQ(choice->itemText(2), "/dev/ttyUSB1 (Arduino Uno)");
  EXPECT_EQ(choice->currentIndex(), 2);
  EXPECT_EQ(testing::Label(window, "Board"), "Scheda: /dev/ttyUSB1 (Arduino Uno)");
  EXPECT_FALSE(testing::Report(window).contains("non sembra"))
      << testing::Report(window).toStdString();
  EXPECT_TRUE(window.Control("Upload")->isEnabled());

  choice->setFocus();
  QTest::keyClick(choice, Qt::Key_Up);
  ASSERT_TRUE(testing::LookDone(window));
  EXPECT_EQ(choice->currentIndex(), 1);
  EXPECT_EQ(testing::Label(window, "Board"), "Scheda: /dev/ttyUSB0");
  EXPECT_TRUE(testing::Report(window).startsWith("La porta scelta non sembra una scheda Arduino"));

  QTest::mouseClick(window.Control("Refresh"), Qt::LeftButton);
  ASSERT_TRUE(testing::LookDone(window));
  EXPECT_EQ(choice->currentIndex(), 1);
  QTest::mouseClick(window.Control("Upload"), Qt::LeftButton);
  const QString report = testing::Report(window);
  EXPECT_TRUE(report.startsWith("Impossibile usare la porta /dev/ttyUSB0 "))
      << report.toStdString();
  EXPECT_FALSE(report.contains("--")) << report.toStdString();
}

// Plugged in: the port's node appears in /dev. "Aggiorna" looks again too.
TEST(QtLoaderWindowTest, ABoardPluggedInIsListedAndAggiornaLooksAgain) {
  FakePorts ports;
  LoaderWindow window;
  window.show();
  ASSERT_TRUE(testing::LookDone(window));
  auto* choice = static_cast<QComboBox*>(window.Control("Port"));
  ASSERT_EQ(choice->count(), 0);
  ports.Add("ttyACM0", testing::FakeUsb{"2341", "0043"}, "/dev/null");
  EXPECT_TRUE(QTest::qWaitFor([&] { return choice->count() == 1; }, 5000));
  EXPECT_TRUE(testing::LookDone(window));
  EXPECT_EQ(testing::Label(window, "Board"), "Scheda: /dev/ttyACM0 (Arduino Uno)");
  EXPECT_TRUE(window.Control("Upload")->isEnabled());

  ports.Add("ttyUSB0");  // no node: nothing tells the window
  QTest::mouseClick(window.Control("Refresh"), Qt::LeftButton);
  ASSERT_TRUE(testing::LookDone(window));
  EXPECT_EQ(choice->count(), 2);
}

TEST(QtLoaderWindowTest, ScreenReadersReadEachControlByItsLabelOrCaption) {
  LoaderWindow window;
  window.show();
  EXPECT_EQ(NameOf(&window), "Carica lo sketch su Arduino");
  EXPECT_EQ(NameOf(window.Control("Port")), "Porta:");
  EXPECT_EQ(NameOf(window.Control("Refresh")), "Aggiorna");
  EXPECT_EQ(NameOf(window.Control("Report")), "Dettagli:");
  EXPECT_EQ(NameOf(window.Control("Progress")), "Avanzamento");
  EXPECT_EQ(NameOf(window.Control("Start")), "Avvia Brenvale");
  EXPECT_EQ(NameOf(window.Control("Upload")), "Carica");
  EXPECT_EQ(NameOf(window.Control("Close")), "Chiudi");
}

// With a port, Enter from the list presses "Carica", the default button.
TEST(QtLoaderWindowTest, TabWalksTheControlsTheyCanTakeAndEscCloses) {
  FakePorts ports;
  ports.Add("ttyUSB0", testing::FakeUsb{"2341", "0043"});
  LoaderWindow window;
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_TRUE(testing::LookDone(window));
  EXPECT_EQ(QApplication::focusWidget(), window.Control("Port"));
  for (const char* next : {"Refresh", "Report", "Upload", "Close", "Port"}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.Control(next)) << next;
  }
  EXPECT_TRUE(static_cast<QPushButton*>(window.Control("Upload"))->isDefault());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace brenvale::upload
