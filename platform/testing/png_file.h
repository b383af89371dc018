// Screenshots the end-to-end tests keep, written as PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumivane::platform::testing {

// Writes pixels (row 0 at the top, each red * 65536 + green * 256 + blue) as
// an opaque PNG file; false when it cannot.
bool SavePng(const std::string& path, const std::vector<std::uint32_t>& pixels, int width,
             int height);

}  // namespace lumivane::platform::testing
