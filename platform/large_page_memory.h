// Large blocks straight from the system, in large pages where it offers
// them: a screen's picture or background then costs a few page faults on
// its first touch instead of thousands, and a few TLB entries while it is
// painted.  Nothing is written to a block before its owner writes to it: it
// reads as zeros until then.
#pragma once

#include <cstddef>
#include <memory_resource>

namespace lumivane::platform {

// The large page of the system's memory where it has one (2 MiB on x86-64).
inline constexpr std::size_t kLargePage = std::size_t{2} << 20;

// A block of at least `bytes` bytes in whole large pages, advised to use
// them; null when the system gives none.  mappedBytes is what it spans, for
// UnmapLargeBlock.
[[nodiscard]] void* MapLargeBlock(std::size_t bytes, std::size_t& mappedBytes) noexcept;
void UnmapLargeBlock(void* block, std::size_t mappedBytes) noexcept;

// A memory resource whose allocations of a large page or more are such
// blocks, and the smaller ones the default resource's: what a picture hands
// the engine for the surface's background.
[[nodiscard]] std::pmr::memory_resource* LargePageMemory() noexcept;

}  // namespace lumivane::platform
