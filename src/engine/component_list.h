// Lists of enabled components that an engine system keeps.
#pragma once

#include <algorithm>
#include <vector>

namespace sky {

// Adds a component unless it is already listed (enabling twice is harmless).
template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

}  // namespace sky
