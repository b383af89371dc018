/*
 * Drives the settings dialog on a private X server and reads its state back from pixels. Open
 * starts the program through the derived host's Start, finds the window by its title and stores it
 * in window_, which Look, ScreenOrigin and PointAt then work on. Look fetches the window's pixels
 * and lets the host's View turn them into a DialogView, which knows where the inner area begins.
 * Waiting goes through the host's Patience, so one scenario can suit programs of different speed.
 */
#include "app/testing/dialog_host.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "settings/settings_dialog.h"

namespace lumivane::testing {

using dialog_screen::kCentreLine;
using dialog_screen::kDialogHeight;
using dialog_screen::kDialogWidth;
using dialog_screen::kPreview;
using e2e::kSettingsTitle;
using e2e::kWhite;
using platform::x11::testing::ProgramRun;
using platform::x11::testing::WaitUntil;
using platform::x11::testing::WindowId;
using platform::x11::testing::WindowManagerRun;

std::string ManagerName(Manager manager) {
  return manager == Manager::Openbox ? "UnderOpenbox" : "WithoutWindowManager";
}

// --- DialogView ---

DialogView::DialogView(std::vector<std::uint32_t> pixels, int width, int height)
    : pixels_(std::move(pixels)), width_(width), height_(height) {}

// The offsets stay 0, as the window has no frame of its own drawn in its pixels.
DialogView DialogView::OfInnerWindow(std::vector<std::uint32_t> pixels, int width, int height) {
  DialogView view(std::move(pixels), width, height);
  view.valid_ = width == kDialogWidth && height == kDialogHeight;
  return view;
}

// Pixels lie row by row, so an index splits into column and row: in a window 650 wide, index 13005
// gives left 5 and top 20.
DialogView DialogView::FoundByGradient(std::vector<std::uint32_t> pixels, int width, int height) {
  DialogView view(std::move(pixels), width, height);
  const auto found = std::find(view.pixels_.begin(), view.pixels_.end(), GradientRgb(0));
  if (found == view.pixels_.end() || width <= 0) return view;
  const auto at = static_cast<int>(found - view.pixels_.begin());
  view.left_ = at % width;
  view.top_ = at / width;
  // The whole inner area must fit from that point on, or At could read past a row or the buffer.
  view.valid_ = view.left_ + kDialogWidth <= width && view.top_ + kDialogHeight <= height;
  return view;
}

bool DialogView::ShowsThePreviewRunning() const {
  // The corner test must come first: an unpainted black window would pass the loop below, since
  // black is not white either.
  if (!valid_ || At(kPreview.Left, kPreview.Top) != kWhite) return false;
  for (int py = kPreview.Top; py < kPreview.Top + kPreview.Height; ++py) {
    if (At(kCentreLine, py) != kWhite) return true;
  }
  return false;
}

void DialogView::Save(const std::string& path) const {
  if (!valid_) {
    (void)platform::x11::testing::SavePng(path, pixels_, width_, height_);
    return;
  }
  std::vector<std::uint32_t> inner;
  for (int y = 0; y < kDialogHeight; ++y) {
    for (int x = 0; x < kDialogWidth; ++x) inner.push_back(At(x, y));
  }
  (void)platform::x11::testing::SavePng(path, inner, kDialogWidth, kDialogHeight);
}

std::uint32_t DialogView::GradientRgb(int row) {
  return GradientColour(row, static_cast<double>(kDialogHeight));
}

// --- DialogHost ---

DialogHost::DialogHost(Manager manager, std::string screens)
    : manager_(manager), screens_(std::move(screens)) {
  // A failed server gets no window manager; the constructor cannot report this, so Open does.
  if (manager == Manager::Openbox && !x_.Failed()) {
    windowManager_ = std::make_unique<WindowManagerRun>(x_);
  }
}

DialogHost::~DialogHost() = default;

::testing::AssertionResult DialogHost::Open(const std::vector<std::string>& arguments) {
  if (x_.Failed()) return ::testing::AssertionFailure() << x_.Why();
  if (windowManager_ && !windowManager_->Started()) {
    return ::testing::AssertionFailure() << windowManager_->Why();
  }
  if (auto startable = CanStart(); !startable) return startable;
  x_.MovePointer(600, 460);
  run_ = Start(arguments);
  if (!run_->Started()) return ::testing::AssertionFailure() << "the program did not start";
  if (!WaitFor([&] { return x_.Viewable(x_.FindTitled(kSettingsTitle)); })) {
    return ::testing::AssertionFailure() << "no window titled " << kSettingsTitle << " showed";
  }
  // Looked up again because the window may have gone since the wait ended. It must be set before
  // the next wait, whose Look reads it.
  window_ = x_.FindTitled(kSettingsTitle);
  if (window_ == 0) return ::testing::AssertionFailure() << "the dialog's window went";
  if (!WaitFor([&] { return Look().ShowsThePreviewRunning(); })) {
    return ::testing::AssertionFailure() << "no gradient, or the preview shows no dabs";
  }
  return TakeTheKeys();
}

DialogView DialogHost::Look() const {
  int width = 0;
  int height = 0;
  auto pixels = x_.WindowPixels(window_, width, height);
  return View(std::move(pixels), width, height);
}

// Sums the offsets from the window up to the root. A window at (5, 20) in a frame at (100, 80)
// with a border of 1 begins at (106, 101). Empty when a window on the way has no geometry.
std::optional<std::pair<int, int>> DialogHost::ScreenOrigin() const {
  int left = 0;
  int top = 0;
  for (WindowId at = window_; at != x_.Root();) {
    const auto geometry = x_.Geometry(at);
    if (!geometry) return std::nullopt;
    left += geometry->X + geometry->BorderWidth;
    top += geometry->Y + geometry->BorderWidth;
    at = geometry->Parent;
  }
  return std::pair{left, top};
}

bool DialogHost::PointAt(const dialog_screen::Area& area) const {
  const DialogView view = Look();
  const auto origin = ScreenOrigin();
  if (!origin || !view.Valid()) return false;
  // Three offsets add up: the window on the screen, the inner area in the window, and the area's
  // middle, rounded down.
  x_.MovePointer(origin->first + view.Left() + area.Left + area.Width / 2,
                 origin->second + view.Top() + area.Top + area.Height / 2);
  return true;
}

// Also empty when no program has been started.
std::optional<int> DialogHost::WaitForExit() {
  if (!run_) return std::nullopt;
  return run_->WaitForExit(Patience());
}

bool DialogHost::Running() { return run_ && run_->Running(); }

bool DialogHost::WaitFor(const std::function<bool()>& condition) const {
  return WaitUntil(condition, Patience());
}

void DialogHost::Keep(const DialogView& view, const std::string& name) const {
  std::filesystem::create_directories(screens_);
  view.Save(screens_ + "/" + name + ".png");
}

void DialogHost::KeepScreenshot(const std::string& name) const {
  int width = 0;
  int height = 0;
  const auto pixels = x_.Screenshot(width, height);
  std::filesystem::create_directories(screens_);
  (void)platform::x11::testing::SavePng(screens_ + "/" + name + ".png", pixels, width, height);
}

pid_t DialogHost::ProgramPid() const noexcept { return run_ ? run_->Pid() : -1; }

}  // namespace lumivane::testing
