#include "startup/preview_pane.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "engine/numeric.h"
#include "resources/preview_picture.h"

namespace lumivane {

namespace {

// Img_Prev as designed: 152 x 112 pixels at 15 twips per pixel.
constexpr std::int32_t kImageDesignWidth = 2280;   // twips
constexpr std::int32_t kImageDesignHeight = 1680;  // twips

constexpr platform::Colour kWhite = 0x00FFFFFF;

[[nodiscard]] platform::FormDesign PaneDesign() {
  platform::FormDesign design;
  design.Title = std::string(kPreviewTitle);
  design.Border = false;
  design.ShowInTaskbar = false;
  design.BackColour = kWhite;
  design.Images.push_back({.Name = "Img_Prev",
                           .Bounds = {0, 0, kImageDesignWidth, kImageDesignHeight},
                           .Jpeg = resources::PreviewJpeg()});
  return design;
}

}  // namespace

std::unique_ptr<Lumivane_R> Lumivane_R::Create(platform::Platform& platform) {
  std::unique_ptr<Lumivane_R> form(new Lumivane_R(platform));
  if (!form->window_) return nullptr;
  return form;
}

Lumivane_R::Lumivane_R(platform::Platform& platform) : platform_(platform) {
  platform::FormEvents events;
  events.CloseRequest = [this](bool& cancel) { Form_Unload(cancel); };
  window_ = platform_.CreateForm(PaneDesign(), std::move(events));
}

Lumivane_R::~Lumivane_R() = default;

void Lumivane_R::Form_Unload(bool& /*cancel*/) { platform_.PostCloseRequest(*window_); }

void ShowPreviewPane(platform::Platform& platform, ModuleVariables& /*module*/,
                     platform::WindowHandle parent) {
  const auto rect = platform.WindowRect(parent);
  if (!rect) platform.End();

  const std::int16_t paneLeft = 0;
  const std::int16_t paneTop = 0;
  // Each side in twips as a 16-bit count: twips per pixel times pixels,
  // formed in double (so that no rectangle can overflow the subtraction),
  // nearest with halves to even, held at the range's end beyond it.
  const std::int16_t paneWidth =
      SaturateNearestInt16(static_cast<double>(platform.TwipsPerPixelX()) *
                           static_cast<double>(std::int64_t{rect->Right} - rect->Left));
  const std::int16_t paneHeight =
      SaturateNearestInt16(static_cast<double>(platform.TwipsPerPixelY()) *
                           static_cast<double>(std::int64_t{rect->Bottom} - rect->Top));

  auto form = Lumivane_R::Create(platform);
  if (!form) return;
  platform::Window& window = form->Window();
  platform.KeepLoaded(std::move(form));

  (void)platform.MakeChildOf(window, parent);

  window.MoveTo(paneLeft, paneTop);
  window.SetSize(paneWidth, paneHeight);

  // The image area is the pane in pixels; the screen's scale is read again.
  const auto imageWidth = static_cast<float>(static_cast<double>(paneWidth) /
                                             static_cast<double>(platform.TwipsPerPixelX()));
  const auto imageHeight = static_cast<float>(static_cast<double>(paneHeight) /
                                              static_cast<double>(platform.TwipsPerPixelY()));
  window.PlaceImage(0, 0.0f, 0.0f, imageWidth, imageHeight);

  window.Show();
}

}  // namespace lumivane
