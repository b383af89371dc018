#include "pixel_mix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumivane {
namespace {

// Every channel, target and coverage against the rule as written in double:
// nearest(v + (t - v) * u / 255).
TEST(MixChannelTest, MatchesTheDoubleFormulaForEveryInput) {
  for (int v = 0; v < 256; ++v) {
    for (int t = 0; t < 256; ++t) {
      for (int u = 0; u < 256; ++u) {
        const double exact = std::nearbyint(v + (t - v) * static_cast<double>(u) / 255.0);
        const std::uint32_t mixed = MixChannel(static_cast<std::uint32_t>(v),
                                               static_cast<std::uint32_t>(t), u);
        if (mixed != static_cast<std::uint32_t>(exact)) {
          FAIL() << "v=" << v << " t=" << t << " u=" << u << ": " << mixed << " != " << exact;
        }
      }
    }
  }
}

}  // namespace
}  // namespace lumivane
