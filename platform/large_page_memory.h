// Large blocks straight from the system, in large pages where it offers
// them: a screen's picture or background then costs a few page faults on
// its first touch instead of thousands, and a few TLB entries while it is
// painted.  Nothing is written to a block before its owner writes to it: it
// reads as zeros until then.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace lumivane::platform {

// The large page of the system's memory where it has one (2 MiB on x86-64).
inline constexpr std::size_t kLargePage = std::size_t{2} << 20;

// A block of at least `bytes` bytes in whole large pages, advised to use
// them; null when the system gives none.  mappedBytes is what it spans, for
// UnmapLargeBlock.
[[nodiscard]] void* MapLargeBlock(std::size_t bytes, std::size_t& mappedBytes) noexcept;
void UnmapLargeBlock(void* block, std::size_t mappedBytes) noexcept;

// Blocks for a picture's background (Picture::BackgroundSource): one of a
// large page or more is mapped as above, a smaller one comes from the free
// store; null when none can be had.  Released with the size asked for.
[[nodiscard]] void* AllocateBackgroundBlock(std::size_t bytes) noexcept;
void ReleaseBackgroundBlock(void* block, std::size_t bytes) noexcept;

// The two as a picture hands them.
inline constexpr Picture::BlockSource kLargePageBlocks = {AllocateBackgroundBlock,
                                                          ReleaseBackgroundBlock};

}  // namespace lumivane::platform
