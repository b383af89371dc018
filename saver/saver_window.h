// Lumivane_S: the full-screen saver window.
//
// It covers the screen, stays above other windows and shows as its picture a
// white PixelSurface that fills up with soft dabs, one random batch per timer
// tick.  On the 101st tick after each clear it smears what the screen shows
// by 6000 one-pixel shifts of 256 x 256 blocks, then clears the surface and
// starts again.  A mouse button, or a mouse movement that leaves the first
// recorded point in both x and y (only when started with arguments), ends
// it, after the desktop's password dialog when passwords are on in saver
// mode.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/dab_painter.h"
#include "engine/pixel_surface.h"
#include "platform/platform.h"
#include "program/module_variables.h"

namespace lumivane {

class Lumivane_S final : public platform::Form {
 public:
  // The window with its design properties, hidden, its timer disabled; empty
  // when the desktop cannot make the window.
  [[nodiscard]] static std::unique_ptr<Lumivane_S> Create(platform::Platform& platform,
                                                          ModuleVariables& module);
  ~Lumivane_S() override;
  Lumivane_S(const Lumivane_S&) = delete;
  Lumivane_S& operator=(const Lumivane_S&) = delete;

  // Handlers, raised by the window layer (Form_Load by LoadLumivane_S).
  void Form_Load();
  void Form_MouseDown(std::int16_t button, std::int16_t shift, float x, float y);
  void Form_MouseMove(std::int16_t button, std::int16_t shift, float x, float y);
  void Form_Resize();
  void Timer1_Timer();

 private:
  friend struct SaverProbe;  // the tests' view of the state

  Lumivane_S(platform::Platform& platform, ModuleVariables& module);

  void DetachSurface() noexcept;
  void AttachSurface();
  void EndSaver();
  void PaintBatch();

  platform::Platform& platform_;
  ModuleVariables& module_;
  std::unique_ptr<platform::Window> window_;
  std::unique_ptr<platform::Timer> Timer1;

  // Timer ticks since the surface was last cleared by the timer cycle.
  std::int32_t TickCount = 0;
  PixelSurface Surface;
  // The brush (LogSpans stays off: every dab is permanent) and the hue
  // scratch.
  DabPainter Painter;

  // The first mouse position seen, in window pixels.
  float FirstMoveX = 0.0f;
  float FirstMoveY = 0.0f;
  std::int16_t FirstMoveSeen = kOff;
};

// Loads the saver window: creates it, keeps it loaded with the platform and
// runs its load handler.  Returns false, with nothing loaded, when the
// window cannot be made.
bool LoadLumivane_S(platform::Platform& platform, ModuleVariables& module);

}  // namespace lumivane
