// The command line of lumivane-render.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tools/render/still_renderer.h"

namespace lumivane::render {

enum class FileFormat { Png, Jpeg };

struct RenderOptions {
  StillRequest Request{1920, 1080, 0.0, 101};
  int Quality = 90;  // JPEG only
  bool QualityGiven = false;
  bool Quiet = false;
  std::string Output;
  FileFormat Format = FileFormat::Png;
};

struct ShowHelp {};
struct ShowVersion {};

// What was wrong with the command line, as one line for the user.
struct UsageError {
  std::string Message;
};

using ParsedCommandLine = std::variant<RenderOptions, ShowHelp, ShowVersion, UsageError>;

// Reads the arguments after the program's name.  Options may come in any
// order, before or after the output path, as "--name value" or
// "--name=value"; "--" ends the options.  Numbers are decimal; the size is
// WIDTHxHEIGHT.  The output's extension (.png, .jpg or .jpeg, any case)
// picks the format.
[[nodiscard]] ParsedCommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

// The text --help prints.
[[nodiscard]] std::string UsageText();

// The line --version prints.
[[nodiscard]] std::string VersionText();

}  // namespace lumivane::render
