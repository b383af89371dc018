#include "platform/random_generator.h"

#include <bit>

namespace lumivane::platform {

namespace {

constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
// The stream of the reference generator's default increment.
constexpr std::uint64_t kDefaultStream = 1442695040888963407ULL >> 1U;

}  // namespace

double SecondsSinceMidnight(std::int32_t hour, std::int32_t minute, std::int32_t second,
                            std::int64_t nanoseconds) noexcept {
  return hour * 3600.0 + minute * 60.0 + second + static_cast<double>(nanoseconds) * 1e-9;
}

void RandomGenerator::Seed(double secondsSinceMidnight) noexcept {
  // The seed's bit pattern keeps its fraction: two seeds a microsecond apart
  // start different sequences.
  Restart(std::bit_cast<std::uint64_t>(secondsSinceMidnight), kDefaultStream);
}

void RandomGenerator::Restart(std::uint64_t initialState, std::uint64_t stream) noexcept {
  // The two steps around the addition keep nearby seeds from giving nearby
  // first draws.
  state_ = 0;
  increment_ = stream << 1U | 1U;
  (void)NextBits();
  state_ += initialState;
  (void)NextBits();
}

std::uint32_t RandomGenerator::NextBits() noexcept {
  const std::uint64_t old = state_;
  state_ = old * kMultiplier + increment_;
  // output = rotate right(((old >> 18) ^ old) >> 27, old >> 59)
  const auto xorShifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
  const auto rotation = static_cast<int>(old >> 59U);
  return std::rotr(xorShifted, rotation);
}

}  // namespace lumivane::platform
