// The program a running benchmark starts: the one built beside it, or the
// one LUMIVANE_BENCH_PROGRAM names.
#pragma once

#include <cstdlib>
#include <string>

namespace lumivane::bench {

[[nodiscard]] inline std::string ProgramToRun(const char* built) {
  const char* chosen = std::getenv("LUMIVANE_BENCH_PROGRAM");
  return chosen != nullptr && *chosen != '\0' ? chosen : built;
}

}  // namespace lumivane::bench
