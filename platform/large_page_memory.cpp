#include "platform/large_page_memory.h"

#include <sys/mman.h>

#include <new>

namespace lumivane::platform {

namespace {

[[nodiscard]] std::size_t WholeLargePages(std::size_t bytes) noexcept {
  return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

class LargePageResource final : public std::pmr::memory_resource {
 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    if (bytes < kLargePage || alignment > kLargePage) {
      return std::pmr::get_default_resource()->allocate(bytes, alignment);
    }
    std::size_t mapped = 0;
    void* block = MapLargeBlock(bytes, mapped);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }

  void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override {
    if (bytes < kLargePage || alignment > kLargePage) {
      std::pmr::get_default_resource()->deallocate(block, bytes, alignment);
      return;
    }
    UnmapLargeBlock(block, WholeLargePages(bytes));
  }

  [[nodiscard]] bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }
};

}  // namespace

void* MapLargeBlock(std::size_t bytes, std::size_t& mappedBytes) noexcept {
  if (bytes == 0 || bytes > WholeLargePages(bytes)) return nullptr;
  const std::size_t whole = WholeLargePages(bytes);
  void* block = mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  // Only a hint: where the system has no large pages the block is in small ones.
  (void)madvise(block, whole, MADV_HUGEPAGE);
  mappedBytes = whole;
  return block;
}

void UnmapLargeBlock(void* block, std::size_t mappedBytes) noexcept {
  if (block != nullptr) (void)munmap(block, mappedBytes);
}

std::pmr::memory_resource* LargePageMemory() noexcept {
  static LargePageResource resource;
  return &resource;
}

}  // namespace lumivane::platform
