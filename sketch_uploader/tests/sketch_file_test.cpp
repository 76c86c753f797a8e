// What the loader finds wrong with a sketch file before it touches the board.
#include "sketch_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "sha256.h"
#include "upload_failure.h"

namespace brenvale::upload {
namespace {

TEST(Sha256Test, GivesTheKnownDigests) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(Sha256Hex(std::string(1000, 'a')),
            "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

const std::string kWhole =
    ":100000000C9434000C943E000C943E000C943E0082\r\n"
    ":00000001FF\r\n";

TEST(SketchFileTest, TakesOnlyAWholeFileOfSoundRecords) {
  const struct {
    std::string text;
    std::string problem;
  } cases[] = {
      {kWhole, ""},
      {":00000001FF\n", ""},
      {"", "il file è vuoto"},
      {":100000000C9434000C943E000C943E000C943E0082\r\n",
       "manca il record di fine: il file è troncato"},
      {":100000000C9434000C943E000C943E000C943E0083\r\n:00000001FF\r\n",
       "la riga 1 ha la somma di controllo sbagliata"},
      {":100000000C9434000C943E000C943E000C943E00\r\n:00000001FF\r\n",
       "la riga 1 non è un record Intel HEX"},
      {kWhole + ":00000001FF\n", "la riga 3 viene dopo il record di fine"},
      {"\n:00000001FF\n", "la riga 1 non è un record Intel HEX"},
      {":0000000G01FF\n", "la riga 1 non è un record Intel HEX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HexTextProblem(c.text), c.problem);
  }
}

TEST(SketchFileTest, HoldsTheFileToTheRecordedSizeAndDigest) {
  const std::string digest = Sha256Hex(kWhole);
  EXPECT_EQ(SketchProblem(kWhole, {kWhole.size(), digest}), "");
  EXPECT_EQ(SketchProblem(kWhole, {0, {}}), "");  // nothing recorded
  EXPECT_EQ(SketchProblem(kWhole, {kWhole.size() + 1, digest}),
            "è di " + std::to_string(kWhole.size()) + " byte invece di " +
                std::to_string(kWhole.size() + 1));
  std::string other = kWhole;
  other.replace(other.find("0C94"), 4, "0D93");  // the same sum
  EXPECT_EQ(SketchProblem(other, {kWhole.size(), digest}),
            "non è quello di questa versione di Brenvale: il suo SHA-256 è diverso");
}

// A file in the temporary folder, of a name of its own, removed with the
// object.
class TemporaryFile {
 public:
  TemporaryFile()
      : path_(std::filesystem::temp_directory_path() /
              ("brenvale-sketch-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
               ".hex")) {}
  ~TemporaryFile() { std::filesystem::remove(path_); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A sound sketch followed by 8 GiB of nothing (a sparse file, which costs
// no disk) is refused, having read no more than the sketch's size and one.
TEST(SketchFileTest, AFileLargerThanTheSketchIsRefusedUnread) {
  const TemporaryFile file;
  std::ofstream(file.Path(), std::ios::binary) << kWhole;
  std::filesystem::resize_file(file.Path(), std::uintmax_t{8} << 30);
  try {
    CheckSketchFile(file.Path().string());
    ADD_FAILURE() << "taken";
  } catch (const UploadFailure& failure) {
    const std::string report = failure.what();
    EXPECT_NE(report.find("è danneggiato, e sulla scheda non è stato scritto nulla."),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\nChe cosa non va: supera "), std::string::npos) << report;
    EXPECT_NE(report.find(" byte"), std::string::npos) << report;
  }
}

}  // namespace
}  // namespace brenvale::upload
