#include "tools/render/still_renderer.h"

#include <cmath>

#include "platform/fake/fake_desktop.h"
#include "program/window_titles.h"
#include "saver/saver_window.h"

namespace lumivane::render {

std::optional<Still> RenderStill(const StillRequest& request,
                                 const std::function<void(std::int64_t)>& progress) {
  const bool sizeFits = request.Width >= 1 && request.Height >= 1 && request.Width <= kMaxSide &&
                        request.Height <= kMaxSide &&
                        std::int64_t{request.Width} * request.Height <= kMaxPixels;
  if (!sizeFits || request.Batches < 1 || request.Batches > kMaxBatches ||
      !std::isfinite(request.Seed)) {
    return std::nullopt;
  }

  // An empty argument text: the saver mode in which mouse input is the only
  // way out, and no mouse comes here.
  platform::fake::FakeDesktop desktop("", request.Width, request.Height);
  desktop.SetClock(request.Seed);
  desktop.SetCallRecording(false);
  ModuleVariables module;
  bool loaded = false;
  desktop.Start([&] { loaded = LoadLumivane_S(desktop, module); });
  const platform::WindowHandle window = desktop.WindowTitled(kSaverTitle);
  if (!loaded || window == 0) return std::nullopt;
  if (progress) progress(1);
  for (std::int64_t painted = 1; painted < request.Batches && !desktop.Ended(); ++painted) {
    desktop.Tick();
    if (progress) progress(painted + 1);
  }
  if (desktop.Ended()) return std::nullopt;

  platform::Picture* picture = desktop.PictureOf(window);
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

}  // namespace lumivane::render
