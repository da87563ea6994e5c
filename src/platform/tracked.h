// Fields whose writes are counted: they read like the plain value, and
// every assignment adds one to a counter shared by all such fields.
//
// The physics keeps a copy of what it built each collider from (its
// shape, centre, size and trigger flag, its object's layer) and used to
// compare every collider's fields with that copy before every step and
// every cast, since game code and tests may write them at any time. With
// the fields counted it compares one number instead, and looks at the
// colliders only after something was written.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

namespace sky {

namespace tracked_detail {
inline uint64_t writes = 0;
}  // namespace tracked_detail

// Assignments to every Tracked field since the program started.
inline uint64_t TrackedWrites() { return tracked_detail::writes; }

// A plain value (a number, a flag, an enum) that counts its writes.
template <class T>
class Tracked {
 public:
  using Value = T;

  Tracked() = default;
  Tracked(const T& value) : value_(value) {}  // NOLINT: reads and writes like a T
  Tracked(const Tracked&) = default;
  Tracked& operator=(const T& value) {
    value_ = value;
    ++tracked_detail::writes;
    return *this;
  }
  Tracked& operator=(const Tracked& other) { return *this = other.value_; }

  operator const T&() const { return value_; }  // NOLINT
  const T& Get() const { return value_; }
  // The value for a writer that goes through its address (the content
  // loader, the cloner): counted as a write.
  T* WritableValue() {
    ++tracked_detail::writes;
    return &value_;
  }

 private:
  T value_{};
};

// A vector that counts its writes: a T in every expression that reads it.
// Only whole assignments and the compound operators change it; its
// components are read through the value (`glm::vec3(size).x`), so that no
// write to one of them can slip past the count.
template <class T>
  requires std::is_class_v<T>
class Tracked<T> : public T {
 public:
  using Value = T;

  Tracked() = default;
  Tracked(const T& value) : T(value) {}  // NOLINT: reads and writes like a T
  Tracked(const Tracked&) = default;
  Tracked& operator=(const T& value) {
    T::operator=(value);
    ++tracked_detail::writes;
    return *this;
  }
  Tracked& operator=(const Tracked& other) { return *this = other.Get(); }
  template <class U>
  Tracked& operator+=(const U& u) {
    T::operator+=(u);
    ++tracked_detail::writes;
    return *this;
  }
  template <class U>
  Tracked& operator-=(const U& u) {
    T::operator-=(u);
    ++tracked_detail::writes;
    return *this;
  }
  template <class U>
  Tracked& operator*=(const U& u) {
    T::operator*=(u);
    ++tracked_detail::writes;
    return *this;
  }
  template <class U>
  Tracked& operator/=(const U& u) {
    T::operator/=(u);
    ++tracked_detail::writes;
    return *this;
  }
  template <class I>
  auto operator[](I i) const {
    return Get()[i];
  }

  const T& Get() const { return *this; }
  T* WritableValue() {
    ++tracked_detail::writes;
    return this;
  }

 private:
  // Each component and its colour and texture names.
  using T::x;
  using T::y;
  using T::z;
  using T::r;
  using T::g;
  using T::b;
  using T::s;
  using T::t;
  using T::p;
};

template <class V>
struct IsTracked : std::false_type {};
template <class T>
struct IsTracked<Tracked<T>> : std::true_type {};

}  // namespace sky
