// A 64-bit digest of pixel values (FNV-1a over each value's four bytes),
// for tests that pin a whole scene to one figure: the same figure from every
// build means the same pixels, byte for byte.
#pragma once

#include <cstdint>
#include <span>

namespace lumivane::testing_support {

class PixelDigest {
 public:
  void Add(std::uint32_t value) noexcept {
    for (int byte = 0; byte < 4; ++byte) {
      digest_ = (digest_ ^ ((value >> (8 * byte)) & 0xFFU)) * 1099511628211ULL;
    }
  }
  void Add(std::span<const std::uint32_t> values) noexcept {
    for (const std::uint32_t value : values) Add(value);
  }
  [[nodiscard]] std::uint64_t Value() const noexcept { return digest_; }

 private:
  std::uint64_t digest_ = 14695981039346656037ULL;
};

}  // namespace lumivane::testing_support
