#include "tools/render/still_renderer.h"

#include <cmath>

#include "platform/fake/fake_desktop.h"
#include "program/window_titles.h"
#include "saver/saver_window.h"

namespace lumivane::render {

namespace {

// The saver on a simulated desktop of the request's size, after its load
// (which paints the first batch).
struct SaverRun {
  explicit SaverRun(const StillRequest& request) : Desktop("", request.Width, request.Height) {}
  platform::fake::FakeDesktop Desktop;
  ModuleVariables Module;
  platform::WindowHandle Window = 0;
};

[[nodiscard]] std::unique_ptr<SaverRun> StartSaver(const StillRequest& request) {
  const bool sizeFits = request.Width >= 1 && request.Height >= 1 && request.Width <= kMaxSide &&
                        request.Height <= kMaxSide &&
                        std::int64_t{request.Width} * request.Height <= kMaxPixels;
  if (!sizeFits || request.Batches < 1 || request.Batches > kMaxBatches ||
      !std::isfinite(request.Seed)) {
    return nullptr;
  }
  // An empty argument text: the saver mode in which mouse input is the only
  // way out, and no mouse comes here.
  auto run = std::make_unique<SaverRun>(request);
  run->Desktop.SetClock(request.Seed);
  run->Desktop.SetCallRecording(false);
  bool loaded = false;
  run->Desktop.Start([&] { loaded = LoadLumivane_S(run->Desktop, run->Module); });
  run->Window = run->Desktop.WindowTitled(kSaverTitle);
  if (!loaded || run->Window == 0) return nullptr;
  return run;
}

// The saver's picture as it stands, top-down; none when it is not the
// request's size.
[[nodiscard]] std::optional<Still> ReadStill(SaverRun& run, const StillRequest& request) {
  platform::Picture* picture = run.Desktop.PictureOf(run.Window);
  if (picture == nullptr || picture->Width() != request.Width ||
      picture->Height() != request.Height) {
    return std::nullopt;
  }
  Still still;
  still.Width = request.Width;
  still.Height = request.Height;
  still.Pixels.resize(static_cast<std::size_t>(request.Width) *
                      static_cast<std::size_t>(request.Height));
  const auto bits = picture->Bits();
  const auto width = static_cast<std::size_t>(request.Width);
  for (std::int32_t row = 0; row < request.Height; ++row) {
    // The picture's rows run bottom-up, the still's top-down.
    const std::size_t from = static_cast<std::size_t>(request.Height - 1 - row) * width;
    const std::size_t to = static_cast<std::size_t>(row) * width;
    for (std::size_t x = 0; x < width; ++x) still.Pixels[to + x] = bits[from + x] & 0x00FFFFFFU;
  }
  return still;
}

}  // namespace

std::optional<Still> RenderStill(const StillRequest& request,
                                 const std::function<void(std::int64_t)>& progress) {
  const std::unique_ptr<SaverRun> run = StartSaver(request);
  if (!run) return std::nullopt;
  if (progress) progress(1);
  for (std::int64_t painted = 1; painted < request.Batches && !run->Desktop.Ended(); ++painted) {
    run->Desktop.Tick();
    if (progress) progress(painted + 1);
  }
  if (run->Desktop.Ended()) return std::nullopt;
  return ReadStill(*run, request);
}

bool VisitStills(const StillRequest& request,
                 const std::function<bool(std::int64_t batchesPainted, const Still&)>& visit) {
  const std::unique_ptr<SaverRun> run = StartSaver(request);
  if (!run) return false;
  for (std::int64_t painted = 1; painted <= request.Batches; ++painted) {
    if (painted > 1) run->Desktop.Tick();
    if (run->Desktop.Ended()) return false;
    const std::optional<Still> still = ReadStill(*run, request);
    if (!still) return false;
    if (!visit(painted, *still)) return true;
  }
  return true;
}

}  // namespace lumivane::render
