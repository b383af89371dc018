// The program's uniform random generator, for the backends to serve Rnd and
// Randomize with.
//
// The generator is PCG32 (permuted congruential generator, XSH RR variant:
// a 64-bit linear congruential state whose top bits are xor-shifted and
// rotated into 32 output bits).  It is small enough to own (a dozen lines),
// well studied, passes the usual statistical batteries, and gives the same
// sequence on every compiler and library, which std::mt19937 with the
// standard distributions does not promise for floats.  No draw ever uses
// rand().
//
// A draw is the top 24 bits of one output times 2^-24: a float in [0, 1)
// that is exactly a multiple of 2^-24, each of the 2^24 values equally
// likely, so every float threshold of the program at that step is reachable
// on both sides.
#pragma once

#include <cstdint>

namespace lumivane::platform {

// A time of day as Seed takes it: seconds since midnight with their fraction,
// from a clock's hour (0 to 23), minute (0 to 59), second (0 to 60, with a
// leap second) and nanoseconds into the second (0 to 999'999'999).
[[nodiscard]] double SecondsSinceMidnight(std::int32_t hour, std::int32_t minute,
                                          std::int32_t second, std::int64_t nanoseconds) noexcept;

class RandomGenerator {
 public:
  // A generator in a fixed state (as if seeded with 0).
  RandomGenerator() noexcept { Seed(0.0); }

  // The reference seeding of PCG32: initial state and stream selector.
  RandomGenerator(std::uint64_t initialState, std::uint64_t stream) noexcept {
    Restart(initialState, stream);
  }

  // Restarts the sequence from a time of day in seconds since midnight, with
  // its fraction.  Equal seeds give equal sequences; any double is accepted.
  void Seed(double secondsSinceMidnight) noexcept;

  // The next 32 output bits.
  [[nodiscard]] std::uint32_t NextBits() noexcept;

  // The next uniform draw in [0, 1), a multiple of 2^-24.
  [[nodiscard]] float NextSingle() noexcept {
    return static_cast<float>(NextBits() >> 8) * 0x1p-24f;
  }

 private:
  void Restart(std::uint64_t initialState, std::uint64_t stream) noexcept;

  std::uint64_t state_ = 0;
  std::uint64_t increment_ = 1;  // always odd
};

}  // namespace lumivane::platform
