// What the settings dialog's tests share: the view of the dialog's state,
// a dialog run on the fake desktop, scripted re-rolls and reference frames.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/dab_painter.h"
#include "engine/testing/single_steps.h"
#include "engine/trig.h"
#include "platform/fake/fake_desktop.h"
#include "program/window_titles.h"
#include "settings/preview_brush.h"
#include "settings/settings_dialog.h"

namespace lumivane {

struct DialogProbe {
  static const PixelSurface& Surface(const Lumivane_P& d) { return d.Surface; }
  static const std::array<PreviewBrush, kPreviewBrushCount>& Brushes(const Lumivane_P& d) {
    return d.PreviewBrushes;
  }
  static const DabPainter& Painter(const Lumivane_P& d) { return d.Painter; }
  static std::int16_t PreviewRunning(const Lumivane_P& d) { return d.PreviewRunning; }
};

namespace testing_support {

using testing_support::Below;

// The draws of one brush's re-roll, in the order the re-roll makes them.
// The defaults give a brush that leaves white white (a mix towards white),
// standing in the middle of the box (phase pi / 2), away from the rows that
// brushes at phase 0 and pi cover.
struct Roll {
  float Phase = 0.25f;
  float Step = 0.0f;
  float Kind = 0.2f;
  float Alpha = 0.5f;  // drawn only for Kinds 0 and 1
  float RingFactor = 0.0f;
  float Ring = 0.0f;
  float Red = Below(1.0f);
  float Green = Below(1.0f);
  float Blue = Below(1.0f);
  float HalfSize = 0.0f;  // second pass
  float EdgeChoice = 0.9f;
  float EdgeValue = 0.0f;
};

// All draws of a re-roll: the first pass over the twenty brushes, then the
// second.  Brushes not given are the default roll.
inline std::vector<float> RollDraws(const std::vector<Roll>& given) {
  std::vector<Roll> rolls(kPreviewBrushCount);
  for (std::size_t i = 0; i < given.size(); ++i) rolls[i] = given[i];
  std::vector<float> draws;
  for (const Roll& r : rolls) {
    draws.insert(draws.end(), {r.Phase, r.Step, r.Kind});
    if (r.Kind < 0.85f) draws.push_back(r.Alpha);
    draws.insert(draws.end(), {r.RingFactor, r.Ring, r.Red, r.Green, r.Blue});
  }
  for (const Roll& r : rolls) draws.insert(draws.end(), {r.HalfSize, r.EdgeChoice, r.EdgeValue});
  return draws;
}

// A hard-edged solid red disc 30 pixels across at the given phase draw.
inline Roll RedDisc(float phaseDraw) {
  Roll r;
  r.Phase = phaseDraw;
  r.Alpha = Below(1.0f);  // 255
  r.Green = 0.0f;
  r.Blue = 0.0f;
  return r;
}

// The dialog shown by Main in the /c mode on an 800 x 600 desktop, the
// mouse at (500, 400).  Timer1's first tick comes at 1 ms; everything else
// the test schedules before Run.
class DialogRun {
 public:
  DialogRun() : desktop_("/c", 800, 600) {
    desktop_.SetCursorPosition(platform::ScreenPoint{500, 400});
    desktop_.SetClock(1234.5);
    desktop_.ScheduleAt(platform::fake::kMillisecond, [this] { desktop_.PostTick(); });
  }

  platform::fake::FakeDesktop& Desktop() { return desktop_; }
  ModuleVariables& Module() { return module_; }

  void Run() {
    // As start-up runs the /c mode: the dialog shown modally, then the end.
    desktop_.Start([this] {
      ShowLumivane_P(desktop_, module_);
      desktop_.End();
    });
  }
  [[nodiscard]] platform::WindowHandle Window() const {
    return desktop_.WindowTitled(kSettingsTitle);
  }
  [[nodiscard]] Lumivane_P& Dialog() const { return *desktop_.FindForm<Lumivane_P>(); }
  [[nodiscard]] const PixelSurface& Surface() const { return DialogProbe::Surface(Dialog()); }
  [[nodiscard]] const std::array<PreviewBrush, kPreviewBrushCount>& Brushes() const {
    return DialogProbe::Brushes(Dialog());
  }
  [[nodiscard]] const platform::ShownImage& DisplayScreen() const {
    return desktop_.BoxScreen(Window(), "Display");
  }
  // Posts a click on the control at the given time.
  void ClickAt(std::int64_t at, std::string control) {
    desktop_.ScheduleAt(at, [this, control] { desktop_.PostClick(Window(), control); });
  }

 private:
  platform::fake::FakeDesktop desktop_;
  ModuleVariables module_;
};

// What the box shows for a frame painted from the brushes as they stood
// before it, on a white width x height surface, top row first.
inline std::vector<std::uint32_t> ReferenceFrame(
    std::int32_t width, std::int32_t height,
    const std::array<PreviewBrush, kPreviewBrushCount>& brushes) {
  std::vector<std::uint32_t> block(static_cast<std::size_t>(width * height));
  PixelSurface surface;
  (void)BindSurface(surface, block, width, height);
  FillSurface(surface, 255, 255, 255);
  DabPainter painter;
  painter.Brush.LogSpans = kOn;
  for (const PreviewBrush& brush : brushes) {
    LoadPreviewBrush(painter.Brush, brush);
    const auto y = static_cast<float>(Cosine(static_cast<double>(brush.Phase)) * 50.0);
    painter.StampDab(surface, brush.CenterX,
                     static_cast<float>(static_cast<double>(y) + surface.HalfHeight));
  }
  std::vector<std::uint32_t> topDown;
  for (std::int32_t row = height - 1; row >= 0; --row) {
    topDown.insert(topDown.end(), block.begin() + row * width, block.begin() + (row + 1) * width);
  }
  return topDown;
}

}  // namespace testing_support
}  // namespace lumivane
