// The settings dialog's scenarios (app/testing/dialog_suite.h) with the
// Linux program `lumivane` on a real X server, with a window manager
// (openbox) and without one.
#include <gtest/gtest.h>

#include <memory>

#include "app/testing/dialog_host.h"
#include "app/testing/dialog_suite.h"
#include "app/testing/e2e_constants.h"
#include "app/testing/native_dialog_host.h"

namespace lumivane {
namespace {

using testing::DialogOnHost;

std::unique_ptr<testing::DialogHost> MakeNativeHost(testing::Manager manager) {
  return std::make_unique<testing::NativeDialogHost>(e2e::kProgram, manager);
}

INSTANTIATE_TEST_SUITE_P(OnXvfb, DialogOnHost,
                         ::testing::ValuesIn(testing::DesktopsOf(MakeNativeHost)),
                         testing::DesktopName);

}  // namespace
}  // namespace lumivane
