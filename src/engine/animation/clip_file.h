// Reading clip files (content/animations/<name>.json), errors as values.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/content/content_library.h"
#include "platform/animation.h"

namespace sky {

struct ClipLoad {
  std::shared_ptr<const AnimationClip> clip;  // nullptr when there are errors
  std::vector<ContentError> errors;
};

// Reads and checks one clip file. The clip's "name" must be the file's
// own name (without .json), which is how states refer to it.
ClipLoad ReadClipFile(const std::string& path);

}  // namespace sky
