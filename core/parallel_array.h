// A fixed-size array whose elements are first constructed on worker threads.
//
// Fresh memory costs most when it is first touched (the kernel clears every page), and a
// std::vector of a million records touches all of it on one thread when it is sized. Here the
// default construction runs in slices on worker threads (core/parallel_slices.h), so that cost
// is shared too; the elements are then filled in as usual, from any thread, each element by one.
// Only the size can shrink afterwards. Move-only; as thread-safe as a plain array.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "core/huge_pages.h"
#include "core/parallel_slices.h"

namespace korvelin {

template <typename T>
class ParallelArray {
  // Construction that fails halfway must leave nothing to destroy.
  static_assert(std::is_nothrow_default_constructible_v<T> || std::is_trivially_destructible_v<T>);

 public:
  ParallelArray() = default;
  // `size` default-constructed elements; with `concurrent`, constructed on worker threads.
  ParallelArray(std::size_t size, bool concurrent)
      : data_(size == 0 ? nullptr : std::allocator<T>().allocate(size)),
        size_(size),
        capacity_(size) {
    AdviseHugePages(data_, size * sizeof(T));
    try {
      ParallelSlices(size, concurrent, [this](std::size_t begin, std::size_t end) {
        // Value-initialised, as a vector's elements are: zero for a type without a constructor.
        std::uninitialized_value_construct(data_ + begin, data_ + end);
      });
    } catch (...) {
      std::allocator<T>().deallocate(data_, capacity_);
      throw;
    }
  }
  ~ParallelArray() { Release(); }
  ParallelArray(ParallelArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  ParallelArray& operator=(ParallelArray&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  ParallelArray(const ParallelArray&) = delete;
  ParallelArray& operator=(const ParallelArray&) = delete;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  const T& front() const { return data_[0]; }
  const T& back() const { return data_[size_ - 1]; }
  operator std::span<const T>() const { return {data_, size_}; }  // NOLINT: a view, like vector's

  // Destroys the elements from `size` on.
  void Truncate(std::size_t size) {
    if (size >= size_) return;
    std::destroy(data_ + size, data_ + size_);
    size_ = size;
  }

 private:
  void Release() noexcept {
    if (data_ == nullptr) return;
    std::destroy(data_, data_ + size_);
    std::allocator<T>().deallocate(data_, capacity_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace korvelin
