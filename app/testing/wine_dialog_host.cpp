/*
 * Fills in DialogHost's hooks for a program run through Wine. Start takes the Wine program from
 * the run's prefix and the destructor shuts that prefix down, so WineRun::SetUp must have made it
 * first.
 */
#include "app/testing/wine_dialog_host.h"

#include <filesystem>
#include <utility>

namespace lumivane::testing {

using platform::x11::testing::ProgramRun;

// Keeps only a reference to the run, which must therefore outlive the host.
WineDialogHost::WineDialogHost(const WineRun& run, std::string saver, Manager manager)
    : DialogHost(manager, run.WorkFolder() + "/screens"), wine_(run), saver_(std::move(saver)) {}

// This body runs before DialogHost's destructor, so the base is still whole while Wine ends.
WineDialogHost::~WineDialogHost() { wine_.Prefix().Shutdown(); }

::testing::AssertionResult WineDialogHost::CanStart() const {
  if (!std::filesystem::exists(saver_)) {
    return ::testing::AssertionFailure()
           << saver_ << " is missing: run `make windows` to build the Windows program first";
  }
  if (!wine_.Problem().empty()) return ::testing::AssertionFailure() << wine_.Problem();
  return ::testing::AssertionSuccess();
}

std::unique_ptr<ProgramRun> WineDialogHost::Start(const std::vector<std::string>& arguments) const {
  std::vector<std::string> words = {saver_};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The prefix is not passed: Wine finds it through WINEPREFIX, which WinePrefix's constructor
  // exported into this process.
  return std::make_unique<ProgramRun>(wine_.Prefix().Wine(), Session().Name(), words);
}

DialogView WineDialogHost::View(std::vector<std::uint32_t> pixels, int width, int height) const {
  return DialogView::FoundByGradient(std::move(pixels), width, height);
}

::testing::AssertionResult WineDialogHost::TakeTheKeys() const {
  // On the gradient, away from every control; no click.
  if (Desktop() == Manager::Absent && !PointAt({4, 150, 1, 1})) {
    return ::testing::AssertionFailure() << "the dialog cannot be found on the screen";
  }
  // With a window manager this is reached without moving the pointer.
  return ::testing::AssertionSuccess();
}

}  // namespace lumivane::testing
