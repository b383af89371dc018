// Where a surface's background lives: blocks from the functions whoever
// binds the surface hands it (a picture's large pages), or, with none, the
// free store.
#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>

namespace lumivane {

// Allocate gives a block of at least `bytes` bytes aligned for any scalar,
// or null when it has none; Release takes one back with the size it was
// asked for.  Both empty: the free store.
struct BackgroundBlocks {
  void* (*Allocate)(std::size_t bytes) noexcept = nullptr;
  void (*Release)(void* block, std::size_t bytes) noexcept = nullptr;

  [[nodiscard]] bool Given() const noexcept { return Allocate != nullptr && Release != nullptr; }
  friend bool operator==(const BackgroundBlocks&, const BackgroundBlocks&) = default;
};

template <class T>
class BackgroundAllocator {
 public:
  using value_type = T;
  // A background moved or copied takes where its memory came from along.
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  BackgroundAllocator() noexcept = default;
  explicit BackgroundAllocator(BackgroundBlocks blocks) noexcept : blocks_(blocks) {}
  template <class U>
  explicit BackgroundAllocator(const BackgroundAllocator<U>& other) noexcept
      : blocks_(other.Blocks()) {}

  [[nodiscard]] T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (!blocks_.Given()) return static_cast<T*>(::operator new(bytes));
    void* block = blocks_.Allocate(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (blocks_.Given()) {
      blocks_.Release(p, n * sizeof(T));
    } else {
      ::operator delete(p);
    }
  }

  [[nodiscard]] BackgroundBlocks Blocks() const noexcept { return blocks_; }

  friend bool operator==(const BackgroundAllocator& a, const BackgroundAllocator& b) noexcept {
    return a.blocks_ == b.blocks_;
  }

 private:
  BackgroundBlocks blocks_;
};

}  // namespace lumivane
