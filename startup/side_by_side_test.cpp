// The saver and the settings dialog side by side in one process, on one
// desktop: each paints only its own surface with its own brush.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "saver/saver_window.h"
#include "saver/testing/saver_probe.h"
#include "settings/testing/dialog_run.h"

namespace lumivane {

namespace {

using platform::fake::FakeDesktop;
using platform::fake::kMillisecond;
using testing_support::ReferenceFrame;

bool Disjoint(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
  const auto* aEnd = a.data() + a.size();
  const auto* bEnd = b.data() + b.size();
  return aEnd <= b.data() || bEnd <= a.data();
}

bool SameStep(const HueStep& a, const HueStep& b) {
  return a.StepFraction == b.StepFraction && a.StepRed == b.StepRed && a.StepGreen == b.StepGreen &&
         a.StepBlue == b.StepBlue && a.StepOvershoot == b.StepOvershoot &&
         a.StepSpread == b.StepSpread;
}

TEST(SideBySide, SaverAndDialogNeverTouchEachOthersSurfaceBackupOrScratch) {
  FakeDesktop d("/c", 640, 480);
  d.SetClock(100.0);
  ModuleVariables module;
  Lumivane_P* dialog = nullptr;
  d.Start([&] {
    ASSERT_TRUE(LoadLumivane_S(d, module));
    dialog = LoadLumivane_P(d, module);
    ASSERT_NE(dialog, nullptr);
    dialog->Show();
  });
  ASSERT_NE(dialog, nullptr);
  const Lumivane_S& saver = *d.FindForm<Lumivane_S>();
  const PixelSurface& saverSurface = SaverProbe::Surface(saver);
  const PixelSurface& dialogSurface = DialogProbe::Surface(*dialog);
  const platform::WindowHandle dialogWindow = d.WindowTitled(kSettingsTitle);

  // The saver's timer ticks every 5 ms; the dialog's first tick starts its
  // loop, inside which everything else runs.
  std::optional<HueStep> saverStep;  // as the saver's last batch left it
  for (std::int64_t t = 2; t < 200; t += 5) {
    d.ScheduleAt(t * kMillisecond, [&] {
      const HueStep dialogStep = DialogProbe::Painter(*dialog).Step;
      d.PostTick();
      d.DispatchEvents();
      // A saver batch leaves the dialog's hue scratch alone.
      EXPECT_TRUE(SameStep(DialogProbe::Painter(*dialog).Step, dialogStep));
      saverStep = SaverProbe::Painter(saver).Step;
    });
  }
  d.SetStopTime(200 * kMillisecond);
  std::array<PreviewBrush, kPreviewBrushCount> before{};
  int compared = 0;
  d.OnWaitForNextFrame = [&](std::int64_t wait) {
    // The dialog's frames leave the saver's hue scratch alone.
    if (saverStep) {
      EXPECT_TRUE(SameStep(SaverProbe::Painter(saver).Step, *saverStep)) << wait;
    }
    // The frame shows the dialog's own dabs on its own white background.
    if (wait > 1) {
      EXPECT_EQ(d.BoxScreen(dialogWindow, "Display").Pixels,
                ReferenceFrame(dialogSurface.Width, dialogSurface.Height, before))
          << wait;
      ++compared;
    }
    EXPECT_TRUE(std::all_of(dialogSurface.Backup.begin(), dialogSurface.Backup.end(),
                            [](std::uint32_t v) { return v == 0x00FFFFFFU; }));
    EXPECT_TRUE(std::equal(dialogSurface.PixelValues.begin(), dialogSurface.PixelValues.end(),
                           dialogSurface.Backup.begin()));
    before = DialogProbe::Brushes(*dialog);
  };
  d.PostTick();  // the first tick of both timers
  d.DispatchEvents();
  EXPECT_EQ(d.State(), platform::fake::ProgramState::Stopped);
  EXPECT_GE(compared, 10);

  // The two surfaces lie in different pictures, with different backups.
  EXPECT_TRUE(Disjoint(saverSurface.PixelValues, dialogSurface.PixelValues));
  EXPECT_NE(saverSurface.Backup.data(), dialogSurface.Backup.data());
  // The saver's dabs are all permanent: its pixels are its backup, and it
  // has painted; nothing of the dialog's temporary dabs is left there.
  EXPECT_TRUE(std::equal(saverSurface.PixelValues.begin(), saverSurface.PixelValues.end(),
                         saverSurface.Backup.begin()));
  EXPECT_FALSE(std::all_of(saverSurface.Backup.begin(), saverSurface.Backup.end(),
                           [](std::uint32_t v) { return v == 0x00FFFFFFU; }));
  EXPECT_EQ(saverSurface.SpanCount, 0);
  // Both painters turned hues, so the scratch checks above meant something.
  const auto& brushes = DialogProbe::Brushes(*dialog);
  EXPECT_TRUE(std::any_of(brushes.begin(), brushes.end(),
                          [](const PreviewBrush& b) { return b.Kind == kKindHue; }));
}

}  // namespace

}  // namespace lumivane
