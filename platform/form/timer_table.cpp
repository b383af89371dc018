#include "platform/form/timer_table.h"

#include <algorithm>
#include <utility>

namespace lumivane::platform {

namespace {
constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;

// The first tick after now on the grid of a timer that was due at due and
// ticks every gap: a tick that runs late, or a handler that takes long, does
// not move the grid, and the ticks that passed meanwhile are not made up.
[[nodiscard]] std::int64_t NextOnGrid(std::int64_t due, std::int64_t gap,
                                      std::int64_t now) noexcept {
  if (gap <= 0) return now;
  if (now < due) return due;
  return due + ((now - due) / gap + 1) * gap;
}
}  // namespace

class TimerTable::TableTimer final : public Timer {
 public:
  TableTimer(TimerTable& table, Record& record) : table_(table), record_(record) {}
  ~TableTimer() override {
    record_.Alive = false;
    record_.Enabled = false;
  }
  TableTimer(const TableTimer&) = delete;
  TableTimer& operator=(const TableTimer&) = delete;

  void SetEnabled(bool enabled) override {
    // A timer that is switched on counts its interval from then.
    if (enabled && !record_.Enabled) Restart();
    record_.Enabled = enabled;
  }
  [[nodiscard]] bool Enabled() const noexcept override { return record_.Enabled; }
  void SetInterval(std::int32_t milliseconds) override {
    record_.Interval = std::max(milliseconds, 0);
    Restart();
  }

 private:
  void Restart() { record_.Due = table_.Now() + table_.Gap(record_); }

  TimerTable& table_;
  Record& record_;  // owned by the table, which outlives this
};

TimerTable::TimerTable(std::function<std::int64_t()> clock, std::int64_t shortestGap,
                       std::function<bool(WindowHandle)> ownerLoaded)
    : clock_(std::move(clock)),
      shortestGap_(std::max<std::int64_t>(shortestGap, 0)),
      ownerLoaded_(std::move(ownerLoaded)) {}

TimerTable::~TimerTable() = default;

std::unique_ptr<Timer> TimerTable::Create(WindowHandle owner, std::int32_t intervalMilliseconds,
                                          std::function<void()> tick) {
  auto record = std::make_unique<Record>();
  record->Owner = owner;
  record->Interval = std::max(intervalMilliseconds, 0);
  record->Tick = std::move(tick);
  Record& kept = *record;
  records_.push_back(std::move(record));
  return std::make_unique<TableTimer>(*this, kept);
}

void TimerTable::DisableOwnedBy(WindowHandle owner) noexcept {
  for (auto& record : records_) {
    if (record->Owner == owner) record->Enabled = false;
  }
}

std::vector<std::size_t> TimerTable::EnabledTimers() const {
  std::vector<std::size_t> enabled;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (records_[i]->Alive && records_[i]->Enabled) enabled.push_back(i);
  }
  return enabled;
}

bool TimerTable::RunTick(std::size_t timer) {
  if (timer >= records_.size()) return false;
  Record& record = *records_[timer];
  if (!record.Alive || !record.Enabled || record.Running || !record.Tick) return false;
  if (ownerLoaded_ && !ownerLoaded_(record.Owner)) return false;
  RunOne(record);
  return true;
}

void TimerTable::RunDue() {
  // By index: a tick may make new timers, which wait for the next round.
  const std::size_t count = records_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Record& record = *records_[i];
    if (!record.Alive || !record.Enabled || record.Running || !record.Tick) continue;
    const std::int64_t now = Now();
    if (now < record.Due) continue;
    if (ownerLoaded_ && !ownerLoaded_(record.Owner)) continue;
    record.Due = NextOnGrid(record.Due, Gap(record), now);
    RunOne(record);
  }
}

std::optional<std::int64_t> TimerTable::TimeToNextTick() const {
  std::optional<std::int64_t> next;
  for (const auto& record : records_) {
    if (!record->Alive || !record->Enabled || record->Running || !record->Tick) continue;
    // A timer whose owner has gone never ticks again: nothing to wait for.
    if (ownerLoaded_ && !ownerLoaded_(record->Owner)) continue;
    if (!next || record->Due < *next) next = record->Due;
  }
  if (!next) return std::nullopt;
  return std::max<std::int64_t>(*next - Now(), 0);
}

std::int64_t TimerTable::Now() const { return clock_ ? clock_() : 0; }

std::int64_t TimerTable::Gap(const Record& record) const noexcept {
  return std::max<std::int64_t>(std::int64_t{record.Interval} * kNanosecondsPerMillisecond,
                                shortestGap_);
}

void TimerTable::RunOne(Record& record) {
  record.Running = true;
  // Down again however the handler leaves, also when the program ends in it.
  struct RunningFlag {
    Record& Held;
    ~RunningFlag() { Held.Running = false; }
  } running{record};
  record.Tick();
}

}  // namespace lumivane::platform
