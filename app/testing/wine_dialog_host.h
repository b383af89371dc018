// The dialog's host of the Windows program lumivane.scr under Wine on
// Xvfb, in the run's Wine prefix: Wine draws the window's frame itself, and
// wakes later than the Linux program.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/dialog_host.h"
#include "app/testing/e2e_constants.h"
#include "app/testing/wine_run.h"
#include "platform/x11/testing/xvfb_session.h"

namespace lumivane::testing {

class WineDialogHost final : public DialogHost {
 public:
  // Runs saver, the Windows build's lumivane.scr, in the run's prefix;
  // screenshots go to the run's screens folder.
  WineDialogHost(const WineRun& run, std::string saver, Manager manager);
  // Every Wine program of the host goes before its X server does, so that
  // the next host finds no window of this one.
  ~WineDialogHost() override;

  [[nodiscard]] std::chrono::milliseconds Patience() const override { return e2e::kWinePatience; }
  [[nodiscard]] std::chrono::milliseconds RepaintDelay() const override {
    return std::chrono::milliseconds{300};
  }

 protected:
  [[nodiscard]] ::testing::AssertionResult CanStart() const override;
  [[nodiscard]] std::unique_ptr<platform::x11::testing::ProgramRun> Start(
      const std::vector<std::string>& arguments) const override;
  [[nodiscard]] DialogView View(std::vector<std::uint32_t> pixels, int width,
                                int height) const override;
  // Without a window manager nothing gives a framed window of Wine's the X
  // input focus: the server's own focus follows the pointer, so the keys
  // reach the dialog while the pointer rests on it.
  [[nodiscard]] ::testing::AssertionResult TakeTheKeys() const override;

 private:
  const WineRun& wine_;
  std::string saver_;
};

}  // namespace lumivane::testing
