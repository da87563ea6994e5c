// Baking a TrueType font into an atlas with stb_truetype's packer.
#include "engine/render/font_atlas.h"

#include <stb_truetype.h>

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace sky {
namespace {

// Bakes a font's characters into a single coverage texture and answers layout queries from the
// result. Load reads the file and hands its bytes to LoadFromMemory, which tries growing atlas
// sizes until the glyphs fit, then stores metrics scaled to pixels. Advance and Glyph look
// characters up through IndexOf, and give 0 and false until a load has succeeded. NextCodepoint
// stands apart and turns UTF-8 text into the codepoints those queries take.
constexpr uint32_t kFirstChar = 32;
constexpr int kCharCount = 256 - 32;  // ASCII and Latin-1, with the gap of control codes
constexpr int kAtlasSizes[] = {512, 1024, 2048, 4096};

}  // namespace

struct FontAtlas::Baked {
  // The font info points into these bytes, so they must live as long as it does and must not be
  // resized after stbtt_InitFont.
  std::vector<unsigned char> file;
  stbtt_fontinfo info{};
  float scale = 1.0f;
  stbtt_packedchar chars[kCharCount]{};
};

FontAtlas::FontAtlas() = default;
// Defined here because unique_ptr needs the complete Baked type to delete it, and the header only
// declares it.
FontAtlas::~FontAtlas() = default;

bool FontAtlas::Load(const std::string& path, float pixelHeight, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = fmt::format("cannot read the font {}: {}", path, std::strerror(errno));
    return false;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LoadFromMemory(std::move(bytes), path, pixelHeight, error);
}

bool FontAtlas::LoadFromMemory(std::vector<unsigned char> bytes, std::string_view name,
                               float pixelHeight, std::string& error) {
  // Emptied first, so Loaded() is false after any failure below.
  pixels_.clear();
  auto baked = std::make_unique<Baked>();
  baked->file = std::move(bytes);
  // stb_truetype trusts the offsets a file gives; a file too short to hold
  // its own table directory is refused before it reads any.
  const int offset = baked->file.size() >= 12 ? stbtt_GetFontOffsetForIndex(baked->file.data(), 0) : -1;
  if (offset < 0 || !stbtt_InitFont(&baked->info, baked->file.data(), offset)) {
    error = fmt::format("{} is not a TrueType font", name);
    return false;
  }
  baked->scale = stbtt_ScaleForPixelHeight(&baked->info, pixelHeight);

  for (int size : kAtlasSizes) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
    stbtt_pack_context pack;
    // Two texels of padding separate the glyphs, so filtered sampling at an edge does not pick up
    // a neighbour.
    if (!stbtt_PackBegin(&pack, pixels.data(), size, size, 0, 2, nullptr)) continue;
    stbtt_PackSetOversampling(&pack, 1, 1);
    const int packed = stbtt_PackFontRange(&pack, baked->file.data(), offset, pixelHeight,
                                           static_cast<int>(kFirstChar), kCharCount, baked->chars);
    stbtt_PackEnd(&pack);
    // A failed pack leaves glyphs out of the atlas: try a larger one.
    if (!packed) continue;
    pixels_ = std::move(pixels);
    width_ = height_ = size;
    break;
  }
  // Pixels are stored only after a complete pack, so empty here means that no size worked.
  if (pixels_.empty()) {
    error = fmt::format("the glyphs of {} at {} pixels do not fit in a {}x{} atlas", name,
                        pixelHeight, kAtlasSizes[std::size(kAtlasSizes) - 1],
                        kAtlasSizes[std::size(kAtlasSizes) - 1]);
    return false;
  }

  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&baked->info, &ascent, &descent, &gap);
  pixelHeight_ = pixelHeight;
  ascent_ = static_cast<float>(ascent) * baked->scale;
  descent_ = static_cast<float>(descent) * baked->scale;
  lineGap_ = static_cast<float>(gap) * baked->scale;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Takes the top of 'H' in font units, scaled to pixels, or 70% of the ascent when the font gives
  // no box for it.
  capHeight_ = stbtt_GetCodepointBox(&baked->info, 'H', &x0, &y0, &x1, &y1)
                   ? static_cast<float>(y1) * baked->scale
                   : ascent_ * 0.7f;
  baked_ = std::move(baked);
  return true;
}

// Maps a codepoint to its slot in chars: 'A' is 65 - 32 = 33 and U+00E9 is 233 - 32 = 201.
// Anything outside the baked range gets the slot of '?', 63 - 32 = 31, so the result is a valid
// index for every input.
int FontAtlas::IndexOf(uint32_t codepoint) const {
  if (codepoint >= kFirstChar && codepoint < kFirstChar + kCharCount) {
    const int i = static_cast<int>(codepoint - kFirstChar);
    // Control codes 127..159 have no glyph of their own.
    if (codepoint < 127 || codepoint >= 160) return i;
  }
  return '?' - static_cast<int>(kFirstChar);
}

float FontAtlas::Advance(uint32_t codepoint, uint32_t next) const {
  if (!baked_) return 0.0f;
  float advance = baked_->chars[IndexOf(codepoint)].xadvance;
  if (next) {
    // Kerning comes in font units while xadvance is already in pixels, so only the kerning is
    // scaled: -100 units at a scale of 0.01 moves the pen back by 1 pixel.
    const int kern = stbtt_GetCodepointKernAdvance(&baked_->info, static_cast<int>(codepoint),
                                                   static_cast<int>(next));
    advance += static_cast<float>(kern) * baked_->scale;
  }
  return advance;
}

bool FontAtlas::Glyph(uint32_t codepoint, GlyphBox& out) const {
  if (!baked_) return false;
  const stbtt_packedchar& c = baked_->chars[IndexOf(codepoint)];
  if (c.x1 <= c.x0 || c.y1 <= c.y0) return false;
  const auto w = static_cast<float>(width_);
  const auto h = static_cast<float>(height_);
  // stb_truetype measures y downwards from the baseline.
  out.x0 = c.xoff;
  out.x1 = c.xoff2;
  // Flipping the sign also swaps the edges: yoff = -12 and yoff2 = 3 become y1 = 12 and y0 = -3, a
  // glyph reaching 3 pixels below the baseline.
  out.y0 = -c.yoff2;
  out.y1 = -c.yoff;
  out.s0 = static_cast<float>(c.x0) / w;
  out.s1 = static_cast<float>(c.x1) / w;
  out.t0 = static_cast<float>(c.y1) / h;  // the glyph's bottom row
  out.t1 = static_cast<float>(c.y0) / h;
  return true;
}

uint32_t NextCodepoint(std::string_view text, size_t& at) {
  if (at >= text.size()) return 0;
  const auto first = static_cast<unsigned char>(text[at++]);
  if (first < 0x80) return first;
  int extra = 0;
  uint32_t cp = 0;
  // The lead byte's high bits give the number of continuation bytes, and each of those adds 6
  // bits: C3 A9 starts with 3, then (3 << 6) | 0x29 = 0xE9.
  if ((first & 0xE0) == 0xC0) {
    extra = 1;
    cp = first & 0x1F;
  } else if ((first & 0xF0) == 0xE0) {
    extra = 2;
    cp = first & 0x0F;
  } else if ((first & 0xF8) == 0xF0) {
    extra = 3;
    cp = first & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int i = 0; i < extra; ++i) {
    // The offending byte is not consumed, so the next call starts on it and a character after a
    // truncated sequence is still read.
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  return cp;
}

}  // namespace sky
