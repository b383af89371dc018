#include "platform/form/form_record.h"

namespace lumivane::platform {

std::vector<ImagePlacement> PlaceImages(const FormDesign& design, const FormLayout& layout) {
  std::vector<ImagePlacement> images;
  for (std::size_t i = 0; i < design.Images.size() && i < layout.Images.size(); ++i) {
    images.push_back({DecodeJpeg(design.Images[i].Jpeg), layout.Images[i]});
  }
  return images;
}

}  // namespace lumivane::platform
