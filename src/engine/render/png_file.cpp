// Pictures as PNG files: written with stb_image_write, read with stb_image.
#include <stb_image.h>
#include <stb_image_write.h>

#include <fmt/format.h>

#include <string>

#include "platform/files.h"
#include "platform/window.h"

namespace sky {

// Turns a Picture's RGBA bytes into a PNG file and back. SavePng checks the picture, encodes it
// into a string and hands that to files::WriteWhole; LoadPng lets stb_image decode the file and
// copies the pixels out. Both return false with a message in error when a step fails.
bool SavePng(const std::string& path, const Picture& picture, std::string& error) {
  const size_t expected = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4;
  // A 2 by 3 picture must hold exactly 24 bytes, for the encoder is given no length to check. The
  // sign tests matter too: -1 by -1 would wrap round to an expected size of 4.
  if (picture.width <= 0 || picture.height <= 0 || picture.rgba.size() != expected) {
    error = fmt::format("cannot write {}: the picture is empty or malformed", path);
    return false;
  }
  // Encoded in memory and written through the checked writer: the
  // library's own file writer ignores a disk that refuses the bytes.
  std::string png;
  const auto append = [](void* out, void* data, int size) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, picture.width, picture.height, 4, picture.rgba.data(),
                              picture.width * 4)) {
    error = fmt::format("cannot write {}: the PNG encoder failed", path);
    return false;
  }
  std::string reason;
  if (!files::WriteWhole(path, png, reason)) {
    error = fmt::format("cannot write {}", reason);
    return false;
  }
  return true;
}

bool LoadPng(const std::string& path, Picture& picture, std::string& error) {
  int width = 0, height = 0, channels = 0;
  // Asking for 4 channels makes stb_image expand grey and RGB files to RGBA, so the copy below can
  // count 4 bytes a pixel.
  stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    error = fmt::format("cannot read the picture {}: {}", path, reason ? reason : "unknown failure");
    return false;
  }
  picture.width = width;
  picture.height = height;
  picture.rgba.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace sky
