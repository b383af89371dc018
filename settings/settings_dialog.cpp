/*
 * Builds and runs the settings dialog: a form with a gradient behind two buttons, a link and a box
 * of moving brushes. LoadLumivane_P creates the dialog, hands it to the platform and runs
 * Form_Load, which enables Timer1. The first tick rolls the brushes and then stays in a loop,
 * painting and waiting, until DetachSurface turns PreviewRunning off. The other handlers share
 * Surface, PreviewBrushes and PreviewRunning with that loop, so these can change between frames.
 */
#include "settings/settings_dialog.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "engine/numeric.h"
#include "engine/trig.h"
#include "program/cursor_zoom.h"
#include "program/surface_attachment.h"
#include "program/window_titles.h"
#include "resources/icons/dialog_icons.h"
#include "settings/build_settings.h"

namespace lumivane {

namespace {

constexpr std::string_view kDisplay = "Display";
constexpr std::string_view kCmdChange = "Cmd_Change";
constexpr std::string_view kCmdOK = "Cmd_OK";
constexpr std::string_view kLbl = "lbl";
constexpr std::string_view kLblURL = "lbl_URL";

constexpr platform::Colour kGrey = 0x00808080;
constexpr platform::Colour kLightGrey = 0x00C0C0C0;
constexpr platform::Colour kWhite = 0x00FFFFFF;

// "ＭＳ Ｐゴシック"
constexpr std::string_view kFontName =
    "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
// "ﾁｪﾝｼﾞ", in half-width katakana
constexpr std::string_view kChangeCaption =
    "\xEF\xBE\x81\xEF\xBD\xAA\xEF\xBE\x9D\xEF\xBD\xBC\xEF\xBE\x9E";
// "戻る"
constexpr std::string_view kOKCaption = "\xE6\x88\xBB\xE3\x82\x8B";

constexpr std::uint8_t kShiftJisCharset = 128;

[[nodiscard]] platform::FontDesign DialogFont(bool underline) {
  return {.Name = std::string(kFontName),
          .Size = 9.75f,
          .Weight = 400,
          .Underline = underline,
          .Charset = kShiftJisCharset};
}

// A control given kPointerCustom here also needs its icon set by the list in Form_Load; the credit
// line has neither that nor a click handler.
[[nodiscard]] platform::FormDesign DialogDesign() {
  using platform::kPointerCustom;
  platform::FormDesign design;
  design.Title = std::string(kSettingsTitle);
  design.Border = true;
  design.FixedSingle = true;
  design.ClientWidth = 4545;
  design.ClientHeight = 4245;
  design.ShowInTaskbar = false;
  design.AutoRedraw = true;  // the gradient stays and is repainted from memory
  design.BackColour = kGrey;
  design.ForeColour = kGrey;
  design.Icon = DialogIconFile();

  design.PictureBoxes.push_back({.Name = std::string(kDisplay),
                                 .Bounds = {360, 300, 3735, 2655},
                                 .BackColour = kWhite,
                                 .Border = true,
                                 .AutoRedraw = true,
                                 .TabIndex = 4});
  design.Buttons.push_back({.Name = std::string(kCmdChange),
                            .Bounds = {1620, 3060, 1215, 315},
                            .Caption = std::string(kChangeCaption),
                            .BackColour = kLightGrey,
                            .Font = DialogFont(false),
                            .TabIndex = 3,
                            .MousePointer = kPointerCustom});
  design.Buttons.push_back({.Name = std::string(kCmdOK),
                            .Bounds = {2880, 3060, 1215, 315},
                            .Caption = std::string(kOKCaption),
                            .BackColour = kLightGrey,
                            .Font = DialogFont(false),
                            .TabIndex = 0,
                            .MousePointer = kPointerCustom});
  // The credit line is element 9 of a control array of its own.
  design.Labels.push_back({.Name = std::string(kLbl),
                           .Index = 9,
                           .Bounds = {360, 3480, 2475, 195},
                           .Caption = std::string(kCreditLine),
                           .ForeColour = kWhite,
                           .TransparentBackground = true,
                           .AutoSize = true,
                           .Font = DialogFont(false),
                           .TabIndex = 2,
                           .MousePointer = platform::kPointerDefault});
  design.Labels.push_back({.Name = std::string(kLblURL),
                           .Index = -1,
                           .Bounds = {360, 3780, 3210, 195},
                           .Caption = std::string(kHomePageAddress),
                           .ForeColour = kWhite,
                           .TransparentBackground = true,
                           .AutoSize = true,
                           .Font = DialogFont(true),
                           .TabIndex = 1,
                           .MousePointer = kPointerCustom});
  return design;
}

}  // namespace

std::int32_t CentredEdge(std::int32_t screenSize, std::int32_t windowSize) noexcept {
  // Taken in 64 bits, where the subtraction cannot overflow; half of it fits 32 bits again. A
  // window larger than the screen gets a negative edge, rounded towards zero: 800 - 805 gives -2.
  const std::int64_t difference = std::int64_t{screenSize} - windowSize;
  return static_cast<std::int32_t>(difference / 2);
}

// Runs through about half a sine wave from the first row to the last, so both ends are dark and
// the middle is brightest. At height 200, row 100 gives 100 / 63.65 = 1.571, a sine of nearly 1,
// level 220 and the colour 0x00DCDCFA.
platform::Colour GradientColour(std::int32_t row, double scaleHeight) noexcept {
  // 3.142 lies just above pi, and a fractional height can round up to one more row, so the sine
  // may dip below zero; fabs keeps the level from going negative.
  const double r = scaleHeight / 3.142;
  // A zero height divides 0 by 0; the row then keeps the colour of v = 0.
  const double level16 = std::fabs(Sine(row / r) * 220.0);
  const std::int16_t v = NearestInt16Fits(level16) ? SaturateNearestInt16(level16) : 0;
  const auto level = static_cast<platform::Colour>(v);
  return level << 16U | level << 8U | (level + 30U);
}

std::unique_ptr<Lumivane_P> Lumivane_P::Create(platform::Platform& platform,
                                               ModuleVariables& module) {
  std::unique_ptr<Lumivane_P> form(new Lumivane_P(platform, module));
  // The handlers use window_ unchecked, so a dialog without a window is destroyed here and not
  // handed out.
  if (!form->window_) return nullptr;
  return form;
}

Lumivane_P::Lumivane_P(platform::Platform& platform, ModuleVariables& module)
    : platform_(platform), module_(module) {
  // The handlers capture this, so the object must stay at one address for as long as the window
  // can call them.
  platform::FormEvents events;
  events.Resize = [this] { Form_Resize(); };
  events.CloseRequest = [this](bool& cancel) { Form_QueryUnload(cancel); };
  events.Click.emplace(kCmdChange, [this] { Cmd_Change_Click(); });
  events.Click.emplace(kCmdOK, [this] { Cmd_OK_Click(); });
  events.Click.emplace(kLblURL, [this] { lbl_URL_Click(); });
  window_ = platform_.CreateForm(DialogDesign(), std::move(events));
  if (!window_) return;
  Display = window_->FindPictureBox(kDisplay);
  Timer1 = window_->CreateTimer(1, [this] { Timer1_Timer(); });
}

Lumivane_P::~Lumivane_P() = default;

// Ownership passes to the platform before Form_Load runs; the pointer returned only borrows the
// dialog. Null means that no window could be created.
Lumivane_P* LoadLumivane_P(platform::Platform& platform, ModuleVariables& module) {
  auto form = Lumivane_P::Create(platform, module);
  if (!form) return nullptr;
  Lumivane_P& dialog = *form;
  platform.KeepLoaded(std::move(form));
  dialog.Form_Load();
  return &dialog;
}

void ShowLumivane_P(platform::Platform& platform, ModuleVariables& module) {
  if (Lumivane_P* dialog = LoadLumivane_P(platform, module)) dialog->ShowModal();
}

void Lumivane_P::Show() { window_->Show(); }

void Lumivane_P::ShowModal() { window_->ShowModal(); }

void Lumivane_P::Cmd_Change_Click() { RandomizePreviewBrushes(); }

void Lumivane_P::Cmd_OK_Click() {
  DetachSurface();
  platform_.End();
}

void Lumivane_P::Form_Load() {
  window_->MoveTo(CentredEdge(platform_.ScreenWidth(), window_->Width()),
                  CentredEdge(platform_.ScreenHeight(), window_->Height()));
  platform_.Randomize();
  // Must be on before Timer1 is enabled: the tick's loop tests it first and would end without a
  // frame.
  PreviewRunning = kOn;
  for (const std::string_view control : {kCmdChange, kCmdOK, kLblURL}) {
    (void)window_->SetControlMouseIcon(control, HandCursorFile());
  }
  if (Timer1) Timer1->SetEnabled(true);
  const auto cursor = platform_.CursorPosition();
  // Clamped to 16 bits, with 0 for a position that could not be read. Both are stored before the
  // zoom, which is given module_.
  module_.intCursorX = cursor ? SaturateNearestInt16(cursor->X) : std::int16_t{0};
  module_.intCursorY = cursor ? SaturateNearestInt16(cursor->Y) : std::int16_t{0};
  ZoomFromCursor(platform_, module_, *window_);
  platform_.SetScreenMousePointer(platform::kPointerDefault);
}

void Lumivane_P::Form_Resize() {
  const double scaleHeight = window_->ScaleHeight();
  // A height beyond the 16-bit range leaves the row count at 0.
  const std::int16_t rows = NearestInt16Fits(scaleHeight) ? SaturateNearestInt16(scaleHeight) : 0;
  const std::int32_t right = SaturateNearestInt32(window_->ScaleWidth());
  // The last row is included. The counter is wider than rows, so the loop still ends when rows is
  // 32767.
  for (std::int32_t i = 0; i <= rows; ++i) {
    window_->DrawLine(0, right, i, GradientColour(i, scaleHeight));
  }
  AttachSurface();
  FillSurface(Surface, 255, 255, 255);
}

// Shared by both ways out, the OK button and closing the window. The loop in Timer1_Timer sees
// PreviewRunning off at its next test.
void Lumivane_P::DetachSurface() noexcept {
  EmptySurfaceViews(Surface);
  PreviewRunning = kOff;
}

// The order and number of draws decide the picture for a given seed: adding, dropping or moving
// one shifts the values after it. Size and edge must therefore stay in a second pass, after the
// colours of all brushes.
void Lumivane_P::RandomizePreviewBrushes() {
  const auto draw = [this] { return static_cast<double>(platform_.Rnd()); };
  for (PreviewBrush& brush : PreviewBrushes) {
    brush.CenterX = Surface.HalfWidth;
    brush.Phase = static_cast<float>(draw() * kPhaseTurn);
    brush.PhaseStep = static_cast<float>(draw() * 0.01 + 0.001);
    // The thresholds are Singles, compared with the draw as a Single; the
    // peak coverage has a draw of its own.
    const float kindDraw = platform_.Rnd();
    // The kinds take shares of 0.45, 0.40 and 0.15: a draw of 0.5 is kKindHue, 0.9 is kKindInvert.
    if (kindDraw < 0.45f) {
      brush.Kind = kKindMix;
      brush.Alpha = SaturateNearestByte(draw() * 155.0 + 100.0);
    } else if (kindDraw < 0.85f) {
      brush.Kind = kKindHue;
      brush.Alpha = SaturateNearestByte(draw() * 55.0 + 200.0);
    } else {
      brush.Kind = kKindInvert;  // no draw: Alpha stays, the dab works at 255
    }
    brush.RingFactor = platform_.Rnd();
    // On for draws from about 0.48 up: 0.5 + 0.52 floors to 1, while 0.4 + 0.52 floors to 0.
    brush.Ring = std::floor(draw() + 0.52) == 1.0 ? kOn : kOff;
    brush.Red = SaturateNearestByte(draw() * 255.0);
    brush.Green = SaturateNearestByte(draw() * 255.0);
    brush.Blue = SaturateNearestByte(draw() * 255.0);
  }
  for (PreviewBrush& brush : PreviewBrushes) {
    // Must come before the edge, whose hard form divides this HalfSize by 1 to 3: 30 with a draw
    // of 0.5 gives 30 / 2 = 15.
    brush.HalfSize = static_cast<float>(draw() * 22.0 + 15.0);
    if (platform_.Rnd() < 0.5f) {
      brush.EdgeFactor = static_cast<float>(draw() * 8.0 + 1.5);
    } else {
      // A nearly hard edge: the outer ramp is 1 to 3 pixels wide.
      brush.EdgeFactor =
          static_cast<float>(static_cast<double>(brush.HalfSize) / (draw() * 2.0 + 1.0));
    }
  }
}

void Lumivane_P::AttachSurface() {
  if (Display == nullptr) {
    (void)BindSurface(Surface, {}, 0, 0);
    return;
  }
  // The qualifier is needed: inside the class, the member of the same name hides the free
  // function.
  lumivane::AttachSurface(platform_, *Display, Surface);
}

void Lumivane_P::Form_QueryUnload(bool& /*cancel*/) {
  // The dialog never refuses to close, whatever asks.
  ZoomToCursor(platform_, module_, *window_);
  DetachSurface();
  platform_.End();
}

void Lumivane_P::lbl_URL_Click() {
  platform_.SetScreenMousePointer(platform::kPointerHourglass);
  // Whether a browser could be started changes nothing here.
  (void)platform_.OpenAddress(*window_, kHomePageAddress);
  platform_.SetScreenMousePointer(platform::kPointerDefault);
}

void Lumivane_P::Timer1_Timer() {
  // The handler stays in its loop, so a further tick during a wait would start a second loop
  // inside the first.
  if (Timer1) Timer1->SetEnabled(false);
  RandomizePreviewBrushes();
  Painter.Brush.LogSpans = kOn;
  // PreviewRunning is read again after each wait, so the dialog must outlive the loop even when a
  // handler has closed it.
  while (PreviewRunning != kOff) {
    if (Surface.Height > 0) PaintPreviewFrame();
    // Also when nothing was painted: the loop never spins.
    platform_.WaitForNextFrame();
  }
}

void Lumivane_P::PaintPreviewFrame() {
  for (PreviewBrush& brush : PreviewBrushes) {
    LoadPreviewBrush(Painter.Brush, brush);
    // The dab stands where the phase was before this frame's step.
    const auto y = static_cast<float>(Cosine(static_cast<double>(brush.Phase)) * kPreviewSwing);
    brush.OffsetY = y;
    brush.Phase = NextPhase(brush.Phase, brush.PhaseStep);
    Painter.StampDab(Surface, brush.CenterX,
                     static_cast<float>(static_cast<double>(y) + Surface.HalfHeight));
  }
  // Shown before RestoreSpans takes the dabs off again. This loop does not refill the surface
  // between frames, so without that call old dabs would pile up.
  if (Display != nullptr) RefreshSurface(*Display, Surface);
  RestoreSpans(Surface);
}

}  // namespace lumivane
