#include "platform/large_page_memory.h"

#include <sys/mman.h>

#include <new>

namespace lumivane::platform {

namespace {

[[nodiscard]] std::size_t WholeLargePages(std::size_t bytes) noexcept {
  return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

}  // namespace

void* MapLargeBlock(std::size_t bytes, std::size_t& mappedBytes) noexcept {
  const std::size_t whole = WholeLargePages(bytes);
  if (bytes == 0 || whole < bytes) return nullptr;  // nothing, or more than memory spans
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

void* AllocateBackgroundBlock(std::size_t bytes) noexcept {
  if (bytes < kLargePage) return ::operator new(bytes, std::nothrow);
  std::size_t mapped = 0;
  return MapLargeBlock(bytes, mapped);
}

void ReleaseBackgroundBlock(void* block, std::size_t bytes) noexcept {
  if (bytes < kLargePage) {
    ::operator delete(block);
    return;
  }
  UnmapLargeBlock(block, WholeLargePages(bytes));
}

}  // namespace lumivane::platform
