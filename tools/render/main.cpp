// lumivane-render: writes a still of the saver's output to a PNG or JPEG
// file, rendered without a display.
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tools/render/image_files.h"
#include "tools/render/render_options.h"
#include "tools/render/still_renderer.h"

namespace {

using lumivane::render::RenderOptions;

// These values are promised in UsageText and checked by the program's tests, so scripts may depend
// on them.
constexpr int kWritten = 0;
constexpr int kFailed = 1;
constexpr int kBadCommandLine = 2;

void Complain(const std::string& message) {
  std::fprintf(stderr, "lumivane-render: %s\n", message.c_str());
}

// Reports the batch count on standard error once a second, from the first
// second on, so that short renders stay silent.
class ProgressReport {
 public:
  ProgressReport(std::int64_t total, bool quiet) : total_(total), quiet_(quiet) {}

  // Must be called on one and the same object throughout a render, since last_ carries the time of
  // the last report from call to call. The percentage divides by total_, which is at least 1
  // because the parser refuses smaller batch counts.
  void operator()(std::int64_t painted) {
    if (quiet_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::seconds(1)) return;
    last_ = now;
    std::fprintf(stderr, "lumivane-render: batch %lld of %lld (%lld%%)\n",
                 static_cast<long long>(painted), static_cast<long long>(total_),
                 static_cast<long long>(painted * 100 / total_));
  }

 private:
  std::int64_t total_;
  bool quiet_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// Renders, encodes and writes in that order, stopping at the first failure. The output path is not
// touched until the whole file is encoded in memory.
int Run(const RenderOptions& options) {
  ProgressReport progress(options.Request.Batches, options.Quiet);
  // The lambda refers to progress instead of copying it, so the timing state stays in one place.
  const auto still = lumivane::render::RenderStill(
      options.Request, [&](std::int64_t painted) { progress(painted); });
  if (!still) {
    Complain("the saver could not paint a " + std::to_string(options.Request.Width) + "x" +
             std::to_string(options.Request.Height) + " picture");
    return kFailed;
  }
  const auto file = options.Format == lumivane::render::FileFormat::Png
                        ? lumivane::render::EncodePng(*still)
                        : lumivane::render::EncodeJpeg(*still, options.Quality);
  if (!file) {
    Complain("cannot encode the picture for " + options.Output);
    return kFailed;
  }
  const std::string failure = lumivane::render::WriteFileAtomically(options.Output, *file);
  if (!failure.empty()) {
    Complain(failure);
    return kFailed;
  }
  return kWritten;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments;
  // The views point into argv, which lasts as long as the program. Index 0, the program's name, is
  // left out.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  const auto parsed = lumivane::render::ParseCommandLine(arguments);
  if (std::holds_alternative<lumivane::render::ShowHelp>(parsed)) {
    std::fputs(lumivane::render::UsageText().c_str(), stdout);
    // Output to a file or pipe is buffered, so an error such as a full disk may show only at the
    // flush.
    return std::fflush(stdout) == 0 ? kWritten : kFailed;
  }
  if (std::holds_alternative<lumivane::render::ShowVersion>(parsed)) {
    std::fputs(lumivane::render::VersionText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? kWritten : kFailed;
  }
  if (const auto* error = std::get_if<lumivane::render::UsageError>(&parsed)) {
    Complain(error->Message);
    return kBadCommandLine;
  }
  // The other three outcomes have returned by now. A new alternative in ParsedCommandLine needs
  // its own branch above, or std::get throws.
  return Run(std::get<RenderOptions>(parsed));
}
