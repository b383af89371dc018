// TimerTable: the timer controls of a desktop and the rules they keep on
// every backend.
//
// A timer belongs to a window and calls its tick handler while it is
// enabled.  A tick is never delivered while the previous tick of the same
// timer is still being handled, also not from a yield inside that handler:
// such a tick is dropped, as a desktop merges a timer's pending ticks.  Nor
// is one delivered once the owner has gone.
//
// Desktops with a clock (RunDue) space the ticks of a timer by its interval,
// and never closer than the table's shortest gap, the pace of the timer the
// saver's look was made with.  The ticks keep a fixed grid from the moment
// the timer was switched on (or given its interval): t0 + k * gap.  A tick
// that comes late, because the desktop woke late or another handler ran,
// does not move the grid; the ticks that fell due while the timer's own
// handler ran are merged into one, delivered as soon as it can be, and the
// grid goes on.  The fake desktop delivers the ticks a test tells it to
// (RunTick), or, in its clocked mode, those due by its display clock
// (RunDue).
//
// Times are nanoseconds on the clock the table is given.  The table must
// outlive the Timer objects it hands out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace lumivane::platform {

// The shortest gap between two ticks of one timer on a desktop with a
// clock: 55 ms, 18.2 ticks a second.  The saver's look was made on a timer
// that ticks at most every 55 ms whatever interval it is given: at that pace
// its 1 ms timer fills the screen slowly, over about 5.5 s of batches before
// the smear.  Faster ticks make the same look hectic and cost processor time
// for nothing.
inline constexpr std::int64_t kShortestTickGap = 55'000'000;  // nanoseconds

class TimerTable {
 public:
  // clock: the desktop's monotonic clock (empty: the time stands at 0);
  // ownerLoaded: whether a window is still loaded, asked before each tick.
  TimerTable(std::function<std::int64_t()> clock, std::int64_t shortestGap,
             std::function<bool(WindowHandle)> ownerLoaded);
  ~TimerTable();
  TimerTable(const TimerTable&) = delete;
  TimerTable& operator=(const TimerTable&) = delete;

  // A new timer of the window, disabled.  A negative interval counts as 0.
  [[nodiscard]] std::unique_ptr<Timer> Create(WindowHandle owner, std::int32_t intervalMilliseconds,
                                              std::function<void()> tick);

  // Disables every timer of the window (it has gone).
  void DisableOwnedBy(WindowHandle owner) noexcept;

  // The timers that are enabled now, in the order they were made.
  [[nodiscard]] std::vector<std::size_t> EnabledTimers() const;
  // Runs one tick of the timer, unless it has gone, is disabled, is still
  // handling a tick, or its owner has gone.  Returns whether it ran.
  bool RunTick(std::size_t timer);

  // Runs the tick of every timer that is due by the clock, each at most
  // once, and sets when each is due next.
  void RunDue();
  // Nanoseconds from now until the next tick is due (0 when one is due
  // already); empty when no timer can tick (none enabled and idle with its
  // owner still loaded).
  [[nodiscard]] std::optional<std::int64_t> TimeToNextTick() const;

 private:
  class TableTimer;
  struct Record {
    WindowHandle Owner = 0;
    std::int32_t Interval = 0;  // milliseconds
    bool Enabled = false;
    bool Alive = true;
    bool Running = false;
    std::int64_t Due = 0;
    std::function<void()> Tick;
  };

  [[nodiscard]] std::int64_t Now() const;
  [[nodiscard]] std::int64_t Gap(const Record& record) const noexcept;
  void RunOne(Record& record);

  std::function<std::int64_t()> clock_;
  std::int64_t shortestGap_;
  std::function<bool(WindowHandle)> ownerLoaded_;
  std::vector<std::unique_ptr<Record>> records_;
};

}  // namespace lumivane::platform
