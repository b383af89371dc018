// The saver on a Wayland compositor beside the same saver on an X server,
// in one run, at 1920 x 1080: a headless sway and a virtual X display
// (Xvfb), each of the benchmark's own.
//
//   RunningCpu/sway    the share of one core that `lumivane /s` and sway take
//                      together, over some four of the saver's cycles (24 s
//                      from a second after it shows), with the program's
//                      resident memory
//   RunningCpu/xvfb    the same for `lumivane /s` and Xvfb
//   FirstPicture       milliseconds from starting `lumivane /s` on sway to
//                      its white ground on the screen (polled through grim,
//                      a few milliseconds at a time)
//
// LUMIVANE_BENCH_PROGRAM, where set, names the program to start instead of
// the one built beside the benchmark.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/testing/process_stats.h"
#include "bench/testing/program_choice.h"
#include "platform/wayland/testing/sway_session.h"
#include "platform/x11/testing/xvfb_session.h"

namespace lumivane {
namespace {

using bench::ChildNamed;
using bench::CpuTicks;
using bench::ResidentKilobytes;
using platform::wayland::testing::ClientRun;
using platform::wayland::testing::SwayOptions;
using platform::wayland::testing::SwaySession;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr auto kWindow = std::chrono::seconds(24);

std::string Program() { return bench::ProgramToRun(LUMIVANE_PROGRAM); }

// Whether the middle row of the output shows the saver's white somewhere:
// the first picture is white but for a few dabs.
bool ShowsWhite(const SwaySession& sway) {
  int width = 0;
  int height = 0;
  const auto row = sway.ScreenshotArea(0, kHeight / 2, kWidth, 1, width, height);
  return std::find(row.begin(), row.end(), 0xFFFFFFU) != row.end();
}

// The program's and the display server's CPU over kWindow, a second after
// the program showed.
void MeasureCpu(benchmark::State& state, pid_t program, pid_t server) {
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
  long peak = 0;
  for (auto _ : state) {
    const long programBefore = CpuTicks(program);
    const long serverBefore = CpuTicks(server);
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < kWindow) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      peak = std::max(peak, ResidentKilobytes(program));
    }
    const long programAfter = CpuTicks(program);
    const long serverAfter = CpuTicks(server);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (programBefore < 0 || programAfter < 0 || serverBefore < 0 || serverAfter < 0) {
      state.SkipWithError("the program or its server ended while it was measured");
      return;
    }
    const double programShare =
        100.0 * static_cast<double>(programAfter - programBefore) / ticksPerSecond / seconds;
    const double serverShare =
        100.0 * static_cast<double>(serverAfter - serverBefore) / ticksPerSecond / seconds;
    state.counters["program_percent"] = programShare;
    state.counters["server_percent"] = serverShare;
    state.counters["total_percent"] = programShare + serverShare;
    state.counters["resident_MiB"] = static_cast<double>(peak) / 1024.0;
  }
}

void RunningCpuOnSway(benchmark::State& state) {
  const SwaySession sway(
      SwayOptions{.Width = kWidth, .Height = kHeight, .RemovableOutputs = false});
  const pid_t server = ChildNamed(getpid(), "sway");
  if (!sway.Ready() || server <= 0) {
    state.SkipWithError(("no headless sway: " + sway.Why()).c_str());
    return;
  }
  ClientRun run(sway, Program(), {"/s"});
  if (!platform::wayland::testing::WaitUntil([&] { return ShowsWhite(sway); })) {
    state.SkipWithError("the saver did not show");
    return;
  }
  MeasureCpu(state, run.Pid(), server);
}
BENCHMARK(RunningCpuOnSway)
    ->Name("RunningCpu/sway")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void RunningCpuOnXvfb(benchmark::State& state) {
  const platform::x11::testing::XvfbSession x(kWidth, kHeight);
  const pid_t server = ChildNamed(getpid(), "Xvfb");
  if (x.Failed() || server <= 0) {
    state.SkipWithError(("no virtual display: " + x.Why()).c_str());
    return;
  }
  platform::x11::testing::ProgramRun run(Program(), x.Name(), {"/s"});
  if (!platform::x11::testing::WaitUntil(
          [&] { return x.Viewable(x.FindTitled("Lumivane_Main")); })) {
    state.SkipWithError("the saver did not show");
    return;
  }
  MeasureCpu(state, run.Pid(), server);
}
BENCHMARK(RunningCpuOnXvfb)
    ->Name("RunningCpu/xvfb")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void FirstPicture(benchmark::State& state) {
  const SwaySession sway(
      SwayOptions{.Width = kWidth, .Height = kHeight, .RemovableOutputs = false});
  if (!sway.Ready()) {
    state.SkipWithError(("no headless sway: " + sway.Why()).c_str());
    return;
  }
  std::vector<double> times;
  for (auto _ : state) {
    // The previous run's surface has gone.
    if (!platform::wayland::testing::WaitUntil([&] { return !ShowsWhite(sway); })) {
      state.SkipWithError("the screen kept the last picture");
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    ClientRun run(sway, Program(), {"/s"});
    if (!platform::wayland::testing::WaitUntil([&] { return ShowsWhite(sway); },
                                               std::chrono::seconds(10))) {
      state.SkipWithError("the saver showed no picture");
      return;
    }
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    state.SetIterationTime(times.back() / 1000.0);
  }
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = times.empty() ? 0.0 : times[times.size() / 2];
}
BENCHMARK(FirstPicture)->Iterations(10)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace lumivane

BENCHMARK_MAIN();
