// What the Windows desktop reads of the screen and the machine: the clock
// of the timers and of the frame pacing, the twips per pixel at the
// screen's resolution, and the display's refresh rate.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/form/twips.h"
#include "platform/win32/win32_desktop_state.h"

namespace lumivane::platform::win32 {

namespace {

constexpr std::int32_t kDefaultDpi = kTwipsPerInch / kDefaultTwipsPerPixel;

[[nodiscard]] std::int32_t TwipsPerPixelAt(int dpi) noexcept {
  if (dpi <= 0) dpi = kDefaultDpi;
  return std::max<std::int32_t>(kTwipsPerInch / dpi, 1);
}

}  // namespace

std::int64_t ClockNanoseconds() {
  static const std::int64_t frequency = [] {
    LARGE_INTEGER value{};
    QueryPerformanceFrequency(&value);
    return value.QuadPart > 0 ? value.QuadPart : std::int64_t{1};
  }();
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  // In two parts, so that a counter of many days does not overflow.
  const std::int64_t seconds = counter.QuadPart / frequency;
  const std::int64_t rest = counter.QuadPart % frequency;
  return seconds * 1'000'000'000 + rest * 1'000'000'000 / frequency;
}

TwipsScale ScreenScale(std::int32_t& dpiY) {
  HDC screen = GetDC(nullptr);
  const int dpiX = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : kDefaultDpi;
  const int dpiDown = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : kDefaultDpi;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  dpiY = dpiDown > 0 ? dpiDown : kDefaultDpi;
  return {TwipsPerPixelAt(dpiX), TwipsPerPixelAt(dpiDown)};
}

// 0 and 1 stand for the hardware's default rate, which the desktop does not
// tell: the pacer takes its fallback for them.
std::optional<double> DisplayRefreshRate() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return std::nullopt;
  const int rate = GetDeviceCaps(screen, VREFRESH);
  ReleaseDC(nullptr, screen);
  if (rate <= 1) return std::nullopt;
  return static_cast<double>(rate);
}

}  // namespace lumivane::platform::win32
