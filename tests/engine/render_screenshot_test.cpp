// The program's pictures: --screenshot of the last frame, F12 during a run,
// both rendered offscreen; and the errors when no picture can be made.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace sky {
namespace {

using test_support::FreshSaveDir;
using test_support::RunProgram;

// Sets the video driver the program under test gets, and puts the old one
// back. The offscreen driver draws without an X server; CTest's default is
// the dummy driver, which cannot draw at all.
class VideoDriver {
 public:
  explicit VideoDriver(const char* name) {
    // The value is copied at once because the pointer from getenv may not survive the setenv that
    // follows.
    if (const char* old = std::getenv("SDL_VIDEODRIVER")) old_ = old;
    setenv("SDL_VIDEODRIVER", name, 1);
    // The last argument, 0, keeps a value the environment already has. The null driver lets OpenAL
    // Soft run without a sound device.
    setenv("ALSOFT_DRIVERS", "null", 0);
    // In sanitizer builds the GL driver leaves a few allocations behind at
    // exit that no module can be named for; the program's leak check is off.
    const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // The setting outlives this object, so the search keeps each further VideoDriver from
    // appending the same option again.
    if (asan.find("detect_leaks=0") == std::string::npos)
      setenv("ASAN_OPTIONS", (asan + ":detect_leaks=0").c_str(), 1);
  }
  ~VideoDriver() {
    // old_ is filled only when the constructor found a value, so empty stands for a variable that
    // was not set, and unsetting restores that state.
    if (old_.empty()) {
      unsetenv("SDL_VIDEODRIVER");
    } else {
      setenv("SDL_VIDEODRIVER", old_.c_str(), 1);
    }
  }

 private:
  std::string old_;
};

constexpr const char* kOffscreen = "offscreen";

// A file that cannot be opened gives an empty vector, which InspectPng then reports as "no PNG
// signature".
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// PNG stores its integers high byte first: 00 00 03 C0 is 3 * 256 + 192 = 960. Each byte is
// widened before the shift so that a high bit never lands in the sign of an int.
uint32_t BigEndian(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The CRC-32 that PNG uses, bit by bit and low bit first. Negating the lowest bit gives a mask of
// all ones or all zeros, so the polynomial is applied only when a 1 is shifted out.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Every failing return builds a new PngInfo from the message alone, so width and height are 0
// whenever problem is set.
struct PngInfo {
  std::string problem;  // empty when the file is a well-formed PNG
  uint32_t width = 0, height = 0;
};

// Walks the chunks: the signature, IHDR first with 8-bit RGBA, every
// chunk's CRC right, image data present, IEND last.
PngInfo InspectPng(const std::vector<uint8_t>& f) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PngInfo info;
  // The size is tested first, so the comparison cannot read past the end of a short file.
  if (f.size() < 8 || !std::equal(kSignature, kSignature + 8, f.begin())) return {"no PNG signature"};
  size_t at = 8;
  bool sawData = false;
  std::string last;
  // A chunk takes at least 12 bytes: length, type and CRC, four each. A shorter remainder ends the
  // loop and fails the end check below.
  while (at + 12 <= f.size()) {
    const uint32_t length = BigEndian(&f[at]);
    if (at + 12 + length > f.size()) return {"a chunk runs past the end"};
    const std::string type(f.begin() + at + 4, f.begin() + at + 8);
    // The CRC covers the type and the data but not the length field, hence length + 4 bytes from
    // at + 4. The stored value follows the data.
    if (Crc32(&f[at + 4], length + 4) != BigEndian(&f[at + 8 + length])) return {type + " has a bad CRC"};
    if (last.empty() && type != "IHDR") return {"IHDR is not first"};
    if (type == "IHDR") {
      // The header's data starts 8 bytes into the chunk: width, height, then bit depth at 16 and
      // colour type at 17, where 6 means RGBA.
      info.width = BigEndian(&f[at + 8]);
      info.height = BigEndian(&f[at + 12]);
      if (f[at + 16] != 8 || f[at + 17] != 6) return {"not 8-bit RGBA"};
    }
    sawData |= type == "IDAT";
    last = type;
    at += 12 + length;
  }
  // Requiring at to equal the file size also rejects bytes left over after IEND.
  if (last != "IEND" || at != f.size()) return {"does not end with IEND"};
  if (!sawData) return {"no image data"};
  return info;
}

TEST(ScreenshotTest, LastFrameIsAPngOfTheWindowSizeAndTheSameEveryRun) {
  struct Case {
    std::string sizeFlag;
    uint32_t width, height;
  } cases[] = {{"", 540, 960}, {"--size 360x640", 360, 640}};
  // The empty flag checks the default window size. Each size runs twice, and the second file must
  // match the first byte for byte.
  for (const Case& c : cases) {
    std::vector<uint8_t> first;
    for (int run = 0; run < 2; ++run) {
      const std::string save = FreshSaveDir("shot");
      const std::string out = save + "/out.png";
      VideoDriver driver(kOffscreen);
      const auto r = RunProgram(fmt::format("--save-dir {} {} --screenshot {} --frames 30", save,
                                            c.sizeFlag, out));
      ASSERT_EQ(r.exitCode, 0) << r.err;
      const std::vector<uint8_t> png = ReadFile(out);
      const PngInfo info = InspectPng(png);
      ASSERT_EQ(info.problem, "") << out;
      EXPECT_EQ(info.width, c.width);
      EXPECT_EQ(info.height, c.height);
      if (run == 0) {
        first = png;
      } else {
        EXPECT_TRUE(png == first) << "two runs of the same frames gave different pictures";
      }
      // Removed after each run, so the second starts without anything the first one saved.
      std::filesystem::remove_all(save);
    }
  }
}

TEST(ScreenshotTest, F12SavesNumberedScreenshotsInTheSaveDirectory) {
  const std::string save = FreshSaveDir("f12");
  const std::string keys = save + "/keys.txt";
  // The stream is a temporary: it is flushed and closed at the end of this statement, before the
  // program reads the file.
  std::ofstream(keys) << "3 f12\n7 f12\n";
  VideoDriver driver(kOffscreen);
  const auto r = RunProgram(fmt::format("--save-dir {} --keys {} --frames 10 --log-level info", save, keys));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* name : {"skyhoop_001.png", "skyhoop_002.png"}) {
    const std::string path = save + "/screenshots/" + name;
    const PngInfo info = InspectPng(ReadFile(path));
    EXPECT_EQ(info.problem, "") << path;
    EXPECT_EQ(info.width, 540u);
    EXPECT_NE(r.err.find("screenshot to " + path), std::string::npos) << r.err;
  }
  std::filesystem::remove_all(save);
}

TEST(ScreenshotTest, RunsThatCannotMakeTheirPictureSaySoAndFail) {
  const std::string save = FreshSaveDir("shot-errors");
  struct Case {
    const char* driver;
    std::string args;
    std::string expected;
  } cases[] = {
      {kOffscreen, "--screenshot /nonexistent-dir/out.png --frames 2",
       "--screenshot: expected a file in a writable directory, got \"/nonexistent-dir/out.png\""},
      {"dummy", "--frames 2", "Cannot open the game window: SDL's dummy video driver cannot draw"},
      {kOffscreen, "--headless --screenshot x.png --frames 2",
       "--screenshot: expected a run with the renderer, got --headless"},
  };
  // The driver lives for one case only, so the dummy driver of the second case does not reach the
  // third.
  for (const Case& c : cases) {
    VideoDriver driver(c.driver);
    const auto r = RunProgram(fmt::format("--save-dir {} {}", save, c.args));
    EXPECT_NE(r.exitCode, 0) << c.args;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
  }
  std::filesystem::remove_all(save);
}

TEST(ScreenshotTest, MissingFontLeavesTextOutButStillRenders) {
  const std::string save = FreshSaveDir("no-font");
  const std::string content = save + "/content";
  // The font is taken out of a copy, so the source tree's content stays whole for the other tests.
  std::filesystem::copy(SKYHOOP_SOURCE_DIR "/content", content, std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(content + "/fonts");
  const std::string out = save + "/out.png";
  VideoDriver driver(kOffscreen);
  const auto r = RunProgram(
      fmt::format("--save-dir {} --content {} --screenshot {} --frames 5", save, content, out));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("No text will be drawn: cannot read the font " + content + "/fonts/DejaVuSans-Bold.ttf"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(InspectPng(ReadFile(out)).problem, "");
  std::filesystem::remove_all(save);
}

}  // namespace
}  // namespace sky
