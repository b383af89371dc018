/*
 * Takes figures from the kernel's text files under /proc, opened afresh on each call, with no
 * state kept between calls. Both readers of stat cut the line at its last ')', since a command
 * name may itself contain parentheses.
 */
#include "bench/testing/process_stats.h"

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace lumivane::bench {

long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name may hold spaces; the fields after it may not.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // Skipping the ')' and the space after it makes the first word read field 3.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long utime = -1;
  long stime = -1;
  // State is field 3; utime and stime are fields 14 and 15.
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) utime = std::stol(field);
    if (number == 15) stime = std::stol(field);
  }
  // A line that ends before field 15 leaves a -1 in place, so no partial sum is returned.
  return utime < 0 || stime < 0 ? -1 : utime + stime;
}

long ResidentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // std::stol skips the padding before the number and stops at the unit: "VmRSS:   5120 kB"
    // gives 5120.
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

pid_t ChildNamed(pid_t parent, const std::string& name) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return -1;
  pid_t found = -1;
  while (const dirent* entry = readdir(proc)) {
    const std::string number = entry->d_name;
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat("/proc/" + number + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    // A process can end between readdir and the open, which leaves the text empty.
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    std::string state;
    pid_t parentOf = 0;
    rest >> state >> parentOf;
    if (parentOf == parent && text.substr(open + 1, close - open - 1) == name) {
      found = static_cast<pid_t>(std::stol(number));
      // Leaves by break, not return, so that closedir still runs.
      break;
    }
  }
  closedir(proc);
  return found;
}

}  // namespace lumivane::bench
