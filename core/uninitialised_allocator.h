// An allocator whose containers leave new elements of trivial types unwritten.
//
// `std::vector<T, UninitialisedAllocator<T>>::resize(n)` then only reserves the room, so a large
// array that is about to be filled (from several threads, or by a read) is not first zeroed by
// one thread. For types with a constructor nothing changes: default construction still runs it.
// Any thread, like std::allocator.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace korvelin {

template <typename T>
class UninitialisedAllocator : public std::allocator<T> {
 public:
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };

  UninitialisedAllocator() noexcept = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

  // Default-initialises: no value is written for a trivial type.
  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    std::construct_at(p, std::forward<Args>(args)...);
  }
};

}  // namespace korvelin
