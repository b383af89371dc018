// What the test programs of the Windows build under Wine share: the run's
// own Wine prefix, made fresh before the first test and shut down with Wine's
// programs after the last, the screenshots kept in the run's work folder,
// and the settings dialog as a window's pixels.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/testing/dialog_screen.h"
#include "app/testing/wine_prefix.h"
#include "platform/x11/testing/xvfb_session.h"
#include "settings/settings_dialog.h"

namespace lumivane::testing {

// The run's Wine prefix in workFolder/prefix, and its screenshots in
// workFolder/screens.  Registered as a test environment (AddWineRun), it is
// made before the first test and its Wine programs go after the last.
class WineRun final : public ::testing::Environment {
 public:
  WineRun(std::string wine, std::string server, std::string boot, std::string workFolder)
      : wine_(std::move(wine)),
        server_(std::move(server)),
        boot_(std::move(boot)),
        workFolder_(std::move(workFolder)) {}

  void SetUp() override {
    prefix_ = std::make_unique<WinePrefix>(wine_, server_, boot_, workFolder_ + "/prefix");
    problem_ = prefix_->MakeFresh();
  }
  void TearDown() override {
    if (prefix_) prefix_->Shutdown();
  }

  // Only once the run has started (SetUp).
  [[nodiscard]] WinePrefix& Prefix() const { return *prefix_; }
  // Why the prefix could not be made; empty when it was.
  [[nodiscard]] const std::string& Problem() const noexcept { return problem_; }
  [[nodiscard]] const std::string& WorkFolder() const noexcept { return workFolder_; }

  // A screenshot kept under the name, to be looked at.
  void Keep(const std::vector<std::uint32_t>& pixels, int width, int height,
            const std::string& name) const {
    std::filesystem::create_directories(workFolder_ + "/screens");
    (void)platform::x11::testing::SavePng(workFolder_ + "/screens/" + name + ".png", pixels, width,
                                          height);
  }

 private:
  std::string wine_;
  std::string server_;
  std::string boot_;
  std::string workFolder_;
  std::unique_ptr<WinePrefix> prefix_;
  std::string problem_;
};

// The run of a test program, registered with GoogleTest, which owns it.
inline WineRun* AddWineRun(std::string wine, std::string server, std::string boot,
                           std::string workFolder) {
  auto* run =
      new WineRun(std::move(wine), std::move(server), std::move(boot), std::move(workFolder));
  ::testing::AddGlobalTestEnvironment(run);
  return run;
}

// The settings dialog's window as the server shows it, with where its inner
// area begins: the first pixel of the gradient's top row, dark blue
// (0, 0, 30), which nothing of a frame has.
class DialogShot {
 public:
  DialogShot(const platform::x11::testing::XvfbSession& x,
             platform::x11::testing::WindowId window) {
    pixels_ = x.WindowPixels(window, width_, height_);
    const auto found = std::find(pixels_.begin(), pixels_.end(), GradientRgb(0));
    if (found == pixels_.end() || width_ <= 0) return;
    const auto at = static_cast<int>(found - pixels_.begin());
    left_ = at % width_;
    top_ = at / width_;
    valid_ = left_ + dialog_screen::kDialogWidth <= width_ &&
             top_ + dialog_screen::kDialogHeight <= height_;
  }
  [[nodiscard]] bool Valid() const noexcept { return valid_; }
  [[nodiscard]] int Left() const noexcept { return left_; }
  [[nodiscard]] int Top() const noexcept { return top_; }
  // A pixel of the inner area; white where there is no dialog to read.
  [[nodiscard]] std::uint32_t At(int x, int y) const {
    if (!valid_) return dialog_screen::kWhite;
    return pixels_[static_cast<std::size_t>(top_ + y) * width_ + (left_ + x)];
  }
  // Whether the dialog shows with its preview running: the preview's white
  // corner (a new window shows black until its first paint) and dabs on its
  // centre line.
  [[nodiscard]] bool ShowsThePreviewRunning() const {
    using dialog_screen::kCentreLine;
    using dialog_screen::kPreview;
    if (!valid_ || At(kPreview.Left, kPreview.Top) != dialog_screen::kWhite) return false;
    for (int py = kPreview.Top; py < kPreview.Top + kPreview.Height; ++py) {
      if (At(kCentreLine, py) != dialog_screen::kWhite) return true;
    }
    return false;
  }
  // The inner area kept under the name, or the whole window where the
  // dialog could not be found in it.
  void Keep(const WineRun& run, const std::string& name) const {
    if (!valid_) {
      run.Keep(pixels_, width_, height_, name);
      return;
    }
    std::vector<std::uint32_t> inner;
    for (int y = 0; y < dialog_screen::kDialogHeight; ++y) {
      for (int x = 0; x < dialog_screen::kDialogWidth; ++x) inner.push_back(At(x, y));
    }
    run.Keep(inner, dialog_screen::kDialogWidth, dialog_screen::kDialogHeight, name);
  }
  // The gradient's colour of an inner row.
  [[nodiscard]] static std::uint32_t GradientRgb(int row) {
    return GradientColour(row, static_cast<double>(dialog_screen::kDialogHeight));
  }

 private:
  std::vector<std::uint32_t> pixels_;
  int width_ = 0;
  int height_ = 0;
  int left_ = 0;
  int top_ = 0;
  bool valid_ = false;
};

}  // namespace lumivane::testing
