// What every backend keeps of a form's window and its controls, apart from
// its system's own parts, and the registry of a desktop's windows.  A
// desktop never drops a record: a window's id keeps naming it after the
// window has gone, so that the program's hold of a window stays safe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/form/form_layout.h"
#include "platform/form/form_state.h"
#include "platform/jpeg_decoder.h"
#include "platform/platform.h"

namespace lumivane::platform {

// A label, push button or picture box of a form's design, in the form's
// pixels.
struct ControlFields {
  enum class Kind { Label, Button, PictureBox };
  Kind Type = Kind::Label;
  std::string Name;
  PixelRect Bounds;
  std::int16_t MousePointer = kPointerDefault;
  // Picture boxes: the inner area, which shows the picture.
  std::int32_t InnerWidth = 0;
  std::int32_t InnerHeight = 0;
  std::unique_ptr<Picture> CurrentPicture;
  // The inner area no longer follows the picture (a new picture): the next
  // refresh shows all of it.
  bool ScreenStale = true;
};

// A control's fields where the layout puts it: its name, place and pointer.
void PlaceControl(ControlFields& control, ControlFields::Kind kind, const ControlPlace& place);
// A picture box's, with the inner area that its border leaves.
void PlaceBox(ControlFields& box, const BoxPlace& place);

// The control of that name among a record's controls, or none.
template <class Control>
[[nodiscard]] Control* FindNamed(const std::vector<std::unique_ptr<Control>>& controls,
                                 std::string_view name) noexcept {
  const auto found = std::find_if(controls.begin(), controls.end(),
                                  [name](const auto& control) { return control->Name == name; });
  return found != controls.end() ? found->get() : nullptr;
}

// An image control: its decoded picture, where the design or PlaceImage put
// it; no picture where the bytes are no JPEG.
struct ImagePlacement {
  std::optional<DecodedImage> Image;
  ImagePlace Place;
};

// The design's image controls, decoded once, where the layout puts them.
[[nodiscard]] std::vector<ImagePlacement> PlaceImages(const FormDesign& design,
                                                      const FormLayout& layout);

struct FormRecord {
  FormState Form;
  // The window no longer shows what its picture holds (a new picture, a
  // BitBlt, a line): the next refresh shows all of it.
  bool ScreenStale = true;
  std::vector<ImagePlacement> Images;
};

// The records of a desktop's windows, found by their id (Record::Id).
template <class Record>
class FormRegistry {
 public:
  using Id = decltype(Record::Id);

  Record& Add(std::unique_ptr<Record> record) {
    records_.push_back(std::move(record));
    return *records_.back();
  }
  // Drops the record added last, whose window could not be made.
  void DropLast() noexcept { records_.pop_back(); }

  // A null id names no window, not even one whose id is still to come.
  [[nodiscard]] Record* Find(Id id) const noexcept {
    if (id == Id{}) return nullptr;
    const auto found = std::find_if(records_.begin(), records_.end(),
                                    [id](const auto& record) { return record->Id == id; });
    return found != records_.end() ? found->get() : nullptr;
  }
  // The record of a window that is still loaded, or none.
  [[nodiscard]] Record* Live(Id id) const noexcept {
    Record* record = Find(id);
    return record != nullptr && record->Form.Alive ? record : nullptr;
  }
  [[nodiscard]] bool AnyLoaded() const noexcept {
    return std::any_of(records_.begin(), records_.end(),
                       [](const auto& record) { return record->Form.Alive; });
  }

  [[nodiscard]] auto begin() const noexcept { return records_.begin(); }
  [[nodiscard]] auto end() const noexcept { return records_.end(); }

 private:
  std::vector<std::unique_ptr<Record>> records_;
};

}  // namespace lumivane::platform
