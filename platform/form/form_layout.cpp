/*
 * Turns a form's design from twips into pixels, using the horizontal scale for lefts and widths
 * and the vertical one for tops and heights. Labels, buttons and picture boxes pass through
 * PlaceOf, which gives whole pixels, while images keep their fractions. Picture boxes then have
 * their border taken off to give the inner size.
 */
#include "platform/form/form_layout.h"

#include <algorithm>

namespace lumivane::platform {

namespace {

// Position and size are rounded separately, so a right edge can differ from its own rounding: left
// 22 and width 22 at 15 twips per pixel give 1 + 1 = 2, though 44 twips alone round to 3.
template <class Design>
[[nodiscard]] ControlPlace PlaceOf(const Design& control, TwipsScale scale) noexcept {
  return {
      control.Name,
      {TwipsToPixels(control.Bounds.Left, scale.X), TwipsToPixels(control.Bounds.Top, scale.Y),
       TwipsToPixels(control.Bounds.Width, scale.X), TwipsToPixels(control.Bounds.Height, scale.Y)},
      control.MousePointer};
}

}  // namespace

FormLayout LayOutForm(const FormDesign& design, TwipsScale scale) {
  FormLayout layout;
  if (design.ClientWidth > 0 && design.ClientHeight > 0) {
    layout.ClientWidth = TwipsToPixels(design.ClientWidth, scale.X);
    layout.ClientHeight = TwipsToPixels(design.ClientHeight, scale.Y);
  }
  for (const LabelDesign& label : design.Labels) layout.Labels.push_back(PlaceOf(label, scale));
  for (const ButtonDesign& button : design.Buttons) {
    layout.Buttons.push_back(PlaceOf(button, scale));
  }
  for (const PictureBoxDesign& box : design.PictureBoxes) {
    BoxPlace place;
    place.Control = PlaceOf(box, scale);
    place.Border = box.Border ? kBoxBorder : 0;
    // The border is taken off the rounded width, on both sides. A framed box 45 twips wide at 15
    // per pixel is 3 pixels, and 3 - 4 = -1 becomes 0.
    place.InnerWidth = std::max(place.Control.Bounds.Width - 2 * place.Border, 0);
    place.InnerHeight = std::max(place.Control.Bounds.Height - 2 * place.Border, 0);
    layout.Boxes.push_back(place);
  }
  for (const ImageDesign& image : design.Images) {
    layout.Images.push_back({TwipsToPixelsSingle(image.Bounds.Left, scale.X),
                             TwipsToPixelsSingle(image.Bounds.Top, scale.Y),
                             TwipsToPixelsSingle(image.Bounds.Width, scale.X),
                             TwipsToPixelsSingle(image.Bounds.Height, scale.Y)});
  }
  return layout;
}

}  // namespace lumivane::platform
