/*
 * Runs the Linux program on Xvfb for the shared dialog scenarios, supplying what is particular to
 * this host: the check before the start, the process itself, the reading of a screenshot and the
 * wait for the input focus.
 */
#include "app/testing/native_dialog_host.h"

// After the test framework: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>

#include <filesystem>
#include <utility>

namespace lumivane::testing {

using platform::x11::testing::ProgramRun;

NativeDialogHost::NativeDialogHost(std::string program, Manager manager)
    : DialogHost(manager, "e2e-screens"), program_(std::move(program)) {}

::testing::AssertionResult NativeDialogHost::CanStart() const {
  if (!std::filesystem::exists(program_)) {
    return ::testing::AssertionFailure() << program_ << " is missing";
  }
  return ::testing::AssertionSuccess();
}

std::unique_ptr<ProgramRun> NativeDialogHost::Start(
    const std::vector<std::string>& arguments) const {
  return std::make_unique<ProgramRun>(program_, Session().Name(), arguments);
}

DialogView NativeDialogHost::View(std::vector<std::uint32_t> pixels, int width, int height) const {
  return DialogView::OfInnerWindow(std::move(pixels), width, height);
}

::testing::AssertionResult NativeDialogHost::TakeTheKeys() const {
  Display* display = Session().Connection();
  // Nothing here sets the focus; it only waits until the X server names the dialog's window as its
  // holder. The type is written ::Window because plain Window is the host's own method.
  const bool focused = WaitFor([&] {
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus == Window();
  });
  if (!focused) return ::testing::AssertionFailure() << "the dialog does not have the input focus";
  return ::testing::AssertionSuccess();
}

}  // namespace lumivane::testing
