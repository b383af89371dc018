// Writing a still as a PNG or JPEG file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/render/still_renderer.h"

namespace lumivane::render {

// The still as an 8-bit RGB PNG file, rows top-down, lossless.  Empty when
// the library fails (out of memory).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> EncodePng(const Still& still);

// The still as a baseline JPEG file (colour, 4:2:0, optimised Huffman
// tables) of the given quality, 1 (smallest) to 100 (best).  Empty when the
// quality is out of range or the library fails.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> EncodeJpeg(const Still& still, int quality);

// How WriteFileAtomically makes its new file: unnamed (O_TMPFILE) where the
// file system offers that, else named; or named at once (for the tests of
// the fallback).
enum class TemporaryFile { UnnamedWhereOffered, NamedOnly };

// Writes bytes to path so that path either keeps what it held before or
// holds all of bytes: they go to a new file in its directory, which replaces
// path only once it is complete and on disk.  Where the file system offers
// them, the new file is unnamed while it is written (O_TMPFILE), then linked
// under a temporary name (through /proc/self/fd, or AT_EMPTY_PATH) and
// renamed over path at once, so that a process that dies leaves nothing
// behind; elsewhere it is a hidden named file beside path, removed when the
// write fails and when SIGINT, SIGTERM, SIGHUP or SIGXFSZ (the file-size
// limit) ends the process meanwhile.  The file gets the permissions a new
// file would get.  Returns an empty string on success, else what went wrong.
[[nodiscard]] std::string WriteFileAtomically(
    const std::string& path, std::span<const std::uint8_t> bytes,
    TemporaryFile how = TemporaryFile::UnnamedWhereOffered);

}  // namespace lumivane::render
