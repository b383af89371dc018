// The settings dialog's scenarios, written once for every host that runs it
// (app/testing/dialog_host.h): its gradient, preview and captions, the
// change and back buttons worked with the mouse and the keyboard, and the
// focus rectangle.  Each host's test program instantiates DialogOnHost
// over its desktops:
//
//   INSTANTIATE_TEST_SUITE_P(OnXvfb, DialogOnHost, ValuesIn(DesktopsOf(MakeHost)),
//                            DesktopName);
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/testing/dialog_host.h"
#include "app/testing/dialog_screen.h"

namespace lumivane::testing {

// Makes a host of the dialog on a desktop with or without a window manager.
using HostMaker = std::unique_ptr<DialogHost> (*)(Manager manager);

// A desktop the dialog's scenarios run on, and the host that runs it there.
struct DialogDesktop {
  Manager WindowManager;
  HostMaker MakeHost;
};

// The host's desktops: without a window manager and under openbox.
[[nodiscard]] std::vector<DialogDesktop> DesktopsOf(HostMaker makeHost);
// The test name of a desktop, ManagerName's.
[[nodiscard]] std::string DesktopName(const ::testing::TestParamInfo<DialogDesktop>& info);
void PrintTo(const DialogDesktop& desktop, std::ostream* out);

class DialogOnHost : public ::testing::TestWithParam<DialogDesktop> {
 protected:
  // Opens the dialog with the arguments on a new host of the desktop, the
  // last host's programs and screen gone first.
  ::testing::AssertionResult Open(const std::vector<std::string>& arguments);

  // Waits until the focus rectangle shows on the one button and not on the
  // other.
  [[nodiscard]] bool FocusShowsOn(const dialog_screen::Area& focused,
                                  const dialog_screen::Area& other) const;

  // Presses the change button with down and lets it go with up: it shows
  // pressed in while held, clicks nothing yet, and once let go re-rolls the
  // preview's brushes.  Looks are kept under the name.
  void PressTheChangeButton(const std::function<void()>& down, const std::function<void()>& up,
                            const std::string& name) const;

  // A look kept under what it shows and the desktop's name.
  void Keep(const DialogView& view, const std::string& what) const;

  std::unique_ptr<DialogHost> host;
};

}  // namespace lumivane::testing
