// Generation-checked handles: a Ref to something destroyed reads as empty.
#pragma once

#include <cstdint>
#include <type_traits>

namespace sky {

// Base of everything a Ref can point at (scene objects and components).
// Registers itself in the handle table on construction and retires its
// slot on destruction, which bumps the slot's generation.
class Handled {
 public:
  Handled();
  virtual ~Handled();
  Handled(const Handled&) = delete;
  Handled& operator=(const Handled&) = delete;

  uint32_t HandleIndex() const { return index_; }
  uint32_t HandleGeneration() const { return generation_; }

 private:
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

namespace handles {
namespace detail {
struct Slot {
  Handled* object = nullptr;
  uint32_t generation = 1;
  uint32_t nextFree = 0;
};
// The table's slots as they are now (the table moves them when it grows):
// read inline, as refs are followed many times a frame.
extern const Slot* slots;
extern uint32_t slotCount;
}  // namespace detail

// Looks a handle up; nullptr when its slot was retired or reused.
inline Handled* Resolve(uint32_t index, uint32_t generation) {
  if (index == 0 || index >= detail::slotCount) return nullptr;
  const detail::Slot& slot = detail::slots[index];
  return slot.generation == generation ? slot.object : nullptr;
}
// Number of live handles (for leak checks in tests).
int LiveCount();
}  // namespace handles

// Untyped part of a Ref, shared by every Ref<T> so that loaders and the
// clone remapper can treat any reference field alike.
struct RefBase {
  uint32_t index = 0;
  uint32_t generation = 0;

  Handled* Resolve() const { return index ? handles::Resolve(index, generation) : nullptr; }
  void Assign(const Handled* h) {
    index = h ? h->HandleIndex() : 0;
    generation = h ? h->HandleGeneration() : 0;
  }
  void Reset() { index = generation = 0; }
};

template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { Assign(p); }  // NOLINT: implicit by design, like a pointer
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) {
    index = other.index;
    generation = other.generation;
  }

  // The object, or nullptr when it is gone. Do not keep the pointer
  // beyond the current frame: take it from the Ref again next time.
  T* Get() const { return static_cast<T*>(Resolve()); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }

  friend bool operator==(const Ref& a, const Ref& b) {
    return a.Get() == b.Get();
  }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
};

}  // namespace sky
