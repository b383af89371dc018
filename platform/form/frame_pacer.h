// FramePacer: when the display's next refresh comes, for the animation
// loops that present one frame per refresh (Platform::WaitForNextFrame).
//
// Times are nanoseconds on the caller's monotonic clock.  The refreshes are
// anchor + ceil(k * period) for k = 0, 1, 2, ...; refresh interval k runs from
// refresh k up to, not including, refresh k + 1.  A loop that presents a frame
// and then waits until NextFrameAt(now) presents at most one frame per
// interval, however long its frames take: a frame that overruns an interval
// waits for the next refresh after it ends, never for the missed ones.
#pragma once

#include <cstdint>
#include <optional>

namespace lumivane::platform {

class FramePacer {
 public:
  // Refreshes per second where the display does not tell its rate.
  static constexpr double kFallbackRate = 60.0;
  // Rates outside this range count as unreadable.
  static constexpr double kLowestRate = 1.0;
  static constexpr double kHighestRate = 1000.0;

  // rate: the display's refreshes per second as the desktop reports it;
  // empty, not finite or outside kLowestRate..kHighestRate gives
  // kFallbackRate.  anchor: the time of refresh 0.
  explicit FramePacer(std::optional<double> rate = std::nullopt, std::int64_t anchor = 0) noexcept;

  [[nodiscard]] double Rate() const noexcept { return rate_; }
  // The time of refresh k (k >= 0).
  [[nodiscard]] std::int64_t RefreshAt(std::int64_t k) const noexcept;
  // The number of the refresh interval that contains t; negative before the
  // anchor.
  [[nodiscard]] std::int64_t IntervalOf(std::int64_t t) const noexcept;
  // The first refresh strictly after now: a wait that starts on a refresh
  // goes on to the next one.  Before the anchor: refresh 0.
  [[nodiscard]] std::int64_t NextFrameAt(std::int64_t now) const noexcept;

 private:
  double rate_;
  double period_;  // nanoseconds, at least 1e6
  std::int64_t anchor_;
};

}  // namespace lumivane::platform
