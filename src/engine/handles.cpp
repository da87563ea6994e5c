// The handle table behind Ref<T>: slots with generations, reused through a
// free list so that handles stay small and lookups are one index.
#include <vector>

#include "platform/ref.h"

namespace sky {

namespace handles::detail {
const Slot* slots = nullptr;
uint32_t slotCount = 0;
}  // namespace handles::detail

namespace {

using handles::detail::Slot;

struct Table {
  Table() { Published(); }
  // Nothing resolves once the table is gone.
  ~Table() {
    handles::detail::slots = nullptr;
    handles::detail::slotCount = 0;
  }
  void Published() const {
    handles::detail::slots = slots.data();
    handles::detail::slotCount = static_cast<uint32_t>(slots.size());
  }
  std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 means "empty"
  uint32_t freeHead = 0;
  int live = 0;
};

Table& GetTable() {
  static Table table;
  return table;
}

}  // namespace

Handled::Handled() {
  Table& t = GetTable();
  uint32_t index = t.freeHead;
  if (index != 0) {
    t.freeHead = t.slots[index].nextFree;
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
    t.Published();
  }
  Slot& slot = t.slots[index];
  slot.object = this;
  index_ = index;
  generation_ = slot.generation;
  ++t.live;
}

Handled::~Handled() {
  Table& t = GetTable();
  Slot& slot = t.slots[index_];
  slot.object = nullptr;
  ++slot.generation;  // every Ref to this object now reads as empty
  slot.nextFree = t.freeHead;
  t.freeHead = index_;
  --t.live;
}

namespace handles {

int LiveCount() { return GetTable().live; }

}  // namespace handles
}  // namespace sky
