// The JSON library, included here and nowhere else: the content files'
// document type and the reading of a file into it.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "platform/content.h"

namespace sky {

// Ordered, so that the editor commands write keys back in the file's order.
using Json = nlohmann::ordered_json;

// Reads and parses a JSON file; false with an error naming the file (and
// the line and column for a syntax error).
bool ReadJsonFile(const std::string& path, Json& out, std::vector<ContentError>& errors);

}  // namespace sky
