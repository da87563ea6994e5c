// Checked output files: a disk that refuses the bytes is an error, line
// files rotate at their size, and a torn last line is ended before the next.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/analytics.h"
#include "platform/log.h"
#include "platform/window.h"
#include "support/temp_dirs.h"

namespace sky::test {
namespace {

namespace fs = std::filesystem;

// Makes an empty folder for one test. The process id keeps runs at the same time apart, and
// remove_all clears what an earlier process with the same id may have left.
fs::path Scratch(const char* name) {
  const fs::path dir = fs::temp_directory_path() / fmt::format("skyhoop-files-{}-{}", name, getpid());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return test_support::RemoveAtExit(dir);
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened reads as an empty
// string.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// /dev/full is a Linux device that can be opened like a file but fails each write with "No space
// left on device", so the write errors are reached without filling a disk.
TEST(Files, AFullDiskIsAnErrorForEveryKindOfOutput) {
  std::string error;
  EXPECT_FALSE(files::WriteWhole("/dev/full", "12 0.5 0.5\n", error));
  EXPECT_NE(error.find("/dev/full: No space left on device"), std::string::npos) << error;
  EXPECT_TRUE(fs::exists("/dev/full"));  // a device is never removed

  Picture picture;
  picture.width = picture.height = 2;
  // 2 x 2 pixels of 4 bytes make 16.
  picture.rgba.assign(16, 255);
  EXPECT_FALSE(SavePng("/dev/full", picture, error));
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;

  files::LineFile lines;
  // Opening succeeds; the refusal comes with the bytes. Append must therefore push its line out to
  // the file before it returns, or the error would go unseen.
  ASSERT_TRUE(lines.Open("/dev/full"));
  EXPECT_FALSE(lines.Append("{\"event\":\"GameStart\"}", error));
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
}

TEST(Files, AWholeFileIsWrittenAndReplacesTheOldOne) {
  const fs::path dir = Scratch("whole");
  std::string error;
  ASSERT_TRUE(files::WriteWhole((dir / "taps.txt").string(), "old, longer content\n", error));
  // The new text is shorter than the old one, so a tail left over from the first write would show
  // in the comparison.
  ASSERT_TRUE(files::WriteWhole((dir / "taps.txt").string(), "3 0.5 0.5\n", error)) << error;
  EXPECT_EQ(Read(dir / "taps.txt"), "3 0.5 0.5\n");
  // The folder "missing" does not exist and WriteWhole does not create it; the error has to name
  // the path.
  EXPECT_FALSE(files::WriteWhole((dir / "missing" / "taps.txt").string(), "x", error));
  EXPECT_NE(error.find("missing/taps.txt"), std::string::npos) << error;
}

TEST(Files, LineFilesRotateAtTheirSizeKeepingOnePreviousFile) {
  const fs::path dir = Scratch("rotate");
  const std::string path = (dir / "analytics.ndjson").string();
  files::LineFile lines;
  ASSERT_TRUE(lines.Open(path, 100));
  std::string error;
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(lines.Append(fmt::format("line {:02d} of the run", i), error)) << error;
  lines.Close();
  EXPECT_LE(fs::file_size(path), 100u);
  EXPECT_LE(fs::file_size(path + ".1"), 100u);
  EXPECT_FALSE(fs::exists(path + ".2"));
  EXPECT_NE(Read(path).find("line 29"), std::string::npos);
  EXPECT_EQ(Read(path).back(), '\n');
  // The previous file holds the lines just before the current ones.
  const std::string previous = Read(path + ".1");
  const std::string last = "line 24 of the run\n";  // five lines of 20 bytes to a file
  ASSERT_GE(previous.size(), last.size());
  EXPECT_EQ(previous.substr(previous.size() - last.size()), last);
  EXPECT_EQ(previous.rfind("line 20", 0), 0u);
}

TEST(Files, ATornLastLineIsEndedBeforeTheNextReport) {
  const fs::path dir = Scratch("torn");
  const std::string path = (dir / "analytics.ndjson").string();
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before analytics opens it. The second record stops halfway, with no newline.
  std::ofstream(path) << "{\"service\":\"level\",\"event\":\"GameStart\"}\n{\"service\":\"lev";
  analytics::OpenFile(path);
  analytics::GameStart();
  analytics::GameStart();
  analytics::OpenFile("");
  std::istringstream text(Read(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // One whole line, the torn one and two new reports. Had the first report been glued to the torn
  // line, there would be three.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "{\"service\":\"lev");
  for (size_t i : {size_t{2}, size_t{3}}) EXPECT_EQ(lines[i].rfind("{\"service\":\"level\",\"event\":\"GameStart\"", 0), 0u);
}

TEST(Files, ALogFileThatRefusesIsSaidOnceAndTheLogGoesOn) {
  ASSERT_TRUE(log::OpenFile("/dev/full"));
  testing::internal::CaptureStderr();
  log::Warning("first");
  log::Warning("second");
  const std::string err = testing::internal::GetCapturedStderr();
  log::OpenFile("");
  EXPECT_NE(err.find("warning: first\n"), std::string::npos) << err;
  EXPECT_NE(err.find("warning: second\n"), std::string::npos) << err;
  size_t said = 0;
  // Counts the matches; ++at steps past the start of the last one so that find moves on. Both
  // warnings meet the failing file, yet the complaint may appear once.
  for (size_t at = 0; (at = err.find("Cannot write the log file /dev/full", at)) != std::string::npos; ++at) ++said;
  EXPECT_EQ(said, 1u) << err;
}

}  // namespace
}  // namespace sky::test
