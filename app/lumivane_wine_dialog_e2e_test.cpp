// The settings dialog's scenarios (app/testing/dialog_suite.h) with the
// Windows program lumivane.scr under Wine on a private X server, with a
// window manager (openbox) and without one.  The Windows build's programs
// come from LUMIVANE_WINDOWS_BUILD; the Wine prefix is the run's own, made
// fresh before the first test.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/testing/dialog_host.h"
#include "app/testing/dialog_suite.h"
#include "app/testing/wine_dialog_host.h"
#include "app/testing/wine_run.h"

namespace lumivane {
namespace {

using testing::DialogOnHost;

const std::string kSaver = std::string(LUMIVANE_WINDOWS_BUILD) + "/app/lumivane.scr";

testing::WineRun* const kRun = testing::AddWineRun(LUMIVANE_WINE, LUMIVANE_WINESERVER,
                                                   LUMIVANE_WINEBOOT, LUMIVANE_WINE_DIALOG_E2E_DIR);

std::unique_ptr<testing::DialogHost> MakeWineHost(testing::Manager manager) {
  return std::make_unique<testing::WineDialogHost>(*kRun, kSaver, manager);
}

INSTANTIATE_TEST_SUITE_P(UnderWine, DialogOnHost,
                         ::testing::ValuesIn(testing::DesktopsOf(MakeWineHost)),
                         testing::DesktopName);

}  // namespace
}  // namespace lumivane
