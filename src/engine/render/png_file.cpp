// Pictures written as PNG files with stb_image_write.
#include <stb_image_write.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

#include "platform/window.h"

namespace sky {

bool SavePng(const std::string& path, const Picture& picture, std::string& error) {
  const size_t expected = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4;
  if (picture.width <= 0 || picture.height <= 0 || picture.rgba.size() != expected) {
    error = fmt::format("cannot write {}: the picture is empty or malformed", path);
    return false;
  }
  errno = 0;
  if (!stbi_write_png(path.c_str(), picture.width, picture.height, 4, picture.rgba.data(),
                      picture.width * 4)) {
    error = fmt::format("cannot write {}: {}", path, errno ? std::strerror(errno) : "the PNG encoder failed");
    return false;
  }
  return true;
}

}  // namespace sky
