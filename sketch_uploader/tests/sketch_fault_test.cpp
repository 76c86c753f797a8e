// The loader under faults, against the emulated Uno: a damaged sketch file,
// a board that goes away or stops, a second loader, a loader killed. Each
// is reported, within its bound, and leaves nothing running.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emulator_process.h"
#include "uploader_run.h"

namespace brenvale::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using uno::testing::EmulatorProcess;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The loader copied into a tree of its own, as installed, with the sketch
// file given in place of the one the build made.
class LoaderWithSketch {
 public:
  explicit LoaderWithSketch(const std::string& sketch)
      : root_(fs::temp_directory_path() / ("loader-sketch-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "share/brenvale");
    fs::copy_file(UploaderUnderTest(), root_ / "bin/brenvale-carica-sketch");
    std::ofstream(root_ / "share/brenvale/dimmer.hex", std::ios::binary) << sketch;
  }
  ~LoaderWithSketch() { fs::remove_all(root_); }
  LoaderWithSketch(const LoaderWithSketch&) = delete;
  LoaderWithSketch& operator=(const LoaderWithSketch&) = delete;
  std::string Loader() const { return (root_ / "bin/brenvale-carica-sketch").string(); }
  std::string Sketch() const { return (root_ / "share/brenvale/dimmer.hex").string(); }

 private:
  fs::path root_;
};

std::string InstalledSketch() {
  return ReadFile(fs::path(UploaderUnderTest()).parent_path().parent_path() /
                  "share/brenvale/dimmer.hex");
}

TEST(SketchFaultTest, ADamagedSketchFileIsRefusedBeforeTheBoardIsTouched) {
  const std::string whole = InstalledSketch();
  ASSERT_GT(whole.size(), 100U);
  const std::size_t lastRecord = whole.rfind(":00000001FF");
  ASSERT_NE(lastRecord, std::string::npos);
  std::string changed = whole;
  changed[10] = changed[10] == '0' ? '1' : '0';  // a data digit of the first record
  const struct {
    std::string name;
    std::string sketch;
    std::string problem;
  } cases[] = {
      {"cut at a line boundary", whole.substr(0, lastRecord),
       "manca il record di fine: il file è troncato"},
      {"one record's checksum wrong", changed, "la riga 1 ha la somma di controllo sbagliata"},
      {"empty", "", "il file è vuoto"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatorProcess board({}, {"--vuota"});
    ASSERT_NE(board.WaitFor("Nessuno sketch nella flash", 5s), "");
    const LoaderWithSketch installed(c.sketch);
    const ToolRun run = RunToEnd({BRENVALE_WITH_COM4, board.PortPath(), installed.Loader()});
    std::printf("  %s (uscita %d):\n%s\n", c.name.c_str(), run.status, run.output.c_str());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Impossibile caricare lo sketch: il file " + installed.Sketch() +
                              " è danneggiato (" + c.problem +
                              "), e sulla scheda non è stato scritto nulla. Reinstalla il "
                              "pacchetto brenvale"),
              std::string::npos);
    EXPECT_NE(run.output.find("sudo apt install --reinstall brenvale"), std::string::npos);
    EXPECT_EQ(board.WaitFor("Porta aperta", 300ms), "") << "the board was touched";
  }
}

}  // namespace
}  // namespace brenvale::testing
