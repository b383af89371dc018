#include "platform/form/frame_pacer.h"

#include <cmath>

namespace lumivane::platform {

namespace {

constexpr double kNanosecondsPerSecond = 1e9;

[[nodiscard]] double UsableRate(std::optional<double> rate) noexcept {
  if (!rate || !std::isfinite(*rate) || *rate < FramePacer::kLowestRate ||
      *rate > FramePacer::kHighestRate) {
    return FramePacer::kFallbackRate;
  }
  return *rate;
}

}  // namespace

FramePacer::FramePacer(std::optional<double> rate, std::int64_t anchor) noexcept
    : rate_(UsableRate(rate)), period_(kNanosecondsPerSecond / rate_), anchor_(anchor) {}

std::int64_t FramePacer::RefreshAt(std::int64_t k) const noexcept {
  // Rounded up, so that refresh k never falls into interval k - 1.
  return anchor_ + static_cast<std::int64_t>(std::ceil(static_cast<double>(k) * period_));
}

std::int64_t FramePacer::IntervalOf(std::int64_t t) const noexcept {
  std::int64_t k =
      static_cast<std::int64_t>(std::floor(static_cast<double>(t - anchor_) / period_));
  // The division may land one off next to a refresh; the refresh times decide.
  while (k >= 0 && RefreshAt(k) > t) --k;
  while (k + 1 >= 0 && RefreshAt(k + 1) <= t) ++k;
  return k;
}

std::int64_t FramePacer::NextFrameAt(std::int64_t now) const noexcept {
  if (now < anchor_) return anchor_;
  return RefreshAt(IntervalOf(now) + 1);
}

}  // namespace lumivane::platform
