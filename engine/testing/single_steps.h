// Singles next to a value, for tests that put a draw or a coordinate just
// short of a threshold.
#pragma once

#include <cmath>

namespace lumivane::testing_support {

// The Single next to v towards 0: just below a positive v.
[[nodiscard]] inline float Below(float v) noexcept { return std::nextafter(v, 0.0f); }

}  // namespace lumivane::testing_support
