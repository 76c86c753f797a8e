// The loader's Qt window uploading to the blank emulated Uno, on a port that
// the tests' own sysfs lists as an Arduino Uno: closing it during the upload
// asks first, the question closes with Esc and Enter as with its buttons,
// and the window does what the answer says.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "emulator_process.h"
#include "fake_ports.h"
#include "loader_window.h"
#include "loader_window_test_steps.h"
#include "pages_written.h"

namespace brenvale::upload {
namespace {

using namespace std::chrono_literals;
using brenvale::testing::PagesWritten;
using uno::testing::EmulatorProcess;

// Answers the next question that the window asks, as `answer` does to its
// box, and keeps what it asked.
std::shared_ptr<QString> AnswerTheQuestion(std::function<void(QMessageBox&)> answer) {
  auto asked = std::make_shared<QString>();
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, asked, answer = std::move(answer)] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      return;
    }
    *asked = box->text();
    answer(*box);
    timer->stop();
    timer->deleteLater();
  });
  timer->start();
  return asked;
}

std::function<void(QMessageBox&)> Click(QMessageBox::StandardButton button) {
  return [button](QMessageBox& box) { box.button(button)->click(); };
}

std::function<void(QMessageBox&)> Press(Qt::Key key) {
  return [key](QMessageBox& box) { QTest::keyClick(&box, key); };
}

bool Writing(const LoaderWindow& window) {
  return QTest::qWaitFor(
      [&] { return testing::Label(window, "Step").startsWith("Scrittura dello sketch"); }, 15000);
}

// The avrdude processes that this test's process started and that still run.
int AvrdudesLeft() {
  int left = 0;
  const std::string self = " " + std::to_string(::getpid()) + " ";
  for (const auto& process : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(process.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // "PID (comm) STATE PPID ..."
    const auto close = line.rfind(')');
    if (line.find("(avrdude)") != std::string::npos && close != std::string::npos &&
        line.substr(close + 2).find(self) == 1) {
      ++left;
    }
  }
  return left;
}

const QString kQuestion =
    "Il caricamento è in corso. Vuoi interromperlo? La scheda resterà senza sketch finché non lo "
    "carichi di nuovo.";

TEST(QtLoaderUploadTest, ClosingDuringAnUploadAsksAndDoesWhatTheAnswerSays) {
  EmulatorProcess board({}, {"--vuota"});
  ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
  testing::FakePorts ports;
  ports.Add("ttyACM0", testing::FakeUsb{"2341", "0043"}, board.PortPath());
  auto window = std::make_unique<LoaderWindow>();
  window->show();
  ASSERT_TRUE(testing::LookDone(*window));
  ASSERT_TRUE(window->Control("Upload")->isEnabled());

  // Esc, and then "Chiudi", each answered "No" (Esc on the question, then
  // Enter, its default button being "No"): the upload goes on to its end.
  unsigned whole = 0;
  for (const Qt::Key answer : {Qt::Key_Escape, Qt::Key_Return}) {
    SCOPED_TRACE(answer);
    const std::size_t before = board.seen.size();
    QTest::mouseClick(window->Control("Upload"), Qt::LeftButton);
    ASSERT_TRUE(Writing(*window));
    auto asked = AnswerTheQuestion(Press(answer));
    if (answer == Qt::Key_Escape) {
      QTest::keyClick(window.get(), Qt::Key_Escape);
    } else {
      QTest::mouseClick(window->Control("Close"), Qt::LeftButton);
    }
    EXPECT_EQ(*asked, kQuestion);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return testing::Label(*window, "Step") == "Fatto"; }, 20000))
        << testing::Label(*window, "Status").toStdString();
    whole = PagesWritten(board, before);
    EXPECT_GT(whole, 0U);
    EXPECT_TRUE(window->Control("Start")->isVisible());
  }

  // "Chiudi", answered "Sì": the window goes, and avrdude with it, before
  // the sketch is whole on the board.
  const std::size_t before = board.seen.size();
  QTest::mouseClick(window->Control("Upload"), Qt::LeftButton);
  ASSERT_TRUE(Writing(*window));
  auto asked = AnswerTheQuestion(Click(QMessageBox::Yes));
  QTest::mouseClick(window->Control("Close"), Qt::LeftButton);
  EXPECT_EQ(*asked, kQuestion);
  EXPECT_FALSE(window->isVisible());
  window.reset();
  EXPECT_EQ(AvrdudesLeft(), 0);
  EXPECT_LT(PagesWritten(board, before), whole);
}

}  // namespace
}  // namespace brenvale::upload
