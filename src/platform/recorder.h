// What one of the engine's outward services sent (log lines, analytics
// reports, vibration requests), captured while a recorder lives: for tests
// and for tools that read what a run said.
#pragma once

#include <algorithm>
#include <vector>

namespace sky {

// The recorders of one service: `Self` is that service's recorder class,
// which names the accessor its callers read. Every live recorder receives
// each item in the order sent; a recorder may end at any time.
template <class Self, class Item>
class RecorderOf {
 public:
  RecorderOf() { Live().push_back(this); }
  ~RecorderOf() { Live().erase(std::remove(Live().begin(), Live().end(), this), Live().end()); }
  RecorderOf(const RecorderOf&) = delete;
  RecorderOf& operator=(const RecorderOf&) = delete;

  const std::vector<Item>& Items() const { return items_; }
  void Clear() { items_.clear(); }

  // Called by the service for every item it sends.
  static void Deliver(const Item& item) {
    for (RecorderOf* r : Live()) r->items_.push_back(item);
  }

 private:
  static std::vector<RecorderOf*>& Live() {
    static std::vector<RecorderOf*> live;
    return live;
  }
  std::vector<Item> items_;
};

}  // namespace sky
