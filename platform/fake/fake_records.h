// What the fake desktop keeps of each window, picture box and control, and
// the events it queues.  The desktop owns the records and never drops one,
// so a handle keeps naming its window after the window has gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/fake/fake_picture.h"
#include "platform/form/form_layout.h"
#include "platform/form/form_record.h"
#include "platform/form/form_state.h"
#include "platform/jpeg_decoder.h"
#include "platform/platform.h"

namespace lumivane::platform::fake {

// Where an image control stands, in its window's pixels.
using ImageBounds = ImagePlace;

// One DrawLine call on a window.
struct DrawnLine {
  std::int32_t X1 = 0;
  std::int32_t X2 = 0;
  std::int32_t Y = 0;
  Colour LineColour = 0;
};

// A label, button or picture box; its place names it by a view of the
// design its window record holds.
struct ControlRecord {
  ControlPlace Place;
  std::span<const std::uint8_t> MouseIcon;
};

struct BoxRecord : ControlFields {
  BoxPlace Place;
  ShownImage Image;  // the inner area
  std::vector<std::int64_t> RefreshTimes;
};

struct WindowRecord : FormRecord {
  WindowHandle Id = 0;
  FormDesign Design;
  bool Foreign = false;
  bool Topmost = false;
  std::uint32_t Style = 0;
  WindowHandle Parent = 0;
  ScreenRect ForeignRect;  // where a foreign window stands
  ShownImage Image;
  // Labels, then buttons, then picture boxes, each in the order of the
  // design; the window's ControlPress holds an index of this.
  std::vector<ControlRecord> Controls;
  std::vector<std::unique_ptr<BoxRecord>> Boxes;
  std::vector<DrawnLine> Lines;
};

enum class EventKind { MouseMove, MouseDown, Resize, CloseRequest, Tick, Press, Release };

struct Event {
  EventKind Kind = EventKind::Tick;
  WindowHandle Window = 0;
  std::int16_t Button = 0;
  std::int16_t Shift = 0;
  float X = 0.0f;
  float Y = 0.0f;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::size_t Timer = 0;  // an index of the desktop's TimerTable
  std::string Control;
  bool Inside = true;
};

}  // namespace lumivane::platform::fake
