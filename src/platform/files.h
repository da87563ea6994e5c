// Output files that are known to have reached the disk: every write, the
// flush and the close are checked, so a full disk is an error, never an
// empty file reported as written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace sky::files {

// Writes `bytes` as the whole file. False, with a line's worth of reason
// naming the file, when any part failed; a partial file is removed.
bool WriteWhole(const std::string& path, std::string_view bytes, std::string& error);

// A file of lines that grows with the run (the log, the analytics reports)
// and is kept within a size: past it, the file becomes PATH.1 (replacing
// the one before) and a new file begins.
constexpr std::uintmax_t kRotateBytes = 8u << 20;

class LineFile {
 public:
  LineFile() = default;
  ~LineFile();
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  // Starts appending to `path`; "" closes. False when it cannot be opened.
  bool Open(const std::string& path, std::uintmax_t rotateBytes = kRotateBytes);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }
  // Appends `line` and a newline, and flushes. A torn last line, left by
  // a run that died mid-write, is ended first so every later line parses.
  // False, with the reason, when the write or its flush failed.
  bool Append(std::string_view line, std::string& error);

 private:
  bool Reopen(std::string& error);

  std::string path_;
  std::uintmax_t limit_ = kRotateBytes;
  std::uintmax_t size_ = 0;
  std::FILE* file_ = nullptr;
  bool endChecked_ = false;  // whether the file is known to end with a newline
};

}  // namespace sky::files
