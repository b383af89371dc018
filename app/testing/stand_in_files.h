// What the stand-in DLLs of the tests under Wine share: the files beside
// them, and how their logs write handles and titles.  The program loads
// such a library for one call and frees it after, so it keeps nothing in
// memory between calls: what it must remember lies in files beside it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace lumivane::testing::stand_in {

// The folder the library holding this code was loaded from, with its final
// backslash.
inline std::string OwnFolder() {
  HMODULE self = nullptr;
  // Any address inside the library names it; this function's own will do.
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&OwnFolder), &self) == 0) {
    return {};
  }
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
  const std::string file(path, length);
  return file.substr(0, file.find_last_of("\\/") + 1);
}

// The number of complete lines in a file; 0 when there is none.
inline int LinesIn(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  int lines = 0;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) lines += c == '\n' ? 1 : 0;
  std::fclose(file);
  return lines;
}

// Appends a line to a file, closed at once so that a reader sees it while
// the program still runs.
inline void AppendLine(const std::string& path, const std::string& line) {
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) return;
  std::fputs((line + "\n").c_str(), file);
  std::fclose(file);
}

// A handle or pointer as the logs write it: a decimal number, as window
// numbers are written on the command line.
inline std::string Number(const void* handle) {
  return std::to_string(reinterpret_cast<std::uintptr_t>(handle));
}

// The window's title; empty for none, or for a number that is no window.
inline std::string TitleOf(HWND window) {
  char title[256] = {};
  if (window != nullptr) GetWindowTextA(window, title, sizeof title);
  return title;
}

}  // namespace lumivane::testing::stand_in
