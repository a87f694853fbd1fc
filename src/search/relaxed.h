// Relaxed atomic access to plain fields that search threads share without a lock (the table entries,
// the history): each access is whole, nothing is ordered, and the fields stay plain so that the
// table can still be cleared with memset while no search runs.
#pragma once

#include <atomic>

// A whole read of a field that another thread may be writing.
template <class T>
T load_relaxed(const T& field) {
  static_assert(std::atomic_ref<T>::is_always_lock_free && std::atomic_ref<T>::required_alignment <= alignof(T));
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}

// A whole write of a field that another thread may be reading or writing.
template <class T>
void store_relaxed(T& field, T value) {
  static_assert(std::atomic_ref<T>::is_always_lock_free && std::atomic_ref<T>::required_alignment <= alignof(T));
  std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

// A flag or counter that threads share without a lock. Every access is whole and relaxed: the data a
// flag announces is published under the locks, so no access needs to order anything, and a poll
// reads memory afresh on every pass.
template <class T>
class RelaxedAtomic {
 public:
  static_assert(std::atomic<T>::is_always_lock_free);

  constexpr RelaxedAtomic(T initial = T{}) noexcept : value(initial) {}
  RelaxedAtomic(const RelaxedAtomic&) = delete;
  RelaxedAtomic& operator=(const RelaxedAtomic&) = delete;

  T load() const { return value.load(std::memory_order_relaxed); }
  void store(T v) { value.store(v, std::memory_order_relaxed); }
  operator T() const { return load(); }
  RelaxedAtomic& operator=(T v) {
    store(v);
    return *this;
  }

 private:
  std::atomic<T> value;
};
