// RIFF/WAVE decoding: the fmt and data chunks of 16-bit PCM files.
#include "engine/audio/wav_file.h"

#include <fmt/format.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace sky::wav {
namespace {

// Turns the bytes of a RIFF/WAVE file into a PcmClip of 16-bit samples. Read loads the file and
// hands its bytes to Decode, which walks the chunks in file order. ReadFormat and CheckFormat fill
// and vet a Format, and the data chunk then relies on it for its frame size, so fmt has to come
// first. The first data chunk ends the walk, and what follows it is not looked at.
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Built byte by byte, low byte first, so the host's byte order and the alignment of p don't
// matter: 0x34 0x12 gives 0x1234. The caller has to make sure the bytes exist.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct Format {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t blockAlign = 0;
  uint16_t bits = 0;
};

std::string FormatName(uint16_t tag) {
  if (tag == kFormatFloat) return "floating-point samples";
  return fmt::format("sample format {}", tag);
}

// Needs size readable bytes at p. The byte rate at offset 8 is skipped. An extensible header too
// short to hold the sub-format keeps its own tag, which CheckFormat then refuses.
bool ReadFormat(const uint8_t* p, uint32_t size, Format& f, std::string& error) {
  if (size < 16) {
    error = fmt::format("expected a fmt chunk of at least 16 bytes, got {}", size);
    return false;
  }
  f.tag = U16(p);
  f.channels = U16(p + 2);
  f.rate = U32(p + 4);
  f.blockAlign = U16(p + 12);
  f.bits = U16(p + 14);
  // The extensible header names the real format in its sub-format GUID,
  // whose first two bytes are the plain format tag.
  if (f.tag == kFormatExtensible && size >= 26) f.tag = U16(p + 24);
  return true;
}

// Once this passes, blockAlign is 2 or 4, so Decode can divide by it.
bool CheckFormat(const Format& f, std::string& error) {
  if (f.tag != kFormatPcm) {
    error = fmt::format("expected 16-bit PCM samples, got {}", FormatName(f.tag));
  } else if (f.bits != 16) {
    error = fmt::format("expected 16-bit PCM samples, got {}-bit", f.bits);
  } else if (f.channels != 1 && f.channels != 2) {
    error = fmt::format("expected 1 or 2 channels, got {}", f.channels);
  } else if (f.rate == 0 || f.rate > 384000) {
    error = fmt::format("expected a sample rate from 1 to 384000 Hz, got {}", f.rate);
  } else if (f.blockAlign != f.channels * 2) {
    error = fmt::format("expected {} bytes per frame, got {}", f.channels * 2, f.blockAlign);
  } else {
    return true;
  }
  return false;
}

}  // namespace

bool Decode(const std::vector<uint8_t>& bytes, PcmClip& out, std::string& error) {
  const uint8_t* data = bytes.data();
  const size_t size = bytes.size();
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    error = "expected a RIFF/WAVE file";
    return false;
  }
  Format format;
  bool haveFormat = false;
  size_t at = 12;
  while (at + 8 <= size) {
    const uint8_t* chunk = data + at;
    const uint32_t chunkSize = U32(chunk + 4);
    const size_t body = at + 8;
    // Compared by subtraction because body + chunkSize could wrap where size_t has 32 bits; the
    // loop condition keeps size - body from going below zero.
    if (chunkSize > size - body) {
      error = fmt::format("the \"{}\" chunk runs past the end of the file",
                          std::string(reinterpret_cast<const char*>(chunk), 4));
      return false;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (!ReadFormat(data + body, chunkSize, format, error) || !CheckFormat(format, error))
        return false;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) {
        error = "expected the fmt chunk before the data chunk";
        return false;
      }
      // A partial frame at the end is dropped: 10 bytes of stereo at 4 bytes per frame give 2
      // frames.
      const size_t frames = chunkSize / format.blockAlign;
      if (frames == 0) {
        error = "expected samples, got an empty data chunk";
        return false;
      }
      // The clip is first touched here, after the last check, so a failed decode leaves it as it
      // was.
      out.rate = static_cast<int>(format.rate);
      out.channels = format.channels;
      out.samples.resize(frames * format.channels);
      for (size_t i = 0; i < out.samples.size(); ++i)
        out.samples[i] = static_cast<int16_t>(U16(data + body + i * 2));
      return true;
    }
    // A 5-byte chunk moves on by 6. If the file ends without the pad byte, at lands one past size
    // and the loop stops.
    at = body + chunkSize + (chunkSize & 1u);  // chunks are padded to even sizes
  }
  error = haveFormat ? "expected a data chunk" : "expected a fmt chunk";
  return false;
}

bool Read(const std::string& path, PcmClip& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = fmt::format("{}: cannot open the file", path);
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (!Decode(bytes, out, error)) {
    error = fmt::format("{}: {}", path, error);
    return false;
  }
  return true;
}

}  // namespace sky::wav
