// The UI font: the shipped font bakes into a usable atlas; files that are
// missing or not fonts are refused with a message naming them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/render/font_atlas.h"

namespace sky {
namespace {

const std::string kFont = SKYHOOP_SOURCE_DIR "/content/fonts/DejaVuSans-Bold.ttf";

TEST(FontAtlasTest, ShippedFontBakesEveryLatinCharacter) {
  FontAtlas font;
  std::string error;
  ASSERT_TRUE(font.Load(kFont, 72.0f, error)) << error;
  EXPECT_GT(font.Ascent(), font.CapHeight());
  EXPECT_LT(font.Descent(), 0.0f);
  EXPECT_GT(font.CapHeight(), 72.0f * 0.5f);
  for (uint32_t cp : {uint32_t('A'), uint32_t('x'), uint32_t('0'), uint32_t(0xE9), uint32_t(0xD7)}) {
    GlyphBox g;
    ASSERT_TRUE(font.Glyph(cp, g)) << cp;
    EXPECT_GT(g.x1, g.x0);
    EXPECT_GT(g.y1, g.y0);
    // The glyph's texels in the atlas hold ink.
    int ink = 0;
    const int x0 = int(g.s0 * font.Width()), x1 = int(g.s1 * font.Width());
    const int y0 = int(g.t1 * font.Height()), y1 = int(g.t0 * font.Height());
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) ink += font.Pixels()[size_t(y) * font.Width() + x] > 128;
    EXPECT_GT(ink, 20) << "codepoint " << cp;
  }
  GlyphBox space;
  EXPECT_FALSE(font.Glyph(' ', space));
  EXPECT_GT(font.Advance(' ', 0), 0.0f);
  // Kerning pulls "AV" closer than the two advances on their own.
  EXPECT_LT(font.Advance('A', 'V'), font.Advance('A', 0));
  // Outside the atlas: measured as '?'.
  EXPECT_FLOAT_EQ(font.Advance(0x4E2D, 0), font.Advance('?', 0));
}

TEST(FontAtlasTest, BadFontFilesAreRefusedWithTheirName) {
  const auto dir = std::filesystem::temp_directory_path() / "skyhoop-font-test";
  std::filesystem::create_directories(dir);
  const std::string garbage = (dir / "garbage.ttf").string();
  const std::string empty = (dir / "empty.ttf").string();
  std::ofstream(garbage) << "this is not a font at all, just words";
  std::ofstream{empty};
  struct Case {
    std::string path;
    std::string expected;
  } cases[] = {
      {(dir / "missing.ttf").string(), "cannot read the font " + (dir / "missing.ttf").string()},
      {garbage, garbage + " is not a TrueType font"},
      {empty, empty + " is not a TrueType font"},
  };
  for (const Case& c : cases) {
    FontAtlas font;
    std::string error;
    EXPECT_FALSE(font.Load(c.path, 72.0f, error));
    EXPECT_FALSE(font.Loaded());
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
  std::filesystem::remove_all(dir);
}

TEST(FontAtlasTest, Utf8DecodesAndMalformedBytesReadAsReplacement) {
  const std::string text = "x\xC3\x97" "2\xE2\x82\xAC\xFF";
  size_t at = 0;
  const uint32_t expected[] = {'x', 0xD7, '2', 0x20AC, 0xFFFD, 0};
  for (uint32_t cp : expected) EXPECT_EQ(NextCodepoint(text, at), cp);
}

}  // namespace
}  // namespace sky
