// Reading RIFF/WAVE files of 16-bit PCM, mono or stereo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/pcm_clip.h"

namespace sky::wav {

// Decodes a whole file's bytes. On failure `error` says what was expected
// and what the file holds ("expected 16-bit samples, got 8-bit").
bool Decode(const std::vector<uint8_t>& bytes, PcmClip& out, std::string& error);

// Reads and decodes a file; errors start with the path.
bool Read(const std::string& path, PcmClip& out, std::string& error);

}  // namespace sky::wav
