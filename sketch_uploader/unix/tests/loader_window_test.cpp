// The loader's Qt window as the keyboard and a screen reader meet it, with
// no board on COM4 (scripts/with-com4 --missing) and the serial ports that
// each test makes up in a sysfs of its own: what it lists and chooses, what
// it says, the names it gives its controls, and the keys.
#include "loader_window.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "fake_ports.h"
#include "loader_window_test_steps.h"

namespace brenvale::upload {
namespace {

using testing::FakePorts;

QString NameOf(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

// What the window says, in its three parts.
QString Said(const LoaderWindow& window) {
  return testing::Label(window, "Status") + "\n" + testing::Label(window, "Action") + "\n" +
         testing::Report(window);
}

// What the window says once the user has chosen a port that does not look
// like a board's.
void ExpectNoBoardAt(const LoaderWindow& window, const QString& port) {
  EXPECT_EQ(testing::Label(window, "Board"), "Scheda: non trovata");
  EXPECT_EQ(testing::Label(window, "Status"),
            "La porta " + port + " non sembra quella di una scheda Arduino.");
}

TEST(QtLoaderWindowTest, WithoutAPortItSaysWhyAndCaricaIsDisabled) {
  LoaderWindow window;
  window.show();
  ASSERT_TRUE(testing::LookDone(window));
  EXPECT_EQ(testing::Label(window, "Board"), "Scheda: non trovata");
  EXPECT_EQ(testing::Label(window, "Status"),
            "Nessuna scheda Arduino trovata: /dev/COM4 non esiste e non c'è nessuna porta "
            "seriale.");
  EXPECT_TRUE(testing::Label(window, "Action").startsWith("Collega la scheda al computer"));
  EXPECT_FALSE(Said(window).contains("--")) << Said(window).toStdString();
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
  EXPECT_TRUE(
      testing::Label(window, "Status").startsWith("Pronto a caricare sulla scheda lo sketch"));
  EXPECT_EQ(testing::Label(window, "Action"), "Premi \"Carica\".");
  EXPECT_TRUE(window.Control("Upload")->isEnabled());

  choice->setFocus();
  QTest::keyClick(choice, Qt::Key_Up);
  ASSERT_TRUE(testing::LookDone(window));
  EXPECT_EQ(choice->currentIndex(), 1);
  ExpectNoBoardAt(window, "/dev/ttyUSB0");

  QTest::mouseClick(window.Control("Refresh"), Qt::LeftButton);
  ASSERT_TRUE(testing::LookDone(window));
  EXPECT_EQ(choice->currentIndex(), 1);
  QTest::mouseClick(window.Control("Upload"), Qt::LeftButton);
  EXPECT_EQ(testing::Label(window, "Status"),
            "Impossibile usare la porta /dev/ttyUSB0: la porta non esiste su questo computer.");
  EXPECT_EQ(testing::Label(window, "Action"),
            "Premi \"Aggiorna\" per vedere le porte che ci sono ora.");
  EXPECT_FALSE(Said(window).contains("--")) << Said(window).toStdString();
}

// A PC's own serial port, as Debian's /dev/ttyS0, is no board: the window
// says that it finds none, lets the user choose the port on purpose, and
// then says, before "Carica" makes them wait, that it does not look like one.
TEST(QtLoaderWindowTest, WithOnlyThePcsOwnPortItFindsNoBoardAndSaysSoBeforeTheWait) {
  FakePorts ports;
  ports.Add("ttyS0");
  LoaderWindow window;
  window.show();
  ASSERT_TRUE(testing::LookDone(window));
  auto* choice = static_cast<QComboBox*>(window.Control("Port"));
  ASSERT_EQ(choice->count(), 1);
  EXPECT_EQ(choice->currentIndex(), -1);
  EXPECT_EQ(testing::Label(window, "Board"), "Scheda: non trovata");
  EXPECT_EQ(testing::Label(window, "Status"),
            "Nessuna scheda Arduino trovata: nessuna porta seriale sembra una scheda Arduino.");
  EXPECT_TRUE(testing::Report(window).startsWith("Porta seriale presente: /dev/ttyS0."))
      << testing::Report(window).toStdString();
  EXPECT_FALSE(window.Control("Upload")->isEnabled());

  choice->setFocus();
  QTest::keyClick(choice, Qt::Key_Down);
  ASSERT_TRUE(testing::LookDone(window));
  EXPECT_EQ(choice->currentIndex(), 0);
  ExpectNoBoardAt(window, "/dev/ttyS0");
  EXPECT_EQ(testing::Label(window, "Action"),
            "Se la scheda è collegata a questa porta, premi \"Carica\": se non risponde, lo "
            "saprai dopo circa 40 secondi.");
  EXPECT_TRUE(window.Control("Upload")->isEnabled());
  EXPECT_FALSE(Said(window).contains("Scheda: /dev/ttyS0"));
}

// With the list of ports open, Esc closes the list and Enter takes the
// entry chosen in it: neither closes the window or starts an upload.
TEST(QtLoaderWindowTest, WithTheListOpenEscClosesItAndEnterTakesTheEntry) {
  FakePorts ports;
  ports.Add("ttyS0");
  ports.Add("ttyUSB0", testing::FakeUsb{"2341", "0043"});
  LoaderWindow window;
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_TRUE(testing::LookDone(window));
  auto* choice = static_cast<QComboBox*>(window.Control("Port"));
  ASSERT_EQ(choice->currentIndex(), 1);
  choice->setFocus();
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    choice->showPopup();
    QAbstractItemView* list = choice->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 5000));
    if (key == Qt::Key_Return) {
      QTest::keyClick(list, Qt::Key_Up);
    }
    QTest::keyClick(list, key);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, 5000)) << key;
    EXPECT_TRUE(window.isVisible()) << key;
    ASSERT_TRUE(testing::LookDone(window));
    EXPECT_FALSE(window.Panel().Uploading()) << key;
  }
  EXPECT_EQ(choice->currentIndex(), 0);
  EXPECT_EQ(testing::Label(window, "Status"),
            "La porta /dev/ttyS0 non sembra quella di una scheda Arduino.");
}

// Whatever the window says, Esc closes it, from the details too; Enter
// there presses "Carica", the default button, where it may.
TEST(QtLoaderWindowTest, EscClosesTheWindowWhateverItSays) {
  struct State {
    const char* what;
    std::vector<const char*> ttys;
    bool carica;  // press Enter first, and see what "Carica" says
  };
  const State states[] = {{"no port", {}, false},
                          {"no board", {"ttyS0"}, false},
                          {"ready", {"ttyUSB0"}, false},
                          {"a port that is gone", {"ttyUSB0"}, true}};
  for (const State& state : states) {
    SCOPED_TRACE(state.what);
    FakePorts ports;
    for (const char* tty : state.ttys) {
      ports.Add(tty, testing::FakeUsb{"2341", "0043"});
    }
    LoaderWindow window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(testing::LookDone(window));
    window.Control("Report")->setFocus();
    if (state.carica) {
      QTest::keyClick(window.Control("Report"), Qt::Key_Return);
      EXPECT_TRUE(testing::Label(window, "Status").startsWith("Impossibile usare la porta"));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
  }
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
