// The saver on a real X server at 1920 x 1080, on a virtual display (Xvfb)
// that the benchmark starts itself.
//
//   SaverTick          one timer tick of the saver: a batch of dabs and the
//                      refresh that shows it, with the X server's time for
//                      it (the smear ticks left out of both)
//   Refresh            showing a full-screen picture, alone
//   Smear              the 6000 block copies of 256 x 256 pixels, each
//                      followed by a yield, as the 101st tick makes them
//   TimerPace          ticks per second that a 1 ms timer gets on Xvfb in
//                      a second of yields (the desktop holds every timer to
//                      one tick per 55 ms: about 18)
//   ProgramMemory      resident memory of a running `lumivane /s`
//   RunningCpu         the share of one core that the running program and
//                      the X server take together: for the saver (/s) over
//                      four whole cycles, from the end of a smear to the end
//                      of the fourth after it (some 22 s); for the settings
//                      dialog (/c) and, as the yardstick, popsquares drawing
//                      on the root window, over 20 s; for the hack on the
//                      root window (lumivane-hack -root, the saver's cycle as
//                      a host runs it) over four whole cycles as the saver's;
//                      with the program's resident memory
//   FirstPicture       milliseconds from starting `lumivane /s` to its
//                      first picture on the screen
//
// LUMIVANE_BENCH_PROGRAM and LUMIVANE_BENCH_HACK, where set, name the
// program and the hack the running benchmarks start instead of the ones
// built beside them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/testing/process_stats.h"
#include "bench/testing/program_choice.h"
#include "platform/platform.h"
#include "platform/x11/testing/xvfb_session.h"
#include "platform/x11/x11_desktop.h"
#include "program/module_variables.h"
#include "program/window_titles.h"
#include "saver/saver_window.h"
#include "saver/testing/saver_probe.h"

namespace lumivane {

namespace {

using bench::CpuTicks;
using bench::ResidentKilobytes;
using platform::x11::X11Desktop;
using platform::x11::testing::ProgramRun;
using platform::x11::testing::WaitUntil;
using platform::x11::testing::XvfbSession;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::int32_t kBlocks = 6000;
constexpr std::int32_t kBlockSide = 256;

// The benchmark's own X server: its child process named Xvfb (one lives at a
// time, the fixture's).
pid_t ServerPid() { return bench::ChildNamed(getpid(), "Xvfb"); }

// The X server's CPU time over the benchmark's loop, in milliseconds per
// iteration, as a counter beside the program's own.
class ServerCpu {
 public:
  ServerCpu() : pid_(ServerPid()), before_(Now()) {}
  // Leaves out what the server does during `work`, and the iteration it
  // runs in.
  template <typename Work>
  void LeaveOut(Work&& work) {
    const long start = Now();
    work();
    const long end = Now();
    if (start >= 0 && end >= 0) left_ += end - start;
    ++leftIterations_;
  }
  void Report(benchmark::State& state) const {
    const long after = Now();
    const auto counted = static_cast<double>(state.iterations() - leftIterations_);
    if (before_ < 0 || after < 0 || counted <= 0) return;
    const double milliseconds = 1000.0 * static_cast<double>(after - before_ - left_) /
                                static_cast<double>(sysconf(_SC_CLK_TCK));
    state.counters["server_ms"] = milliseconds / counted;
  }

 private:
  [[nodiscard]] long Now() const { return pid_ > 0 ? CpuTicks(pid_) : -1; }
  pid_t pid_;
  long before_;
  long left_ = 0;
  std::int64_t leftIterations_ = 0;
};

// A virtual server of its own and a desktop on it for each benchmark.
class OnXvfb : public benchmark::Fixture {
 public:
  void SetUp(benchmark::State& state) override {
    server = std::make_unique<XvfbSession>(kWidth, kHeight);
    std::string why;
    if (!server->Failed()) desktop = X11Desktop::Open("/s", why, server->Name());
    if (!desktop) state.SkipWithError(("no virtual display: " + server->Why()).c_str());
  }
  void TearDown(benchmark::State& /*state*/) override {
    desktop.reset();
    server.reset();
  }

 protected:
  std::unique_ptr<XvfbSession> server;
  std::unique_ptr<X11Desktop> desktop;
};

// A borderless full-screen form showing a white picture.
struct FullScreenForm {
  std::unique_ptr<platform::Window> Window;
  explicit FullScreenForm(X11Desktop& desktop) {
    platform::FormDesign design;
    design.Title = "Lumivane benchmark";
    design.Border = false;
    Window = desktop.CreateForm(design, {});
    Window->SetSize(desktop.ScreenWidth(), desktop.ScreenHeight());
    Window->MoveTo(0, 0);
    Window->Show();
    Window->SetPicture(desktop.CreateSurfacePicture(kWidth, kHeight));
    for (auto& pixel : Window->CurrentPicture()->Bits()) pixel = 0xFFFFFF;
    Window->Refresh();
  }
};

BENCHMARK_DEFINE_F(OnXvfb, SaverTick)(benchmark::State& state) {
  if (!desktop) return;
  ModuleVariables module;
  auto saver = Lumivane_S::Create(*desktop, module);
  saver->Form_Load();
  SaverProbe::StopTimer(*saver);
  ServerCpu serverCpu;
  for (auto _ : state) {
    if (SaverProbe::TickCount(*saver) == 100) {
      // The next tick is the smear's, measured on its own below.
      state.PauseTiming();
      serverCpu.LeaveOut([&] { saver->Timer1_Timer(); });
      state.ResumeTiming();
      continue;
    }
    saver->Timer1_Timer();
  }
  serverCpu.Report(state);
  state.counters["ticks_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["shared_memory"] = desktop->SharedPictures() ? 1 : 0;
}
BENCHMARK_REGISTER_F(OnXvfb, SaverTick)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

BENCHMARK_DEFINE_F(OnXvfb, Refresh)(benchmark::State& state) {
  if (!desktop) return;
  FullScreenForm form(*desktop);
  const ServerCpu serverCpu;
  for (auto _ : state) form.Window->Refresh();
  serverCpu.Report(state);
  state.counters["refreshes_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_REGISTER_F(OnXvfb, Refresh)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_DEFINE_F(OnXvfb, Smear)(benchmark::State& state) {
  if (!desktop) return;
  FullScreenForm form(*desktop);
  desktop->Randomize();
  const ServerCpu serverCpu;
  for (auto _ : state) {
    for (std::int32_t block = 0; block < kBlocks; ++block) {
      const auto x = static_cast<std::int32_t>(std::lrint((kWidth - 256.0) * desktop->Rnd()));
      const auto y = static_cast<std::int32_t>(std::lrint((kHeight - 256.0) * desktop->Rnd()));
      const auto dx = static_cast<std::int32_t>(std::lrint(2.0 * desktop->Rnd() - 1.0));
      const auto dy = static_cast<std::int32_t>(std::lrint(2.0 * desktop->Rnd() - 1.0));
      form.Window->BitBlt(x + dx, y + dy, kBlockSide, kBlockSide, x, y);
      desktop->Yield();
    }
  }
  serverCpu.Report(state);
}
BENCHMARK_REGISTER_F(OnXvfb, Smear)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_DEFINE_F(OnXvfb, TimerPace)(benchmark::State& state) {
  if (!desktop) return;
  FullScreenForm form(*desktop);
  std::int64_t ticks = 0;
  const auto timer = form.Window->CreateTimer(1, [&ticks] { ++ticks; });
  timer->SetEnabled(true);
  for (auto _ : state) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) desktop->Yield();
  }
  state.counters["ticks_per_second"] =
      static_cast<double>(ticks) / static_cast<double>(state.iterations());
}
BENCHMARK_REGISTER_F(OnXvfb, TimerPace)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

std::string Program() { return bench::ProgramToRun(LUMIVANE_PROGRAM); }

BENCHMARK_DEFINE_F(OnXvfb, ProgramMemory)(benchmark::State& state) {
  if (!desktop) return;
  ProgramRun run(Program(), server->Name(), {"/s"});
  if (!WaitUntil([&] { return server->Viewable(server->FindTitled("Lumivane_Main")); })) {
    state.SkipWithError("the saver did not show");
    return;
  }
  // Past the first smear, so that every buffer the saver uses is in use.
  long peak = 0;
  for (auto _ : state) {
    for (int second = 0; second < 4; ++second) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      peak = std::max(peak, ResidentKilobytes(run.Pid()));
    }
  }
  state.counters["resident_MiB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK_REGISTER_F(OnXvfb, ProgramMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

constexpr auto kCpuWindow = std::chrono::seconds(20);
// The saver's cycles measured: 101 ticks at 18.2 a second and the smear, a
// little over 20 s for four.
constexpr int kSaverCycles = 4;

// Waits until the server has gone through a smear of the saver's: a burst of
// its CPU time (some 90 ms of block copies within about 100 ms) that has
// ended.  False when none ended before the deadline.
bool WaitForSmearEnd(pid_t serverPid, std::chrono::steady_clock::time_point deadline) {
  constexpr int kSamples = 5;  // 50 ms of 10 ms samples
  std::array<long, kSamples> recent{};
  recent.fill(CpuTicks(serverPid));
  bool inSmear = false;
  for (int k = 0; std::chrono::steady_clock::now() < deadline; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const long now = CpuTicks(serverPid);
    if (now < 0) return false;
    const long busy = now - recent[static_cast<std::size_t>(k % kSamples)];
    recent[static_cast<std::size_t>(k % kSamples)] = now;
    // Ticks are 10 ms each: 30 ms of the last 50 busy is a smear, 10 ms or
    // less is its end.
    if (busy >= 3) inSmear = true;
    if (inSmear && busy <= 1) return true;
  }
  return false;
}

// Starts the program on the fixture's server, waits until it shows, then
// counts the CPU time of it and of the server: over kCpuWindow, or with
// wholeCycles from the end of one of the saver's smears to the end of the
// kSaverCycles-th after it.
void MeasureRunningCpu(benchmark::State& state, const XvfbSession& server,
                       const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& shownTitle, bool wholeCycles = false) {
  const pid_t serverPid = ServerPid();
  if (serverPid <= 0) {
    state.SkipWithError("the X server's process is not to be found");
    return;
  }
  ProgramRun run(program, server.Name(), arguments);
  const bool shown = shownTitle.empty() ||
                     WaitUntil([&] { return server.Viewable(server.FindTitled(shownTitle)); });
  if (!run.Started() || !shown) {
    state.SkipWithError("the program did not show");
    return;
  }
  // Past the start-up, so that the steady state is what counts.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto cycleLimit = [] {
    return std::chrono::steady_clock::now() + std::chrono::seconds(15);
  };
  if (wholeCycles && !WaitForSmearEnd(serverPid, cycleLimit())) {
    state.SkipWithError("no smear was seen");
    return;
  }
  const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
  double programShare = 0;
  double serverShare = 0;
  double seconds = 0;
  long peak = 0;
  for (auto _ : state) {
    const long programBefore = CpuTicks(run.Pid());
    const long serverBefore = CpuTicks(serverPid);
    const auto start = std::chrono::steady_clock::now();
    if (wholeCycles) {
      for (int cycle = 0; cycle < kSaverCycles; ++cycle) {
        if (!WaitForSmearEnd(serverPid, cycleLimit())) {
          state.SkipWithError("a smear did not come");
          return;
        }
        peak = std::max(peak, ResidentKilobytes(run.Pid()));
      }
    } else {
      const auto end = start + kCpuWindow;
      while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        peak = std::max(peak, ResidentKilobytes(run.Pid()));
      }
    }
    const long programAfter = CpuTicks(run.Pid());
    const long serverAfter = CpuTicks(serverPid);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (programBefore < 0 || programAfter < 0 || serverBefore < 0 || serverAfter < 0) {
      state.SkipWithError("the program ended while it was measured");
      return;
    }
    programShare =
        100.0 * static_cast<double>(programAfter - programBefore) / ticksPerSecond / seconds;
    serverShare =
        100.0 * static_cast<double>(serverAfter - serverBefore) / ticksPerSecond / seconds;
  }
  state.counters["program_percent"] = programShare;
  state.counters["server_percent"] = serverShare;
  state.counters["total_percent"] = programShare + serverShare;
  state.counters["resident_MiB"] = static_cast<double>(peak) / 1024.0;
  state.counters["seconds"] = seconds;
  if (wholeCycles) state.counters["cycles"] = kSaverCycles;
}

BENCHMARK_DEFINE_F(OnXvfb, RunningCpuSaver)(benchmark::State& state) {
  if (!desktop) return;
  MeasureRunningCpu(state, *server, Program(), {"/s"}, std::string(kSaverTitle), true);
}
BENCHMARK_REGISTER_F(OnXvfb, RunningCpuSaver)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

BENCHMARK_DEFINE_F(OnXvfb, RunningCpuSettings)(benchmark::State& state) {
  if (!desktop) return;
  MeasureRunningCpu(state, *server, Program(), {"/c"}, std::string(kSettingsTitle));
}
BENCHMARK_REGISTER_F(OnXvfb, RunningCpuSettings)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The hack of the same build, as the build names it; none where it has none.
std::string Hack() {
  const char* chosen = std::getenv("LUMIVANE_BENCH_HACK");
  if (chosen != nullptr && *chosen != '\0') return chosen;
#ifdef LUMIVANE_HACK
  return LUMIVANE_HACK;
#else
  return {};
#endif
}

BENCHMARK_DEFINE_F(OnXvfb, RunningCpuHack)(benchmark::State& state) {
  if (!desktop) return;
  if (Hack().empty() || access(Hack().c_str(), X_OK) != 0) {
    state.SkipWithError("this build has no lumivane-hack");
    return;
  }
  // On the root window, as a host without a window of its own runs it; the
  // same cycles as the saver's, from the end of a smear on.
  MeasureRunningCpu(state, *server, Hack(), {"-root"}, "", true);
}
BENCHMARK_REGISTER_F(OnXvfb, RunningCpuHack)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Debian's package xscreensaver-data puts its programs here.
constexpr const char* kYardstick = "/usr/libexec/xscreensaver/popsquares";

BENCHMARK_DEFINE_F(OnXvfb, RunningCpuYardstick)(benchmark::State& state) {
  if (!desktop) return;
  if (access(kYardstick, X_OK) != 0) {
    state.SkipWithError("popsquares is not installed (package xscreensaver-data)");
    return;
  }
  // It draws on the root window and has no window to wait for.
  MeasureRunningCpu(state, *server, kYardstick, {"-root"}, "");
}
BENCHMARK_REGISTER_F(OnXvfb, RunningCpuYardstick)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Whether the screen shows the saver's white ground at any of a few points:
// the first picture is white but for a few dabs, which cannot cover them
// all.
bool ShowsWhite(Display* display, ::Window root) {
  constexpr std::array<std::array<int, 2>, 5> kPoints = {{{kWidth / 2, kHeight / 2},
                                                          {100, 100},
                                                          {kWidth - 100, 100},
                                                          {100, kHeight - 100},
                                                          {kWidth - 100, kHeight - 100}}};
  for (const auto& point : kPoints) {
    XImage* image = XGetImage(display, root, point[0], point[1], 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) continue;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    if ((pixel & 0xFFFFFF) == 0xFFFFFF) return true;
  }
  return false;
}

BENCHMARK_DEFINE_F(OnXvfb, FirstPicture)(benchmark::State& state) {
  if (!desktop) return;
  auto* display = static_cast<Display*>(server->Connection());
  const ::Window root = server->Root();
  std::vector<double> times;
  for (auto _ : state) {
    // The previous run's picture has gone with its window.
    if (!WaitUntil([&] { return !ShowsWhite(display, root); })) {
      state.SkipWithError("the screen kept the last picture");
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(10);
    ProgramRun run(Program(), server->Name(), {"/s"});
    // Polled closely: the start-up takes a few tens of milliseconds.
    bool shown = false;
    while (!(shown = ShowsWhite(display, root)) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!shown) {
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
BENCHMARK_REGISTER_F(OnXvfb, FirstPicture)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
}  // namespace lumivane

BENCHMARK_MAIN();
