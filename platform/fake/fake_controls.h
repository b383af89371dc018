// The controls of a fake window: finding them by name, pressing and
// releasing them, and drawing its image controls.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/fake/fake_records.h"

namespace lumivane::platform::fake {

// The index in the window's Controls of the label, button or picture box
// with that name.
[[nodiscard]] std::optional<std::size_t> FindControl(const WindowRecord& window,
                                                     std::string_view name) noexcept;
[[nodiscard]] const BoxRecord* FindBox(const WindowRecord& window, std::string_view name) noexcept;

// The primary button goes down over the control, when the window has it.
void PressControl(WindowRecord& window, std::string_view name);
// The button comes up over the control (inside) or elsewhere; only a control
// that is held is released, and one released inside is clicked.
void ReleaseControl(WindowRecord& window, std::string_view name, bool inside);

// Draws each image control's picture at its own size from the control's
// top-left corner, cut off at the control's and the window's edges.
void DrawImageControls(WindowRecord& window);

}  // namespace lumivane::platform::fake
