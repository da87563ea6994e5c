// A TrueType font baked into one greyscale atlas, and the glyph boxes and
// advances that text layout needs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sky {

// One glyph placed on a line: its box relative to the pen on the
// baseline, y up, in the atlas's pixel size; and its corner in the atlas
// as 0..1 texture coordinates (t grows downwards, as rows are stored).
struct GlyphBox {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  float s0 = 0.0f, t0 = 0.0f, s1 = 0.0f, t1 = 0.0f;
};

class FontAtlas {
 public:
  FontAtlas();
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // Reads the font file and bakes Latin-1 (U+0020..U+00FF) at `pixelHeight`
  // pixels. False, with a message naming the file, when it cannot be read,
  // is not a font, or its glyphs do not fit in the largest atlas.
  bool Load(const std::string& path, float pixelHeight, std::string& error);
  // The same from the font file's bytes; `name` is used in messages.
  bool LoadFromMemory(std::vector<unsigned char> bytes, std::string_view name, float pixelHeight,
                      std::string& error);
  bool Loaded() const { return !pixels_.empty(); }

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Coverage, one byte a texel, rows top first.
  const std::vector<uint8_t>& Pixels() const { return pixels_; }

  // The size it was baked at, and the font's vertical metrics at that size
  // (descent is negative: below the baseline).
  float PixelHeight() const { return pixelHeight_; }
  float Ascent() const { return ascent_; }
  float Descent() const { return descent_; }
  float LineHeight() const { return ascent_ - descent_ + lineGap_; }
  // The height of a capital letter above the baseline.
  float CapHeight() const { return capHeight_; }

  // How far the pen moves after this character, kerning towards `next`
  // (0 at the end of a line) included. Characters outside the atlas are
  // drawn and measured as '?'.
  float Advance(uint32_t codepoint, uint32_t next) const;
  // The glyph's box; false for one with nothing to draw (a space).
  bool Glyph(uint32_t codepoint, GlyphBox& out) const;

 private:
  struct Baked;
  int IndexOf(uint32_t codepoint) const;

  std::unique_ptr<Baked> baked_;
  std::vector<uint8_t> pixels_;
  int width_ = 0;
  int height_ = 0;
  float pixelHeight_ = 0.0f;
  float ascent_ = 0.0f;
  float descent_ = 0.0f;
  float lineGap_ = 0.0f;
  float capHeight_ = 0.0f;
};

// Decodes one UTF-8 character from text at `at` and moves past it; a
// malformed byte reads as U+FFFD. Returns 0 at the end.
uint32_t NextCodepoint(std::string_view text, size_t& at);

}  // namespace sky
