// What a test reads back of the desktop: the record of calls, the windows'
// state and what they show.  None of it changes the simulation.
#include <algorithm>
#include <utility>

#include "platform/fake/fake_controls.h"
#include "platform/fake/fake_desktop.h"

namespace lumivane::platform::fake {

// Counts the recorded texts that start with the prefix, so "ShowModal(" finds "ShowModal(3)"
// whatever the number. A longer name with the same beginning counts too, and an empty prefix
// counts the whole record.
int FakeDesktop::CountCalls(std::string_view prefix) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const std::string& c) {
    return std::string_view(c).substr(0, prefix.size()) == prefix;
  }));
}

// The first live window wins when titles repeat. Windows that have gone are passed over, although
// their records remain. 0 means that none matched.
WindowHandle FakeDesktop::WindowTitled(std::string_view title) const {
  for (const auto& record : windows_) {
    if (record->Form.Alive && record->Design.Title == title) return record->Id;
  }
  return 0;
}

// Finding the record is not enough, because a window that has gone still has one.
bool FakeDesktop::IsLoaded(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr && record->Form.Alive;
}

bool FakeDesktop::IsVisible(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr && record->Form.Alive && record->Form.Visible;
}

// Unlike IsVisible, this does not ask whether the window is still alive.
bool FakeDesktop::IsTopmost(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr && record->Topmost;
}

// The reference follows later painting. A test that compares before and after must copy the image
// first.
const ShownImage& FakeDesktop::Screen(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr ? record->Image : noScreen_;
}

const Picture* FakeDesktop::PictureOf(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr ? record->Form.CurrentPicture.get() : nullptr;
}

Picture* FakeDesktop::PictureOf(WindowHandle window) {
  // Without as_const this would call itself without end. The const overload does the lookup, and
  // the cast only gives back the write access that a non-const desktop has anyway.
  return const_cast<Picture*>(std::as_const(*this).PictureOf(window));
}

std::vector<ImageBounds> FakeDesktop::ImagesOf(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  std::vector<ImageBounds> places;
  if (record == nullptr) return places;
  // The order is that of the record's images, so a position here is the index PlaceImage takes.
  for (const ImagePlacement& placed : record->Images) places.push_back(placed.Place);
  return places;
}

std::uint32_t FakeDesktop::WindowStyle(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr ? record->Style : 0U;
}

// 0 stands both for an unknown window and for one without a parent.
WindowHandle FakeDesktop::ParentOf(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr ? record->Parent : 0;
}

const FormDesign* FakeDesktop::DesignOf(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr ? &record->Design : nullptr;
}

namespace {

// Takes null, so that callers can pass the result of Find unchecked.
[[nodiscard]] const BoxRecord* BoxOf(const WindowRecord* window, std::string_view box) noexcept {
  return window != nullptr ? FindBox(*window, box) : nullptr;
}

}  // namespace

const ShownImage& FakeDesktop::BoxScreen(WindowHandle window, std::string_view box) const {
  const BoxRecord* found = BoxOf(Find(window), box);
  return found != nullptr ? found->Image : noScreen_;
}

const Picture* FakeDesktop::BoxPictureOf(WindowHandle window, std::string_view box) const {
  const BoxRecord* found = BoxOf(Find(window), box);
  return found != nullptr ? found->CurrentPicture.get() : nullptr;
}

std::vector<std::int64_t> FakeDesktop::BoxRefreshTimes(WindowHandle window,
                                                       std::string_view box) const {
  const BoxRecord* found = BoxOf(Find(window), box);
  return found != nullptr ? found->RefreshTimes : std::vector<std::int64_t>{};
}

std::vector<DrawnLine> FakeDesktop::LinesOf(WindowHandle window) const {
  const WindowRecord* record = Find(window);
  return record != nullptr ? record->Lines : std::vector<DrawnLine>{};
}

bool FakeDesktop::IsPressed(WindowHandle window, std::string_view control) const {
  const WindowRecord* record = Find(window);
  if (record == nullptr) return false;
  const auto found = FindControl(*record, control);
  // FindControl yields an index into the record's Controls, the same numbering the press state
  // uses.
  return found && record->Form.Press.IsPressed(*found);
}

ShownPointer FakeDesktop::PointerAt(WindowHandle window, float x, float y) const {
  // The program-wide pointer comes before everything else: it applies even to an unknown window or
  // a point outside every control.
  if (mousePointer_ != kPointerDefault) return {PointerKind::Hourglass, {}};
  const WindowRecord* record = Find(window);
  if (record == nullptr) return {};
  // The first control of the window's order under the point decides.
  for (const ControlRecord& control : record->Controls) {
    if (!control.Place.Bounds.Contains(x, y)) continue;
    if (control.Place.MousePointer == kPointerCustom && !control.MouseIcon.empty()) {
      return {PointerKind::Icon, control.MouseIcon};
    }
    // A control without a usable icon still ends the search. If a label without one overlaps a
    // picture box that has one, the label comes first in the order and the default pointer shows.
    return {};
  }
  return {};
}

}  // namespace lumivane::platform::fake
