// Multicast events: listeners wired in scene data first, then the ones
// added at run time, each in the order added.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/ref.h"

namespace sky {

class Component;
class SceneObject;
struct MethodDesc;

// A value passed to a method called from scene data: an authored argument
// or the event's own argument.
using CallArg = std::variant<std::monostate, int, float, bool, std::string,
                             Ref<SceneObject>, Ref<Component>>;

// One call authored in scene data: a method of a component (or of the
// object itself when `component` is empty) with at most one argument.
struct WiredCall {
  Ref<SceneObject> targetObject;
  Ref<Component> target;  // empty for object methods
  const MethodDesc* method = nullptr;
  std::string objectMethod;  // "SetActive" when target is empty
  CallArg arg;
  bool hasArg = false;
};

namespace detail {
// Runs wired calls in order; calls whose target is gone are skipped.
void InvokeWired(const std::vector<WiredCall>& calls, const CallArg& eventArg);

template <class A>
CallArg ToCallArg(const A& a) {
  if constexpr (std::is_same_v<A, int> || std::is_same_v<A, float> ||
                std::is_same_v<A, bool>) {
    return CallArg(a);
  } else if constexpr (std::is_pointer_v<A>) {
    return CallArg(Ref<Component>(static_cast<Component*>(a)));
  } else {
    return CallArg();
  }
}

using ListenerKey = std::array<unsigned char, 24>;

template <class C, class M>
ListenerKey MakeKey(const C* owner, M method) {
  static_assert(sizeof(M) + sizeof(void*) <= sizeof(ListenerKey));
  ListenerKey key{};
  std::memcpy(key.data(), &owner, sizeof(void*));
  std::memcpy(key.data() + sizeof(void*), &method, sizeof(M));
  return key;
}
}  // namespace detail

// Identifies a listener added with a plain function, for Remove.
using ListenerId = uint64_t;

template <class... A>
class Event {
  static_assert(sizeof...(A) <= 1, "events carry at most one argument");

 public:
  using Function = std::function<void(A...)>;

  // Adds a plain function; keep the id to remove it.
  ListenerId Add(Function fn) {
    Listener l;
    l.id = ++nextId_;
    l.fn = std::move(fn);
    listeners_.push_back(std::move(l));
    return nextId_;
  }

  // Adds a member function of a scene component or object. It is skipped
  // once the owner is destroyed and is removed again with the same pair.
  template <class C>
  void Add(C* owner, void (C::*method)(A...)) {
    Listener l;
    l.id = ++nextId_;
    l.key = detail::MakeKey(owner, method);
    l.keyed = true;
    l.owner.Assign(owner);
    l.hasOwner = true;
    // Called through the key, which holds the owner and the method: a
    // function object holding both would not fit in std::function's own
    // room and would ask the heap, in the middle of a round.
    l.member = [](const detail::ListenerKey& key, A... a) {
      C* self = nullptr;
      void (C::*call)(A...) = nullptr;
      std::memcpy(&self, key.data(), sizeof self);
      std::memcpy(&call, key.data() + sizeof(void*), sizeof call);
      (self->*call)(a...);
    };
    listeners_.push_back(std::move(l));
  }

  // Removes the most recently added matching listener, as a multicast
  // delegate does. Safe during a raise: the removed one is not called.
  template <class C>
  void Remove(C* owner, void (C::*method)(A...)) {
    auto key = detail::MakeKey(owner, method);
    for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it) {
      if (!it->removed && it->keyed && it->key == key) {
        MarkRemoved(*it);
        return;
      }
    }
  }
  void Remove(ListenerId id) {
    for (auto& l : listeners_) {
      if (!l.removed && l.id == id) {
        MarkRemoved(l);
        return;
      }
    }
  }
  void RemoveAllListeners() {
    // Mark first and compact once: compacting inside the loop would erase
    // under the iteration and skip listeners.
    for (auto& l : listeners_) {
      if (l.removed) continue;
      l.removed = true;
      ++removedCount_;
    }
    if (raising_ == 0) Compact();
  }

  void Raise(A... a) {
    if (!wired_.empty()) detail::InvokeWired(wired_, EventArg(a...));
    ++raising_;
    // Listeners added during this raise wait for the next one.
    const size_t count = listeners_.size();
    for (size_t i = 0; i < count; ++i) {
      if (listeners_[i].removed) continue;
      if (listeners_[i].hasOwner && !listeners_[i].owner.Resolve()) continue;
      // A deque keeps this element in place while listeners are added.
      const Listener& l = listeners_[i];
      if (l.member) {
        l.member(l.key, a...);
      } else {
        l.fn(a...);
      }
    }
    if (--raising_ == 0 && removedCount_ > 0) Compact();
  }

  // Number of run-time listeners still attached.
  int ListenerCount() const {
    return static_cast<int>(listeners_.size()) - removedCount_;
  }
  // Whether a raise would call anything: a wired call or a listener.
  bool HasListeners() const {
    return !wired_.empty() || (!listeners_.empty() && ListenerCount() > 0);
  }

  std::vector<WiredCall>& Wired() { return wired_; }
  const std::vector<WiredCall>& Wired() const { return wired_; }

  // Copying an event copies only its scene-wired calls: run-time listeners
  // belong to the live object they were added on.
  Event() = default;
  Event(const Event& other) : wired_(other.wired_) {}
  Event& operator=(const Event& other) {
    wired_ = other.wired_;
    return *this;
  }

 private:
  struct Listener {
    ListenerId id = 0;
    detail::ListenerKey key{};
    bool keyed = false;
    bool removed = false;
    bool hasOwner = false;
    RefBase owner;
    Function fn;
    // A member function's listener: called with the key, without `fn`.
    void (*member)(const detail::ListenerKey&, A...) = nullptr;
  };

  static CallArg EventArg() { return CallArg(); }
  template <class X>
  static CallArg EventArg(const X& x) {
    return detail::ToCallArg(x);
  }

  void MarkRemoved(Listener& l) {
    if (l.removed) return;
    l.removed = true;
    ++removedCount_;
    if (raising_ == 0) Compact();
  }
  void Compact() {
    std::erase_if(listeners_, [](const Listener& l) { return l.removed; });
    removedCount_ = 0;
  }

  std::vector<WiredCall> wired_;
  std::deque<Listener> listeners_;
  ListenerId nextId_ = 0;
  int raising_ = 0;
  int removedCount_ = 0;
};

}  // namespace sky
