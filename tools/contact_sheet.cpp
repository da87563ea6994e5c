// skyhoop_sheet: lays screenshots out on one contact sheet with a caption
// under each, so the whole game can be looked at in one picture.
//
// usage: skyhoop_sheet OUT.png FONT.ttf COLUMNS CELL_WIDTH (IMAGE CAPTION)...
//
// Each picture is scaled (box-filtered) to CELL_WIDTH pixels across, keeping
// its shape; rows are as tall as their tallest picture. A picture that
// cannot be read is named on stderr and drawn as an empty, red-framed cell,
// so one missing moment does not hide the others; the exit code is then 1.
// An IMAGE of "-" leaves its cell empty (to start a group on a new row).
// The stb implementations come from the engine's one home of them
// (src/engine/render/stb_impl.cpp), compiled into this program too.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Loads pictures into cells, derives the size of a grid from them and paints them into one RGB
// buffer that is written out as a PNG. The cells must be scaled before the sheet is allocated,
// because the row heights come from the scaled pictures. Cells and sheet share one layout, in
// which pixel (x, y) starts at byte (y * width + x) * 3. Blit and Frame do no clipping and rely on
// main to place cells inside the sheet, while Caption cuts off text that leaves its band at the
// sides.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;  // 3 bytes a pixel, rows from the top
};

constexpr int kGap = 12;
// Holds the caption line: 6 pixels of space above and text 20 pixels high, 26 of the 30.
constexpr int kCaption = 30;
constexpr unsigned char kBackground[3] = {24, 26, 34};

bool Load(const std::string& path, Image& out) {
  int w = 0, h = 0, n = 0;
  // The final 3 asks for RGB whatever the file holds; `n` receives the file's own channel count
  // and is not used. On failure `out` is left as it was.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
  if (!data) return false;
  out.width = w;
  out.height = h;
  out.rgb.assign(data, data + static_cast<size_t>(w) * h * 3);
  stbi_image_free(data);
  return true;
}

// Box-filtered down (or nearest up) to `width` across.
Image ScaleToWidth(const Image& in, int width) {
  Image out;
  out.width = width;
  // Keeps the shape: 1920x1080 at width 320 gives 1080 * 320 / 1920 = 180. The outer max keeps a
  // very flat picture at least one row high.
  out.height = std::max(1, in.height * width / std::max(1, in.width));
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  const double sx = static_cast<double>(in.width) / out.width;
  const double sy = static_cast<double>(in.height) / out.height;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      // The source columns x0 up to, but not including, x1 are averaged into one output pixel.
      // From 1920 to 320, sx is 6 and x = 1 covers 6 to 11. When enlarging from 100 to 200, sx is
      // 0.5 and x = 3 would cover 1 to 1, so the max widens it to the single column 1.
      const int x0 = static_cast<int>(x * sx), x1 = std::max(x0 + 1, static_cast<int>((x + 1) * sx));
      const int y0 = static_cast<int>(y * sy), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * sy));
      long sum[3] = {0, 0, 0};
      int count = 0;
      for (int yy = y0; yy < std::min(y1, in.height); ++yy)
        for (int xx = x0; xx < std::min(x1, in.width); ++xx) {
          const unsigned char* p = &in.rgb[(static_cast<size_t>(yy) * in.width + xx) * 3];
          for (int c = 0; c < 3; ++c) sum[c] += p[c];
          ++count;
        }
      unsigned char* q = &out.rgb[(static_cast<size_t>(y) * out.width + x) * 3];
      for (int c = 0; c < 3; ++c) q[c] = static_cast<unsigned char>(sum[c] / std::max(1, count));
    }
  return out;
}

// Copies whole rows, so the cell must fit inside the sheet. A cell of height 0 copies nothing, and
// its empty pixel buffer is never indexed.
void Blit(Image& sheet, const Image& cell, int left, int top) {
  for (int y = 0; y < cell.height; ++y)
    std::copy_n(&cell.rgb[static_cast<size_t>(y) * cell.width * 3], cell.width * 3,
                &sheet.rgb[(static_cast<size_t>(top + y) * sheet.width + left) * 3]);
}

void Frame(Image& sheet, int left, int top, int w, int h) {
  for (int y = top; y < top + h; ++y)
    for (int x = left; x < left + w; ++x) {
      // Skips the inside and leaves a border 3 pixels thick: with top 0 and h 10, rows 0 to 2 and
      // 7 to 9 are painted in full.
      if (y > top + 2 && y < top + h - 3 && x > left + 2 && x < left + w - 3) continue;
      unsigned char* q = &sheet.rgb[(static_cast<size_t>(y) * sheet.width + x) * 3];
      q[0] = 220;
      q[1] = 40;
      q[2] = 40;
    }
}

// Caption text centred in a band of `width` starting at (left, top).
void Caption(Image& sheet, const stbtt_fontinfo& font, const std::string& text, int left, int top,
             int width) {
  const float scale = stbtt_ScaleForPixelHeight(&font, 20.0f);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
  float textWidth = 0.0f;
  // A first pass adds up the advances, since the width must be known before the text can be
  // centred. Each byte is taken as one code point, and the cast keeps bytes from 128 up from
  // turning negative.
  for (char ch : text) {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&font, static_cast<unsigned char>(ch), &advance, &bearing);
    textWidth += advance * scale;
  }
  // Text 200 wide in a band of 320 starts 60 in. Text wider than the band starts at its left edge
  // and loses its end.
  float pen = left + std::max(0.0f, (width - textWidth) * 0.5f);
  const int baseline = top + 6 + static_cast<int>(ascent * scale);
  for (char ch : text) {
    const int code = static_cast<unsigned char>(ch);
    int w = 0, h = 0, xoff = 0, yoff = 0;
    // The offsets run from the pen and the baseline to the bitmap's top left corner, so yoff is
    // negative for the part above the baseline. A space has no bitmap: w and h are 0 and the loops
    // do nothing.
    unsigned char* glyph = stbtt_GetCodepointBitmap(&font, scale, scale, code, &w, &h, &xoff, &yoff);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int px = static_cast<int>(pen) + xoff + x, py = baseline + yoff + y;
        // Keeps a long caption out of the next cell, and the writes inside the sheet's buffer.
        if (px < left || px >= left + width || py < 0 || py >= sheet.height) continue;
        unsigned char* q = &sheet.rgb[(static_cast<size_t>(py) * sheet.width + px) * 3];
        const int a = glyph[y * w + x];
        // Blends towards light grey by the glyph's coverage: 0 keeps the pixel, 255 gives 235, and
        // 128 over a value of 24 gives 129.
        for (int c = 0; c < 3; ++c) q[c] = static_cast<unsigned char>((q[c] * (255 - a) + 235 * a) / 255);
      }
    stbtt_FreeBitmap(glyph, nullptr);
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&font, code, &advance, &bearing);
    pen += advance * scale;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Five entries are fixed, the program name included, and the rest must come in pairs: 7 is one
  // picture, 9 is two.
  if (argc < 7 || (argc - 5) % 2 != 0) {
    std::fprintf(stderr, "usage: skyhoop_sheet OUT.png FONT.ttf COLUMNS CELL_WIDTH (IMAGE CAPTION)...\n");
    return 2;
  }
  const std::string out = argv[1];
  // atoi gives 0 for text that is not a number, which the range check below turns down.
  const int columns = std::atoi(argv[3]);
  const int cellWidth = std::atoi(argv[4]);
  if (columns < 1 || cellWidth < 16) {
    std::fprintf(stderr, "skyhoop_sheet: COLUMNS must be 1 or more and CELL_WIDTH 16 or more\n");
    return 2;
  }
  std::ifstream fontFile(argv[2], std::ios::binary);
  // The extra parentheses stop this from being read as a function declaration. `font` keeps
  // pointing into these bytes, so they must live until the last caption is drawn. A font file that
  // cannot be opened leaves them empty.
  const std::vector<unsigned char> fontData((std::istreambuf_iterator<char>(fontFile)),
                                            std::istreambuf_iterator<char>());
  stbtt_fontinfo font;
  if (fontData.empty() || !stbtt_InitFont(&font, fontData.data(), 0)) {
    std::fprintf(stderr, "skyhoop_sheet: %s: not a TrueType font\n", argv[2]);
    return 1;
  }

  struct Cell {
    Image image;
    std::string caption;
    bool missing = false;
  };
  std::vector<Cell> cells;
  bool allRead = true;
  for (int i = 5; i + 1 < argc; i += 2) {
    Cell cell;
    cell.caption = argv[i + 1];
    Image full;
    if (std::string(argv[i]) == "-") {
      // The height stays 0, so this cell adds nothing to its row's height; its caption is still
      // drawn.
      cell.image.width = cellWidth;
    } else if (Load(argv[i], full)) {
      cell.image = ScaleToWidth(full, cellWidth);
    } else {
      std::fprintf(stderr, "skyhoop_sheet: %s: not a readable PNG\n", argv[i]);
      cell.missing = true;
      allRead = false;
      cell.image.width = cellWidth;
      cell.image.height = cellWidth;
      // The buffer must match the width and height set above, since Blit copies it like any
      // picture.
      cell.image.rgb.assign(static_cast<size_t>(cellWidth) * cellWidth * 3, 40);
    }
    cells.push_back(std::move(cell));
  }

  // Rounds up, so a partly filled last row counts: 7 cells in 3 columns give (7 + 2) / 3 = 3.
  const int rows = (static_cast<int>(cells.size()) + columns - 1) / columns;
  std::vector<int> rowHeight(rows, 0);
  for (size_t i = 0; i < cells.size(); ++i)
    rowHeight[i / columns] = std::max(rowHeight[i / columns], cells[i].image.height);
  Image sheet;
  // One gap before the first column and one after each: 4 columns of 320 give 12 + 4 * 332 = 1340.
  sheet.width = kGap + columns * (cellWidth + kGap);
  sheet.height = kGap;
  for (int h : rowHeight) sheet.height += h + kCaption + kGap;
  sheet.rgb.resize(static_cast<size_t>(sheet.width) * sheet.height * 3);
  for (size_t i = 0; i < sheet.rgb.size(); ++i) sheet.rgb[i] = kBackground[i % 3];

  int top = kGap;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const size_t i = static_cast<size_t>(r) * columns + c;
      if (i >= cells.size()) break;
      const int left = kGap + c * (cellWidth + kGap);
      Blit(sheet, cells[i].image, left, top);
      if (cells[i].missing) Frame(sheet, left, top, cells[i].image.width, cells[i].image.height);
      // Placed below the row's tallest picture and not below this one, so captions in a row line
      // up.
      Caption(sheet, font, cells[i].caption, left, top + rowHeight[r], cellWidth);
    }
    top += rowHeight[r] + kCaption + kGap;
  }
  // The last argument is the length of a row in bytes; rows follow each other without padding.
  if (!stbi_write_png(out.c_str(), sheet.width, sheet.height, 3, sheet.rgb.data(), sheet.width * 3)) {
    std::fprintf(stderr, "skyhoop_sheet: %s: could not be written\n", out.c_str());
    return 1;
  }
  // Cells given as "-" have height 0 and are left out of the count; red-framed ones have a height
  // and are included.
  const auto pictures = std::count_if(cells.begin(), cells.end(), [](const Cell& c) { return c.image.height > 0; });
  std::printf("skyhoop_sheet: %td pictures on %s (%dx%d)\n", pictures, out.c_str(), sheet.width,
              sheet.height);
  return allRead ? 0 : 1;
}
