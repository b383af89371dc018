/*
 * Copies layout places into control fields, a box's through the common control step first, and
 * pairs decoded images with their places.
 */
#include "platform/form/form_record.h"

namespace lumivane::platform {

void PlaceControl(ControlFields& control, ControlFields::Kind kind, const ControlPlace& place) {
  control.Type = kind;
  control.Name = place.Name;
  control.Bounds = place.Bounds;
  control.MousePointer = place.MousePointer;
}

void PlaceBox(ControlFields& box, const BoxPlace& place) {
  PlaceControl(box, ControlFields::Kind::PictureBox, place.Control);
  box.InnerWidth = place.InnerWidth;
  box.InnerHeight = place.InnerHeight;
}

std::vector<ImagePlacement> PlaceImages(const FormDesign& design, const FormLayout& layout) {
  std::vector<ImagePlacement> images;
  // Pairing is by index and stops at the shorter list: with three images and two places, the third
  // is not decoded.
  for (std::size_t i = 0; i < design.Images.size() && i < layout.Images.size(); ++i) {
    images.push_back({DecodeJpeg(design.Images[i].Jpeg), layout.Images[i]});
  }
  return images;
}

}  // namespace lumivane::platform
