#include "standin/files.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace standin {

namespace {

std::string failure(const std::filesystem::path& path, int code) {
    return path.string() + ": " + std::strerror(code);
}

}  // namespace

FileText readFile(const std::filesystem::path& path, std::size_t limit) {
    FileText result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = failure(path, errno);
        return result;
    }
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            result.error = failure(path, errno);
            break;
        }
        if (result.bytes.size() + static_cast<std::size_t>(n) > limit) {
            result.error = path.string() + ": larger than " + std::to_string(limit) + " bytes";
            break;
        }
        result.bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!result.error.empty()) result.bytes.clear();
    return result;
}

std::string readTrimmed(const std::filesystem::path& path) {
    FileText file = readFile(path, 4096);
    if (!file.error.empty()) return {};
    return std::string(trimAscii(file.bytes));
}

DirNames listDir(const std::filesystem::path& path) {
    DirNames result;
    std::error_code ec;
    std::filesystem::directory_iterator it(path, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        result.names.push_back(it->path().filename().string());
    if (ec) {
        result.names.clear();
        result.error = path.string() + ": " + ec.message();
    }
    return result;
}

std::string linkTargetName(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec) return {};
    return target.filename().string();
}

std::string_view trimAscii(std::string_view text) {
    constexpr std::string_view kBlank = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(kBlank);
    return text.substr(first, last - first + 1);
}

}  // namespace standin
