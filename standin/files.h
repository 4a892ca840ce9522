// Reading the kernel's files: whole small files, directory listings and
// link targets, each with its error instead of an exception.
#pragma once

#include <charconv>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct FileText {
    std::string bytes;
    std::string error;  // empty on success
};

// The whole file, at most `limit` bytes (a longer file is an error). Reads
// until the end, since files under /proc and /sys report no size.
FileText readFile(const std::filesystem::path& path, std::size_t limit = 1 << 20);

// The file's text with white space at both ends removed, or the empty text
// where it cannot be read.
std::string readTrimmed(const std::filesystem::path& path);

struct DirNames {
    std::vector<std::string> names;
    std::string error;  // empty on success
};

// The names in a folder, in no particular order.
DirNames listDir(const std::filesystem::path& path);

// The last part of a symbolic link's target ("virtio" for ../../bus/virtio),
// or the empty text where `path` is no link.
std::string linkTargetName(const std::filesystem::path& path);

// `text` without ASCII white space at either end.
std::string_view trimAscii(std::string_view text);

// `text` read whole as a number in `base`; none where it is empty, holds
// anything else or is out of range.
template <typename T>
std::optional<T> parseNumber(std::string_view text, int base = 10) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace standin
