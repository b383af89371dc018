// Lumivane_P: the settings dialog.
//
// There is nothing to configure: the dialog is a showcase.  Over a vertical
// gradient background (dark blue at the top and bottom edges, pale lavender
// in the middle) it shows the Display box with a live preview of the saver's
// dabs on a white surface, a button that re-rolls the preview's brushes, a
// button that ends the program, a credit line and a link label that opens
// the maker's home page.  It opens with a caption zoom from the mouse
// position and, closed through its close box, zooms back to that point.
//
// The preview is one loop inside the first tick of Timer1: each pass paints
// twenty temporary dabs, shows the box, erases the dabs from the backup and
// waits for the display's next refresh, handling input meanwhile.  The loop
// ends when DetachSurface switches PreviewRunning off.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/dab_painter.h"
#include "engine/pixel_surface.h"
#include "platform/platform.h"
#include "program/module_variables.h"
#include "settings/preview_brush.h"

namespace lumivane {

// The left (or top) edge that centres a window on the screen, in twips:
// the difference of the two sizes, integer-divided by 2 with the division
// truncating toward zero, so that an odd difference loses its half.
[[nodiscard]] std::int32_t CentredEdge(std::int32_t screenSize, std::int32_t windowSize) noexcept;

// The gradient's colour of row i of a client area scaleHeight pixels high:
// red and green v, blue v + 30, with v = |sin(i / (scaleHeight / 3.142)) *
// 220| to the nearest integer (halves to even).
[[nodiscard]] platform::Colour GradientColour(std::int32_t row, double scaleHeight) noexcept;

class Lumivane_P final : public platform::Form {
 public:
  // The dialog with its design properties, hidden, Timer1 disabled; empty
  // when the desktop cannot make the window.
  [[nodiscard]] static std::unique_ptr<Lumivane_P> Create(platform::Platform& platform,
                                                          ModuleVariables& module);
  ~Lumivane_P() override;
  Lumivane_P(const Lumivane_P&) = delete;
  Lumivane_P& operator=(const Lumivane_P&) = delete;

  // Shows the dialog without waiting, or modally: then returns only when
  // it is closed or hidden (in this program it never is: both ways out end
  // the program).
  void Show();
  void ShowModal();

  // Handlers, raised by the window layer (Form_Load by LoadLumivane_P).
  void Cmd_Change_Click();
  void Cmd_OK_Click();
  void Form_Load();
  void Form_Resize();
  void Form_QueryUnload(bool& cancel);
  void lbl_URL_Click();
  void Timer1_Timer();

 private:
  friend struct DialogProbe;  // the tests' view of the state

  Lumivane_P(platform::Platform& platform, ModuleVariables& module);

  void DetachSurface() noexcept;
  void RandomizePreviewBrushes();
  void AttachSurface();
  void PaintPreviewFrame();

  platform::Platform& platform_;
  ModuleVariables& module_;
  std::unique_ptr<platform::Window> window_;
  platform::PictureBox* Display = nullptr;  // owned by window_
  std::unique_ptr<platform::Timer> Timer1;

  PixelSurface Surface;
  // The brush (LogSpans on while the preview runs: every dab is temporary)
  // and the hue scratch.
  DabPainter Painter;
  std::array<PreviewBrush, kPreviewBrushCount> PreviewBrushes{};
  std::int16_t PreviewRunning = kOff;
};

// Loads the dialog: creates it, keeps it loaded with the platform and runs
// its load handler.  Returns the dialog, or none when the window cannot be
// made.
Lumivane_P* LoadLumivane_P(platform::Platform& platform, ModuleVariables& module);

// Loads the dialog and shows it modally (the /c mode).  Does nothing when
// the window cannot be made.
void ShowLumivane_P(platform::Platform& platform, ModuleVariables& module);

}  // namespace lumivane
