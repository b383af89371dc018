// The settings dialog's icon and hand cursor, as the bytes of the committed
// lumivane.ico and hand.cur, built into the program.
#pragma once

#include <cstdint>
#include <span>

namespace lumivane {

// A 32 x 32, 24-bit icon.
[[nodiscard]] std::span<const std::uint8_t> DialogIconFile() noexcept;
// A 32 x 32, 16-colour cursor with its hot spot at (12, 1).
[[nodiscard]] std::span<const std::uint8_t> HandCursorFile() noexcept;

}  // namespace lumivane
