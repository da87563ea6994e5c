// Checked output files: whole files written at once, and line files that
// rotate at a size.
#include "platform/files.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace sky::files {
namespace {

std::string Reason(const std::string& path) {
  return fmt::format("{}: {}", path, errno ? std::strerror(errno) : "the write failed");
}

}  // namespace

bool WriteWhole(const std::string& path, std::string_view bytes, std::string& error) {
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = Reason(path);
    return false;
  }
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fflush(f) == 0 && ok;
  if (!ok) error = Reason(path);
  // The close writes what the flush could not and reports the disk's
  // refusal on some file systems: it counts as much as the writes.
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    error = Reason(path);
  }
  // A partial file would pass for a whole one; a device or a pipe is not
  // ours to remove.
  std::error_code ec;
  if (!ok && std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
  return ok;
}

LineFile::~LineFile() { Close(); }

void LineFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  path_.clear();
}

bool LineFile::Open(const std::string& path, std::uintmax_t rotateBytes) {
  Close();
  limit_ = rotateBytes;
  if (path.empty()) return true;
  path_ = path;
  std::string error;
  return Reopen(error);
}

bool LineFile::Reopen(std::string& error) {
  if (file_) std::fclose(file_);
  errno = 0;
  file_ = std::fopen(path_.c_str(), "a+");
  if (!file_) {
    error = Reason(path_);
    return false;
  }
  // Unbuffered: a refused write is refused now, and nothing of it lingers
  // in a buffer to surface in the middle of a later line.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  std::fseek(file_, 0, SEEK_END);
  const long end = std::ftell(file_);
  size_ = end > 0 ? static_cast<std::uintmax_t>(end) : 0;
  endChecked_ = false;
  return true;
}

bool LineFile::Append(std::string_view line, std::string& error) {
  if (path_.empty()) return true;
  if (!file_ && !Reopen(error)) return false;
  if (size_ > 0 && size_ + line.size() + 1 > limit_) {
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    std::filesystem::rename(path_, path_ + ".1", ec);
    if (ec) {
      error = fmt::format("{}: cannot rotate it to {}.1: {}", path_, path_, ec.message());
      Reopen(error);
      return false;
    }
    if (!Reopen(error)) return false;
  }
  if (!endChecked_ && size_ > 0) {
    // Reading in "a+" mode starts anywhere; writing always goes to the end.
    std::fseek(file_, -1, SEEK_END);
    if (std::fgetc(file_) != '\n') {
      std::fseek(file_, 0, SEEK_END);
      if (std::fputc('\n', file_) == EOF) {
        error = Reason(path_);
        std::clearerr(file_);
        return false;
      }
      ++size_;
    }
    std::fseek(file_, 0, SEEK_END);
  }
  endChecked_ = true;
  errno = 0;
  std::string whole;
  whole.reserve(line.size() + 1);
  whole.append(line).push_back('\n');
  const bool ok = std::fwrite(whole.data(), 1, whole.size(), file_) == whole.size() && std::fflush(file_) == 0;
  if (!ok) {
    error = Reason(path_);
    std::clearerr(file_);
    // Part of the line may have reached the disk: look again before the next.
    endChecked_ = false;
    const long end = (std::fseek(file_, 0, SEEK_END), std::ftell(file_));
    size_ = end > 0 ? static_cast<std::uintmax_t>(end) : 0;
    return false;
  }
  size_ += line.size() + 1;
  return true;
}

}  // namespace sky::files
