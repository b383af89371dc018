#include "saver/saver_window.h"

#include <cmath>
#include <limits>
#include <span>
#include <utility>

#include "engine/numeric.h"
#include "program/mode_character.h"
#include "program/surface_attachment.h"
#include "program/window_titles.h"

namespace lumivane {

namespace {

constexpr std::int32_t kBatchPasses = 500;
constexpr std::int32_t kTicksPerPicture = 100;
constexpr std::int32_t kSmearBlocks = 6000;
constexpr std::int32_t kSmearBlockSide = 256;

[[nodiscard]] platform::FormDesign SaverDesign() {
  platform::FormDesign design;
  design.Title = std::string(kSaverTitle);
  design.Border = false;
  design.ShowInTaskbar = false;
  design.KeyPreview = true;
  design.AutoRedraw = false;  // its device context draws straight onto the screen
  design.PictureBoxes.push_back(
      {.Name = "Pic_IME", .Bounds = {0, 0, 495, 435}, .BackColour = 0x000000, .Border = false});
  return design;
}

}  // namespace

std::unique_ptr<Lumivane_S> Lumivane_S::Create(platform::Platform& platform,
                                               ModuleVariables& module) {
  std::unique_ptr<Lumivane_S> form(new Lumivane_S(platform, module));
  if (!form->window_) return nullptr;
  return form;
}

Lumivane_S::Lumivane_S(platform::Platform& platform, ModuleVariables& module)
    : platform_(platform), module_(module) {
  platform::FormEvents events;
  events.Resize = [this] { Form_Resize(); };
  events.MouseDown = [this](std::int16_t button, std::int16_t shift, float x, float y) {
    Form_MouseDown(button, shift, x, y);
  };
  events.MouseMove = [this](std::int16_t button, std::int16_t shift, float x, float y) {
    Form_MouseMove(button, shift, x, y);
  };
  window_ = platform_.CreateForm(SaverDesign(), std::move(events));
  if (window_) Timer1 = window_->CreateTimer(1, [this] { Timer1_Timer(); });
}

Lumivane_S::~Lumivane_S() = default;

bool LoadLumivane_S(platform::Platform& platform, ModuleVariables& module) {
  auto form = Lumivane_S::Create(platform, module);
  if (!form) return false;
  Lumivane_S& saver = *form;
  platform.KeepLoaded(std::move(form));
  saver.Form_Load();
  return true;
}

void Lumivane_S::Form_Load() {
  window_->SetSize(platform_.ScreenWidth(), platform_.ScreenHeight());
  window_->MoveTo(0, 0);
  TickCount = 0;
  window_->SetWindowState(platform::WindowState::Normal);
  window_->Show();
  (void)window_->SetTopmost();
  platform_.Randomize();
  if (Timer1) Timer1->SetEnabled(true);
}

void Lumivane_S::Form_MouseDown(std::int16_t /*button*/, std::int16_t /*shift*/, float /*x*/,
                                float /*y*/) {
  EndSaver();
}

void Lumivane_S::Form_MouseMove(std::int16_t /*button*/, std::int16_t /*shift*/, float x, float y) {
  // Started without arguments, the saver never ends on movement.
  if (platform_.ArgumentText().empty()) return;
  if (FirstMoveSeen == kOff) {
    FirstMoveX = x;
    FirstMoveY = y;
    FirstMoveSeen = kOn;
    return;
  }
  // Always against the first recorded point: a move along its row or its
  // column never ends the saver, however far it goes.
  if (x == FirstMoveX || y == FirstMoveY) return;
  FirstMoveSeen = kOff;
  EndSaver();
}

void Lumivane_S::Form_Resize() {
  AttachSurface();
  FillSurface(Surface, 255, 255, 255);
  PaintBatch();
}

void Lumivane_S::DetachSurface() noexcept { EmptySurfaceViews(Surface); }

void Lumivane_S::AttachSurface() { lumivane::AttachSurface(platform_, *window_, Surface); }

void Lumivane_S::EndSaver() {
  if (ModeCharacter(platform_.ArgumentText()) == 'S') {
    // The stored count is itself the show flag: -1 after start-up shows the
    // cursor for the password dialog, 0 after a refusal hides it again.
    module_.lngCursorCount = platform_.ShowCursor(module_.lngCursorCount != 0);
    if (module_.intUsePassword != 0) {
      // Where the desktop has no password check, the saver can be left.
      const auto result = platform_.VerifyScreenSavePassword(window_->Handle());
      if (result && *result == 0) {
        module_.lngCursorCount = platform_.ShowCursor(module_.lngCursorCount != 0);
        return;
      }
    }
  }
  DetachSurface();
  window_->Unload();
  platform_.End();
}

void Lumivane_S::PaintBatch() {
  BrushState& brush = Painter.Brush;
  const auto draw = [this] { return static_cast<double>(platform_.Rnd()); };
  for (std::int32_t pass = 1; pass <= kBatchPasses; ++pass) {
    // The thresholds are Singles, compared with the draw as a Single.
    const float kindDraw = platform_.Rnd();
    if (kindDraw < 0.45f) {
      brush.Kind = kKindMix;
    } else if (kindDraw < 0.89f) {
      brush.Kind = kKindHue;
    } else {
      brush.Kind = kKindInvert;
    }
    brush.Alpha = SaturateNearestByte(draw() * 155.0 + 100.0);
    brush.Size = static_cast<float>(draw() * 65.0 + 5.0);
    brush.Red = SaturateNearestByte(draw() * 255.0);
    brush.Green = SaturateNearestByte(draw() * 255.0);
    brush.Blue = SaturateNearestByte(draw() * 255.0);
    // On when floor(r + 0.4) is not 0, with 0.4 a double: from r = 0.6f on.
    brush.Ring = std::floor(draw() + 0.4) != 0.0 ? kOn : kOff;
    brush.RingFactor = static_cast<float>(2.0 * draw());
    if (platform_.Rnd() < 0.5f) {
      brush.EdgeFactor = static_cast<float>(static_cast<double>(brush.Size) / (draw() + 2.0));
    } else {
      brush.EdgeFactor = static_cast<float>(draw() * 5.0 + 0.8);
    }
    if (platform_.Rnd() < 0.068f) {
      const double x = draw();
      const double width = window_->ScaleWidth();
      const double height = window_->ScaleHeight();
      const double y = draw();
      Painter.StampDab(Surface, static_cast<float>(x * width), static_cast<float>(y * height));
    }
  }
  RefreshSurface(*window_, Surface);
}

void Lumivane_S::Timer1_Timer() {
  TickCount = TickCount + 1;
  if (TickCount > kTicksPerPicture) {
    platform_.Randomize();
    // The smear moves what the screen shows, not the surface: the surface
    // keeps the unsmeared picture until the clear below.
    for (std::int32_t block = 0; block < kSmearBlocks; ++block) {
      // Each draw comes before the size it scales is read.
      const double drawX = platform_.Rnd();
      const std::int16_t x = SaturateNearestInt16((window_->ScaleWidth() - 256.0) * drawX);
      const double drawY = platform_.Rnd();
      const std::int16_t y = SaturateNearestInt16((window_->ScaleHeight() - 256.0) * drawY);
      // -1 below 0.25, 0 from 0.25 to 0.75 (the halves go to even), +1 above.
      const std::int16_t dx = SaturateNearestInt16(2.0 * platform_.Rnd() - 1.0);
      const std::int16_t dy = SaturateNearestInt16(2.0 * platform_.Rnd() - 1.0);
      window_->BitBlt(x + dx, y + dy, kSmearBlockSide, kSmearBlockSide, x, y);
      // Mouse input and resizes are handled between any two blocks.
      platform_.Yield();
    }
    FillSurface(Surface, 255, 255, 255);
    TickCount = 0;
  }
  PaintBatch();
}

}  // namespace lumivane
