// The dialog's host of the Linux program of this build on Xvfb, whose
// window is its inner area and which takes the input focus itself.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/dialog_host.h"
#include "platform/x11/testing/xvfb_session.h"

namespace lumivane::testing {

class NativeDialogHost final : public DialogHost {
 public:
  // Runs the program; screenshots go to e2e-screens in the working folder.
  NativeDialogHost(std::string program, Manager manager);

  [[nodiscard]] std::chrono::milliseconds Patience() const override {
    return platform::x11::testing::kPatience;
  }
  [[nodiscard]] std::chrono::milliseconds RepaintDelay() const override {
    return std::chrono::milliseconds{100};
  }
  // The program's process, for what the tests read of it.
  [[nodiscard]] pid_t Pid() const noexcept { return ProgramPid(); }

 protected:
  [[nodiscard]] ::testing::AssertionResult CanStart() const override;
  [[nodiscard]] std::unique_ptr<platform::x11::testing::ProgramRun> Start(
      const std::vector<std::string>& arguments) const override;
  [[nodiscard]] DialogView View(std::vector<std::uint32_t> pixels, int width,
                                int height) const override;
  // The dialog has the X input focus, with a window manager or without.
  [[nodiscard]] ::testing::AssertionResult TakeTheKeys() const override;

 private:
  std::string program_;
};

}  // namespace lumivane::testing
