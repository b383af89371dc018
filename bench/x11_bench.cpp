// The saver on a real X server at 1920 x 1080, on a virtual display (Xvfb)
// that the benchmark starts itself.
//
//   SaverTick          one timer tick of the saver: a batch of dabs and the
//                      refresh that shows it (the smear ticks left out)
//   Refresh            showing a full-screen picture, alone
//   Smear              the 6000 block copies of 256 x 256 pixels, each
//                      followed by a yield, as the 101st tick makes them
//   TimerPace          ticks per second that a 1 ms timer gets on Xvfb in
//                      a second of yields (the desktop holds every timer to
//                      one tick per 55 ms: about 18)
//   ProgramMemory      resident memory of a running `lumivane /s`
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/x11/testing/xvfb_session.h"
#include "platform/x11/x11_desktop.h"
#include "program/module_variables.h"
#include "saver/saver_window.h"
#include "saver/testing/saver_probe.h"

namespace lumivane {

namespace {

using platform::x11::X11Desktop;
using platform::x11::testing::ProgramRun;
using platform::x11::testing::WaitUntil;
using platform::x11::testing::XvfbSession;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::int32_t kBlocks = 6000;
constexpr std::int32_t kBlockSide = 256;

// A virtual server of its own and a desktop on it for each benchmark.
class OnXvfb : public benchmark::Fixture {
 public:
  void SetUp(benchmark::State& state) override {
    server = std::make_unique<XvfbSession>(kWidth, kHeight);
    if (!server->Failed()) desktop = X11Desktop::Open("/s", server->Name());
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
  for (auto _ : state) {
    if (SaverProbe::TickCount(*saver) == 100) {
      // The next tick is the smear's, measured on its own below.
      state.PauseTiming();
      saver->Timer1_Timer();
      state.ResumeTiming();
      continue;
    }
    saver->Timer1_Timer();
  }
  state.counters["ticks_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["shared_memory"] = desktop->SharedPictures() ? 1 : 0;
}
BENCHMARK_REGISTER_F(OnXvfb, SaverTick)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

BENCHMARK_DEFINE_F(OnXvfb, Refresh)(benchmark::State& state) {
  if (!desktop) return;
  FullScreenForm form(*desktop);
  for (auto _ : state) form.Window->Refresh();
  state.counters["refreshes_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_REGISTER_F(OnXvfb, Refresh)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_DEFINE_F(OnXvfb, Smear)(benchmark::State& state) {
  if (!desktop) return;
  FullScreenForm form(*desktop);
  desktop->Randomize();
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

// Kilobytes of VmRSS in /proc/<pid>/status; 0 when it cannot be read.
long ResidentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

BENCHMARK_DEFINE_F(OnXvfb, ProgramMemory)(benchmark::State& state) {
  if (!desktop) return;
  ProgramRun run(LUMIVANE_PROGRAM, server->Name(), {"/s"});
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

}  // namespace
}  // namespace lumivane

BENCHMARK_MAIN();
