// Blocks for a surface's background, from the free store, that count what
// they hand out and have not had back: a source whose use a test can see.
// Each kSource is a source of its own.
#pragma once

#include <cstddef>
#include <new>

#include "engine/background_allocator.h"

namespace lumivane::testing_support {

template <int kSource>
struct CountingBlocks {
  static inline int Out = 0;
  static void* Allocate(std::size_t bytes) noexcept {
    ++Out;
    return ::operator new(bytes, std::nothrow);
  }
  static void Release(void* block, std::size_t) noexcept {
    --Out;
    ::operator delete(block);
  }
  static constexpr BackgroundBlocks kBlocks = {Allocate, Release};
};

}  // namespace lumivane::testing_support
