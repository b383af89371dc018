// The cursor display count of a desktop that keeps its own: ShowCursor
// raises it by one or lowers it by one, held at the ends of its range, and
// the cursor shows while it is 0 or more.
#pragma once

#include <cstdint>
#include <limits>

namespace lumivane::platform {

// The count after one ShowCursor(show).
[[nodiscard]] constexpr std::int32_t StepCursorCount(std::int32_t count, bool show) noexcept {
  if (show) return count < std::numeric_limits<std::int32_t>::max() ? count + 1 : count;
  return count > std::numeric_limits<std::int32_t>::min() ? count - 1 : count;
}

}  // namespace lumivane::platform
