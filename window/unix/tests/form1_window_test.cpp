#include "form1_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

#include "board_pauses.h"
#include "forms_runtime.h"
#include "message_box_watcher.h"
#include "messages.h"
#include "pseudo_terminal.h"
#include "serial_error.h"
#include "serial_port.h"
#include "system_message.h"

namespace brenvale {
namespace {

using testing::AnswerMessageBoxes;

QString Q(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

class Form1WindowTest : public ::testing::Test {
 protected:
  // path: where COM4 is; the board's pseudo-terminal unless told otherwise.
  std::unique_ptr<Form1Window> MakeWindow(
      std::string path = "", std::chrono::milliseconds startupHold = std::chrono::milliseconds{},
      const std::filesystem::path& sysfsRoot = "/sys") {
    if (path.empty()) {
      path = board.SlavePath();
    }
    return std::make_unique<Form1Window>(
        std::make_unique<PosixSerialPort>([path](int) { return path; }, startupHold, sysfsRoot));
  }

  void StartWindow(std::chrono::milliseconds startupHold = std::chrono::milliseconds{}) {
    window = MakeWindow("", startupHold);
    ASSERT_TRUE(window->Load());
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  QLineEdit* Text1() { return static_cast<QLineEdit*>(window->Control("Text1")); }
  QPushButton* Button(std::string_view name) {
    return static_cast<QPushButton*>(window->Control(name));
  }
  std::vector<testing::ShownBox> ClickAndAnswer(std::string_view button) {
    return AnswerMessageBoxes([&] { Button(button)->click(); });
  }
  // What reaches the board while the window's event loop runs.
  std::string Received(std::size_t count, std::chrono::milliseconds wait) {
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (received.size() < count && std::chrono::steady_clock::now() < deadline) {
      received += board.Read(count - received.size(), std::chrono::milliseconds(5));
      QApplication::processEvents();
    }
    return received;
  }

  // A window whose start failed asked the event loop to end, though none
  // ran: Qt keeps that request for the next loop, in which a box would close
  // at once. A run of the application's loop takes it.
  void TearDown() override {
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, [] { QCoreApplication::exit(0); });
    end.start(0);
    QCoreApplication::exec();
  }

  testing::PseudoTerminal board;
  std::unique_ptr<Form1Window> window;
};

TEST_F(Form1WindowTest, RealisesTheDescriptionInPixelsTextsColoursAndFonts) {
  StartWindow();
  const FormDescription& form = Form1Description();
  EXPECT_EQ(window->windowTitle(), "Invia Duty Cycle a Arduino Uno");
  EXPECT_EQ(window->size(), QSize(721, 380));
  EXPECT_EQ(window->palette().color(QPalette::Window), QColor(255, 128, 0));

  for (const ControlLayout& layout : form.controls) {
    if (layout.kind == ControlKind::kSerialComponent) {
      continue;
    }
    SCOPED_TRACE(std::string(layout.name));
    QWidget* control = window->Control(layout.name);
    EXPECT_EQ(control->geometry(),
              QRect(TwipsToPixels(layout.left, 96), TwipsToPixels(layout.top, 96),
                    TwipsToPixels(layout.width, 96), TwipsToPixels(layout.height, 96)));
    EXPECT_TRUE(control->isVisible());
    EXPECT_TRUE(control->font().bold());
    EXPECT_DOUBLE_EQ(control->font().pointSizeF(), layout.fontPoints);
    // MS Sans Serif where it is installed, else the nearest in width.
    EXPECT_TRUE(QStringList({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arial"})
                    .contains(QFontInfo(control->font()).family()))
        << QFontInfo(control->font()).family().toStdString();
    const Rgb colour = layout.background.value_or(Rgb{});
    const QColor expected(colour.red, colour.green, colour.blue);
    if (auto* label = qobject_cast<QLabel*>(control)) {
      EXPECT_EQ(label->text(), Q(layout.caption));
      EXPECT_EQ(label->palette().color(QPalette::Window), expected);
      EXPECT_TRUE(label->autoFillBackground());
      EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
      EXPECT_EQ(button->text(), Q(layout.caption));
      EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name),
                Q(layout.caption));
      // The caption, wrapped word by word, fits the face inside the border.
      const QRect inside = button->rect().adjusted(4, 2, -4, -2);
      EXPECT_TRUE(inside.contains(button->fontMetrics().boundingRect(
          inside, Qt::AlignCenter | Qt::TextWordWrap, button->text())));
      // Painted in its colour: the face just inside the frame shows it.
      const QImage face = button->grab().toImage();
      EXPECT_EQ(face.pixelColor(4, 4), expected);
    } else if (auto* option = qobject_cast<QRadioButton*>(control)) {
      EXPECT_EQ(option->text(), "COM4");
      EXPECT_TRUE(option->isChecked());
      EXPECT_EQ(option->grab().toImage().pixelColor(option->width() - 2, 2), expected);
    }
  }
  EXPECT_EQ(Text1()->text(), "");
  EXPECT_TRUE(Text1()->alignment() & Qt::AlignRight);
  EXPECT_EQ(Text1()->maxLength(), std::numeric_limits<int>::max());  // not Qt's 32,767
  EXPECT_EQ(Text1()->validator(), nullptr);
  EXPECT_EQ(Text1()->inputMask(), "");
}

// Whatever face fontconfig gives, each text shows whole in its box at the
// form's sizes: what it needs, measured in the face the control draws with,
// against the box. Run again with a fontconfig that offers one face alone,
// DejaVu Sans or one of the URW faces (BRENVALE_TEST_FACE names the face that
// run must get). The closing notice's texts too.
TEST_F(Form1WindowTest, EveryTextShowsWholeInItsBox) {
  StartWindow();
  std::vector<ControlLayout> layouts(Form1Description().controls.begin(),
                                     Form1Description().controls.end());
  layouts.insert(layouts.end(), ClosingNotice().begin(), ClosingNotice().end());
  for (const ControlLayout& layout : layouts) {
    if (layout.kind == ControlKind::kSerialComponent || layout.kind == ControlKind::kTextBox) {
      continue;
    }
    QWidget* control = window->Control(layout.name);
    const QString face = QFontInfo(control->font()).family();
    SCOPED_TRACE(std::string(layout.name) + " in " + face.toStdString());
    if (qEnvironmentVariableIsSet("BRENVALE_TEST_FACE")) {
      EXPECT_EQ(face, qEnvironmentVariable("BRENVALE_TEST_FACE"));
    }
    const QFontMetrics metrics = control->fontMetrics();
    const QString text = Q(layout.caption);
    // Not squeezed out of its shape: a line too tall takes a smaller size,
    // and a text too wide is drawn narrower by a quarter at most.
    const int stretch = control->font().stretch();
    EXPECT_TRUE(stretch == QFont::AnyStretch || stretch >= 76) << stretch;
    if (layout.kind == ControlKind::kLabel) {
      EXPECT_LE(metrics.horizontalAdvance(text), control->contentsRect().width());
      EXPECT_LE(metrics.height(), control->contentsRect().height());
    } else if (layout.kind == ControlKind::kCommandButton) {
      // Wrapped word by word inside the 2-pixel border, 2 pixels clear of it.
      const QRect inside = control->rect().adjusted(4, 2, -4, -2);
      EXPECT_TRUE(
          inside.contains(metrics.boundingRect(inside, Qt::AlignCenter | Qt::TextWordWrap, text)));
    } else {
      QStyleOptionButton option;
      option.initFrom(control);
      const int mark = control->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option) +
                       control->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option);
      EXPECT_LE(mark + metrics.horizontalAdvance(text), control->width());
    }
  }
}

// "0" * 99999 + "1" is the number 1, too long for the commands to count. The
// box keeps the whole paste, which is refused whole: cut to Qt's limit it was
// 32,766 zeros, another number, and 0 went to the board.
TEST_F(Form1WindowTest, ALongPasteStaysWholeAndIsRefused) {
  StartWindow();
  QApplication::clipboard()->setText(QString(99999, u'0') + u'1');
  Text1()->setFocus();
  QTest::keyClick(Text1(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(Text1()->text().size(), 100000);
  const auto shown = ClickAndAnswer("Command1");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, Q(kBadTextMessage));
  EXPECT_EQ(board.ReadUntilQuiet(std::chrono::milliseconds(100)), "");
}

TEST_F(Form1WindowTest, FocusStartsOnCommand1AndTabSkipsTheLabels) {
  StartWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  EXPECT_EQ(QApplication::focusWidget(), window->Control("Command1"));
  for (const char* next : {"Option1", "Command2", "Command3", "Text1", "Command1"}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->Control(next)) << "expected " << next;
  }
}

TEST_F(Form1WindowTest, KeysWorkAsOnWindowsShiftTabEnterSpaceAndEscape) {
  StartWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  for (const char* previous : {"Text1", "Command3", "Command2", "Option1", "Command1"}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), window->Control(previous)) << "expected " << previous;
  }

  Text1()->setText("128");
  for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
    QTest::keyClick(QApplication::focusWidget(), enter);  // on Command1
    EXPECT_EQ(board.ReadUntilQuiet(std::chrono::milliseconds(50)), "128");
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), window->Control("Command2"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(board.ReadUntilQuiet(std::chrono::milliseconds(50)), "0");

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // there is nothing to cancel
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(board.ReadUntilQuiet(std::chrono::milliseconds(50)), "");

  // A message box answers Enter, Space and Esc.
  Text1()->setText("");
  Button("Command1")->setFocus();
  for (const Qt::Key answer : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
    const auto shown =
        AnswerMessageBoxes([&] { QTest::keyClick(Button("Command1"), Qt::Key_Return); }, answer);
    ASSERT_EQ(shown.size(), 1u) << "key " << answer;
    EXPECT_EQ(shown[0].text, QString::fromUtf16(kEmptyTextMessage));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST_F(Form1WindowTest, ClicksSendResetAndOptionDoesNothing) {
  StartWindow();
  Text1()->setText("128");
  EXPECT_TRUE(ClickAndAnswer("Command1").empty());
  EXPECT_EQ(board.ReadUntilQuiet(), "128");
  EXPECT_EQ(Text1()->text(), "128");

  Text1()->setText("12a");
  ClickAndAnswer("Command1");
  EXPECT_TRUE(ClickAndAnswer("Command2").empty());
  EXPECT_EQ(board.ReadUntilQuiet(), "0");

  QTest::mouseClick(window->Control("Option1"), Qt::LeftButton);
  EXPECT_TRUE(static_cast<QRadioButton*>(window->Control("Option1"))->isChecked());
  EXPECT_EQ(board.ReadUntilQuiet(std::chrono::milliseconds(50)), "");
}

TEST_F(Form1WindowTest, EachRejectedEntryShowsItsOneMessageBox) {
  StartWindow();
  const struct {
    QString entry;
    const char16_t* message;
  } cases[] = {
      {"", kEmptyTextMessage},  {"-1", kBadTextMessage},
      {"12a", kBadTextMessage}, {QString::fromUtf16(u"\uFF11"), kBadTextMessage},
      {"256", kRangeMessage},   {QString(40, '9'), kRangeMessage},
  };
  for (const auto& c : cases) {
    Text1()->setText(c.entry);
    const auto shown = ClickAndAnswer("Command1");
    ASSERT_EQ(shown.size(), 1u) << c.entry.toStdString();
    EXPECT_EQ(shown[0].text, QString::fromUtf16(c.message));
    EXPECT_EQ(shown[0].title, "Brenvale");
    EXPECT_EQ(shown[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(shown[0].buttons, QMessageBox::Ok);
    EXPECT_TRUE(shown[0].applicationModal);
  }
  EXPECT_EQ(board.ReadUntilQuiet(std::chrono::milliseconds(50)), "");
}

TEST_F(Form1WindowTest, ALongEntryGoesOutFromTheEventLoopWhileTheWindowStaysFree) {
  StartWindow();
  const QString entry = QString(30000, '0') + "255";
  Text1()->setText(entry);
  Button("Command1")->click();  // returns though the line has not taken it all
  ASSERT_TRUE(window->SerialComponent().HasPendingOutput());

  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (received.size() < 30003 && std::chrono::steady_clock::now() < deadline) {
    received += board.Read(65536, std::chrono::milliseconds(5));
    QApplication::processEvents();
  }
  EXPECT_EQ(received, entry.toStdString());
}

TEST_F(Form1WindowTest, AnEntrySentAsTheWindowOpensGoesOutOnceTheBoardHasStarted) {
  const auto hold = std::chrono::milliseconds(400);
  const auto opened = std::chrono::steady_clock::now();  // no later than the open
  StartWindow(hold);
  Text1()->setText("128");
  EXPECT_TRUE(ClickAndAnswer("Command1").empty());
  EXPECT_TRUE(window->SerialComponent().HasPendingOutput());

  EXPECT_EQ(Received(3, std::chrono::seconds(5)), "128");  // the window answers meanwhile
  EXPECT_GE(std::chrono::steady_clock::now() - opened, hold);

  Button("Command2")->click();  // later commands go out after a pause of the line
  EXPECT_EQ(Received(1, std::chrono::milliseconds(500)), "0");
}

// Enter held on a focused button repeats about 30 times a second, faster
// than the line takes entries with their pauses: each still goes out whole
// and apart from the next, a repeat of the entry still waiting adds nothing,
// and closing the window delivers every change.
TEST_F(Form1WindowTest, EnterHeldOnAButtonSendsEachEntryApartAndClosingDeliversEveryChange) {
  StartWindow();
  Button("Command1")->setFocus();
  constexpr int kRepeats = 30;
  std::vector<testing::Burst> entries;
  std::thread reader([&] {  // fewer bytes come than asked for: all within the wait
    entries =
        board.ReadBursts(std::size_t{3} * kRepeats, std::chrono::seconds(2), testing::kSketchPause);
  });
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    Text1()->setText(repeat < kRepeats / 2 ? "7" : "42");
    QTest::keyEvent(QTest::Press, Button("Command1"), Qt::Key_Return, Qt::NoModifier, -1);
    QTest::qWait(33);
  }
  Button("Command3")->click();
  EXPECT_EQ(ReleaseSerialLine(window->SerialComponent(), 0), 0);
  reader.join();
  EXPECT_LT(entries.size(), static_cast<std::size_t>(kRepeats)) << "the line kept up";
  std::vector<std::string> changes;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_TRUE(entries[i].bytes == "7" || entries[i].bytes == "42") << entries[i].bytes;
    if (changes.empty() || changes.back() != entries[i].bytes) {
      changes.push_back(entries[i].bytes);
    }
    if (i > 0) {
      EXPECT_GE(entries[i].first - entries[i - 1].last,
                testing::kPauseTheBoardNeeds - testing::kDeliveryJitter);
    }
  }
  EXPECT_EQ(changes, (std::vector<std::string>{"7", "42"}));
}

TEST_F(Form1WindowTest, ExitAndTheFrameCloseTheWindowWithoutAQuestion) {
  StartWindow();
  EXPECT_TRUE(ClickAndAnswer("Command3").empty());
  EXPECT_FALSE(window->isVisible());

  StartWindow();
  EXPECT_TRUE(AnswerMessageBoxes([&] { window->close(); }).empty());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(board.ReadUntilQuiet(std::chrono::milliseconds(50)), "");
}

// Closing while the board takes no data (nobody reads the far end; the
// pseudo-terminal holds 12 KB at most): the window stays, at once says that
// Brenvale is still sending, with the form's controls greyed and the focus
// on "Interrompi". That button, clicked or pressed with Enter, or Esc,
// gives the rest up: the window goes and COM4 is free for another program
// at once.
TEST_F(Form1WindowTest, ClosingOnAStalledLineSaysSoAtOnceAndGivingUpFreesCom4) {
  for (const int key : {0, int{Qt::Key_Return}, int{Qt::Key_Escape}}) {
    SCOPED_TRACE(key == 0 ? "a click" : "key " + std::to_string(key));
    StartWindow();
    Text1()->setText(QString(30000, '0') + "128");
    Button("Command1")->click();
    const auto closing = std::chrono::steady_clock::now();
    Button("Command3")->click();
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Control("Label4")->isVisible(); }, 5000));
    std::printf("still sending shown %lld ms after Esci\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - closing)
                                           .count()));
    EXPECT_EQ(static_cast<QLabel*>(window->Control("Label4"))->text(),
              "Brenvale sta inviando gli ultimi valori alla scheda...");
    for (const char* control : {"Text1", "Command1", "Command2", "Command3", "Option1"}) {
      EXPECT_FALSE(window->Control(control)->isEnabled()) << control;
    }
    EXPECT_TRUE(Button("Command4")->isVisible());
    EXPECT_EQ(Button("Command4")->text(), "Interrompi");
    EXPECT_EQ(QApplication::focusWidget(), Button("Command4"));
    EXPECT_TRUE(window->SerialComponent().PortOpen());

    if (key != 0) {
      QTest::keyClick(Button("Command4"), static_cast<Qt::Key>(key));
    } else {
      Button("Command4")->click();
    }
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->SerialComponent().PortOpen());
    MSComm other(std::make_unique<PosixSerialPort>([this](int) { return board.SlavePath(); },
                                                   std::chrono::milliseconds{}));
    other.SetCommPort(4);
    EXPECT_NO_THROW(other.SetPortOpen(true));
    other.SetPortOpen(false);
    board.ReadUntilQuiet(std::chrono::milliseconds(50));  // what the line took before
  }
}

// Closed with the frame while the board takes no data, then the board reads
// again: every value the user sent reaches it, in order, and the window
// goes by itself, the port closed.
TEST_F(Form1WindowTest, ClosedOnAStalledLineThatMovesAgainItDeliversEveryValueAndGoesByItself) {
  StartWindow();
  const QString entry = QString(30000, '0') + "128";
  Text1()->setText(entry);
  Button("Command1")->click();
  Button("Command2")->click();
  window->close();
  EXPECT_TRUE(window->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->Control("Label4")->isVisible(); }, 5000));

  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (window->isVisible() && std::chrono::steady_clock::now() < deadline) {
    received += board.Read(65536, std::chrono::milliseconds(5));
    QApplication::processEvents();
  }
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->SerialComponent().PortOpen());
  received += board.ReadUntilQuiet(std::chrono::milliseconds(100));
  EXPECT_TRUE(received == entry.toStdString() + "0") << received.size() << " bytes";
}

// Closing with a line that takes what there is shows nothing: the window
// goes as soon as the line has carried the last value.
TEST_F(Form1WindowTest, ClosingWithALineThatTakesItAllShowsNoNotice) {
  StartWindow();
  Text1()->setText("128");
  Button("Command1")->click();
  Button("Command3")->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000));
  EXPECT_TRUE(window->Control("Label4")->isHidden());
  EXPECT_FALSE(window->SerialComponent().PortOpen());
  EXPECT_EQ(board.ReadUntilQuiet(), "128");
}

// Left alone, a line that takes nothing is given up in time, with the
// report of a board that stopped taking data, and the program ends with 1.
TEST_F(Form1WindowTest, ClosingOnALineThatStaysStalledEndsWithItsReport) {
  StartWindow();
  Text1()->setText(QString(30000, '0') + "128");
  Button("Command1")->click();
  QTimer esci;
  esci.setSingleShot(true);
  QObject::connect(&esci, &QTimer::timeout, [&] { Button("Command3")->click(); });
  QTimer giveUp;  // ends the loop, should it go on
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(-2); });
  int status = -1;
  const auto shown = AnswerMessageBoxes(
      [&] {
        esci.start(0);
        giveUp.start(60000);
        status = QCoreApplication::exec();
      },
      0, std::chrono::milliseconds(300));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(
      shown[0].text,
      "La scheda su COM4 ha smesso di ricevere dati: gli ultimi valori non le sono arrivati.");
  EXPECT_NE(shown[0].detailedText.indexOf(" byte non trasmessi: la linea non li accetta"), -1)
      << shown[0].detailedText.toStdString();
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(window->SerialComponent().PortOpen());
}

// On a computer with no serial port at all (an empty sysfs stands in).
TEST_F(Form1WindowTest, AMissingPortIsReportedAndTheWindowNeverShows) {
  const std::filesystem::path noPorts =
      std::filesystem::temp_directory_path() / ("no-ports-" + std::to_string(::getpid()));
  std::filesystem::create_directories(noPorts);
  window = MakeWindow("/nonexistent/COM4", {}, noPorts);
  bool loaded = true;
  const auto shown = AnswerMessageBoxes([&] { loaded = window->Load(); });
  std::filesystem::remove_all(noPorts);
  EXPECT_FALSE(loaded);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Brenvale");
  EXPECT_EQ(shown[0].text, "Non c'è nessuna porta seriale: la scheda Arduino non è collegata.");
  EXPECT_EQ(shown[0].informativeText,
            "Collega la scheda al computer con il cavo USB e avvia di nuovo Brenvale.");
  EXPECT_TRUE(
      shown[0].detailedText.startsWith("Brenvale usa la porta COM4, e questo computer "
                                       "non ha nessuna porta seriale."))
      << shown[0].detailedText.toStdString();
  EXPECT_TRUE(shown[0].detailedText.endsWith(
      "\n\nPorta: COM4 (/nonexistent/COM4)\nMotivo indicato dal sistema: " +
      QString::fromStdString(SystemWords(ENOENT)) + "\nCodice di errore: 2"))
      << shown[0].detailedText.toStdString();
  EXPECT_EQ(shown[0].buttons, QMessageBox::Close);
  EXPECT_FALSE(window->isVisible());
}

// Every report of a port shows its three parts: what is wrong as the box's
// text, what to do as its informative text, the details behind its button.
TEST_F(Form1WindowTest, EveryPortReportShowsItsThreeParts) {
  using Kind = SerialError::Kind;
  const SerialError missing(Kind::kMissing, "COM4", "/dev/COM4", SystemReason{"No such file", 2});
  const SerialError busy(Kind::kBusy, "COM4", "/dev/COM4",
                         SystemReason{"Device or resource busy", 16});
  const SerialError forbidden(Kind::kAccessDenied, "COM4", "/dev/ttyS3",
                              SystemReason{"Permission denied", 13});
  const SerialError errors[] = {
      SerialError(missing, ReportOfMissingPort({{"/dev/ttyACM0", UsbId{0x2341, 0x0043}}},
                                               UdevWay(nullptr, false))),
      SerialError(busy, ReportOfBusyPort({"screen (PID 9)"})),
      SerialError(forbidden, ReportOfForbiddenPort("dialout", "anna")),
      SerialError(Kind::kLineFailed, "COM4", "/dev/COM4", SystemReason{"Input/output error", 5}),
      SerialError(Kind::kNotSerial, "COM4", "/dev/COM4", SystemReason{"Inappropriate ioctl", 25}),
  };
  for (const SerialError& error : errors) {
    const auto shown = AnswerMessageBoxes([&] { ReportError(error); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(shown[0].text.toStdString(), error.report().problem);
    EXPECT_EQ(shown[0].informativeText.toStdString(), error.report().action);
    EXPECT_EQ(shown[0].detailedText.toStdString(), error.report().details);
    EXPECT_FALSE(shown[0].detailedText.isEmpty());
  }
  EXPECT_EQ(errors[0].report().problem, "La scheda Arduino è su /dev/ttyACM0, non su COM4.");
  EXPECT_EQ(errors[2].report().problem,
            "Non hai il permesso di usare la porta COM4: è riservata al gruppo dialout.");
}

// What pressing the key once in the box that the action opens does: whether
// it closed the box, with the details first opened by a click on their
// button where asked. A box that the key leaves open is closed with a click,
// so that the action ends.
bool KeyClosesTheBox(const std::function<void()>& action, Qt::Key key, bool openDetails) {
  bool closed = false;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible() || QApplication::activeWindow() != box) {
      return;  // keys go to the active window, once the box is it
    }
    poll.stop();
    for (QAbstractButton* button : box->buttons()) {
      if (openDetails && box->buttonRole(button) == QMessageBox::ActionRole) {
        QTest::mouseClick(button, Qt::LeftButton);  // which gives it the focus
        auto* details = box->findChild<QTextEdit*>();
        EXPECT_TRUE(details != nullptr && details->isVisible()) << "the details stayed closed";
      }
    }
    QWidget* focused = box->focusWidget();
    QTest::keyClick(focused != nullptr ? focused : box, key);
    closed = !box->isVisible();
    if (!closed) {
      QAbstractButton* answer = box->button(QMessageBox::Ok);
      (answer != nullptr ? answer : box->button(QMessageBox::Close))->click();
    }
  });
  poll.start();
  action();
  return closed;
}

// "Chiudi" is the report's default button, as "OK" is that of any other box:
// Enter closes a report as Esc does, whichever button has the focus, with
// its details open or closed.
TEST_F(Form1WindowTest, EnterAndEscapeCloseEveryBoxThatTheProgramShows) {
  using Kind = SerialError::Kind;
  const SerialError report(
      SerialError(Kind::kMissing, "COM4", "/dev/COM4", SystemReason{"No such file", 2}),
      ReportOfMissingPort({{"/dev/ttyACM0", UsbId{0x2341, 0x0043}}}, UdevWay(nullptr, false)));
  const std::runtime_error other("lo stato della finestra non si salva");
  const struct {
    const char* name;
    std::function<void()> show;
    bool hasDetails;
  } boxes[] = {
      {"report", [&] { ReportError(report); }, true},
      {"other error", [&] { ReportError(other); }, false},
      {"message", [] { ShowMessage(kEmptyTextMessage); }, false},
  };
  for (const auto& box : boxes) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      for (const bool openDetails : {false, true}) {
        if (openDetails && !box.hasDetails) {
          continue;
        }
        EXPECT_TRUE(KeyClosesTheBox(box.show, key, openDetails))
            << box.name << ", key " << key << (openDetails ? ", details open" : "");
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
      }
    }
  }
}

// One click, one report, however long the report stays open: nothing tries
// the line again under it. The program then ends with 1.
TEST_F(Form1WindowTest, ABoardThatGoesAwayIsReportedOnceAsALineError) {
  StartWindow();
  board.CloseMaster();
  Text1()->setText("7");
  // The click from inside the event loop, as a user's; the loop ended at
  // the latest after 2 s, should it go on.
  QTimer click;
  click.setSingleShot(true);
  QObject::connect(&click, &QTimer::timeout, [&] { Button("Command1")->click(); });
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(-2); });
  int status = -1;
  const auto shown = AnswerMessageBoxes(
      [&] {
        click.start(0);
        giveUp.start(2000);
        status = QCoreApplication::exec();
      },
      0, std::chrono::milliseconds(300));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "La scheda su COM4 non riceve più dati: forse è stata scollegata.");
  EXPECT_TRUE(shown[0].detailedText.startsWith("Porta: COM4 (" +
                                               QString::fromStdString(board.SlavePath()) + ")"))
      << shown[0].detailedText.toStdString();
  EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace brenvale
