// What the benchmarks read of running processes from /proc: processor time,
// resident memory, and the child process of a name.
#pragma once

#include <sys/types.h>

#include <string>

namespace lumivane::bench {

// Clock ticks of user and system time a process has used; -1 when its stat
// cannot be read.
[[nodiscard]] long CpuTicks(pid_t pid);

// Kilobytes of VmRSS in /proc/<pid>/status; 0 when it cannot be read.
[[nodiscard]] long ResidentKilobytes(pid_t pid);

// A child process of parent whose command is named name (the first found),
// or -1.
[[nodiscard]] pid_t ChildNamed(pid_t parent, const std::string& name);

}  // namespace lumivane::bench
