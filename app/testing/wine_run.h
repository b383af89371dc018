// What the test programs of the Windows build under Wine share: the run's
// own Wine prefix, made fresh before the first test and shut down with Wine's
// programs after the last, and the screenshots kept in the run's work
// folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/testing/wine_prefix.h"
#include "platform/x11/testing/xvfb_session.h"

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

}  // namespace lumivane::testing
