// The loader's Qt window uploading to the blank emulated Uno, on a port that
// the tests' own sysfs lists as an Arduino Uno: closing it during the upload
// asks first, and does what the answer says.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Answers the next question that the window asks, and keeps what it asked.
std::shared_ptr<QString> AnswerTheQuestion(bool yes) {
  auto asked = std::make_shared<QString>();
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, asked, yes] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      return;
    }
    *asked = box->text();
    box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    timer->stop();
    timer->deleteLater();
  });
  timer->start();
  return asked;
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

  // Esc, answered "No": the upload goes on to its end.
  QTest::mouseClick(window->Control("Upload"), Qt::LeftButton);
  ASSERT_TRUE(Writing(*window));
  auto asked = AnswerTheQuestion(false);
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_EQ(*asked, kQuestion);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return testing::Label(*window, "Step") == "Fatto"; }, 20000))
      << testing::Report(*window).toStdString();
  const unsigned whole = PagesWritten(board, 0);
  EXPECT_GT(whole, 0U);
  EXPECT_TRUE(window->Control("Start")->isVisible());

  // "Chiudi", answered "Sì": the window goes, and avrdude with it, before
  // the sketch is whole on the board.
  const std::size_t before = board.seen.size();
  QTest::mouseClick(window->Control("Upload"), Qt::LeftButton);
  ASSERT_TRUE(Writing(*window));
  asked = AnswerTheQuestion(true);
  QTest::mouseClick(window->Control("Close"), Qt::LeftButton);
  EXPECT_EQ(*asked, kQuestion);
  EXPECT_FALSE(window->isVisible());
  window.reset();
  EXPECT_EQ(AvrdudesLeft(), 0);
  EXPECT_LT(PagesWritten(board, before), whole);
}

}  // namespace
}  // namespace brenvale::upload
