#include "standin/files.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "standin/files_internal.h"
#include "standin/retry.h"
#include "standin/values.h"

namespace standin {

namespace {

std::string failure(const std::string& path, int code) { return path + ": " + std::strerror(code); }

// The Reading of a call that failed with `code`.
Reading unread(const std::string& path, int code) {
    Reading reading;
    if (code == ENOENT) reading.absent = true;
    else reading.error = failure(path, code);
    return reading;
}

int openForReading(const std::string& path) {
    return retryInterrupted([&path] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
}

ssize_t readSome(int fd, char* to, std::size_t size) {
    return retryInterrupted([=] { return ::read(fd, to, size); });
}

}  // namespace

// An empty folder gets the slash too, so the roots "" and "/" both turn "sys/block" into
// "/sys/block".
std::string joinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

FileText readFile(const std::string& path, std::size_t bound) {
    FileText result;
    const int fd = openForReading(path);
    if (fd < 0) {
        result.code = errno;
        result.error = failure(path, result.code);
        return result;
    }
    // One byte past the reported size, so that the read that finds the end
    // needs no larger buffer.
    struct stat status {};
    std::size_t capacity = 4096;
    if (::fstat(fd, &status) == 0 && status.st_size > 0)
        capacity = static_cast<std::size_t>(status.st_size) + 1;
    if (capacity > bound) capacity = bound + 1;
    result.bytes.resize(capacity);
    std::size_t size = 0;
    for (;;) {
        if (size == result.bytes.size()) result.bytes.resize(std::min(size * 2, bound + 1));
        const ssize_t n = readSome(fd, result.bytes.data() + size, result.bytes.size() - size);
        if (n == 0) break;
        if (n < 0) {
            result.code = errno;
            result.error = failure(path, result.code);
            size = 0;
            break;
        }
        size += static_cast<std::size_t>(n);
        if (size > bound) {
            size = bound;
            result.whole = false;
            break;
        }
    }
    ::close(fd);
    result.bytes.resize(size);
    return result;
}

namespace {

// The trimmed text of the small file opened as `fd`, which it closes; a
// negative `fd` is an open that failed, errno saying why. `path()` names
// the file where it fails, and only then: the thousands of topology files
// of a large machine need no name built for each.
template <typename Path>
Reading readTrimmedFrom(int fd, const Path& path) {
    if (fd < 0) {
        const int code = errno;
        return unread(path(), code);
    }
    // A read that fills less than the buffer has the whole text: files
    // under /sys give it in one piece, and so do ordinary files. So each
    // of the thousands of topology files of a large machine is read once,
    // with no second read to find its end.
    char buffer[4096];
    std::string text;
    int code = 0;
    for (;;) {
        const ssize_t n = readSome(fd, buffer, sizeof buffer);
        if (n < 0) code = errno;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < sizeof buffer || text.size() > (1 << 20)) break;
    }
    ::close(fd);
    // A file that is there but fails its read is no absent one, whatever
    // the read's errno.
    if (code != 0) return Reading{{}, false, failure(path(), code)};
    return Reading{std::string(trimAscii(text)), false, {}};
}

}  // namespace

Reading readTrimmed(const std::string& path) {
    return readTrimmedFrom(openForReading(path), [&path] { return path; });
}

Folder::Folder(const std::string& path) : path_(path) {
    fd_ = retryInterrupted([&path] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd_ < 0 && errno != ENOENT) error_ = failure(path, errno);
}

Folder::~Folder() {
    if (fd_ >= 0) ::close(fd_);
}

Folder::Folder(Folder&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), error_(std::move(other.error_)) {
    other.fd_ = -1;
}

Reading Folder::readTrimmed(const std::string& relative) const {
    if (fd_ < 0) return error_.empty() ? Reading{{}, true, {}} : Reading{{}, false, error_};
    const int fd = retryInterrupted([this, &relative] { return ::openat(fd_, relative.c_str(), O_RDONLY | O_CLOEXEC); });
    return readTrimmedFrom(fd, [this, &relative] { return joinPath(path_, relative); });
}

LineReader::LineReader(const std::string& path) : path_(path) {
    fd_ = openForReading(path);
    if (fd_ < 0) error_ = failure(path, errno);
}

LineReader::~LineReader() {
    if (fd_ >= 0) ::close(fd_);
}

LineReader::LineReader(LineReader&& other) noexcept
    : fd_(other.fd_),
      path_(std::move(other.path_)),
      buffer_(std::move(other.buffer_)),
      start_(other.start_),
      end_(other.end_),
      atEnd_(other.atEnd_),
      error_(std::move(other.error_)) {
    other.fd_ = -1;
}

// Makes room and reads once behind the unread bytes. True only when bytes came; false at the end,
// on an error (kept in error_) and when one line fills the largest buffer.
bool LineReader::fill() {
    if (start_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    if (buffer_.size() < 65536) buffer_.resize(65536);
    if (end_ == buffer_.size()) buffer_.resize(std::min(buffer_.size() * 2, kLongestLine));
    if (end_ == buffer_.size()) return false;  // a whole buffer without a line end
    const ssize_t n = readSome(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (n < 0) {
        error_ = failure(path_, errno);
        return false;
    }
    if (n == 0) atEnd_ = true;
    end_ += static_cast<std::size_t>(n);
    return n > 0;
}

// The line points into buffer_, so it holds only until the next call, which may move or reallocate
// those bytes.
std::optional<std::string_view> LineReader::next() {
    if (fd_ < 0 || !error_.empty()) return std::nullopt;
    std::size_t searched = start_;
    for (;;) {
        const void* lf = std::memchr(buffer_.data() + searched, '\n', end_ - searched);
        if (lf != nullptr) {
            const auto at = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data());
            const std::string_view line(buffer_.data() + start_, at - start_);
            start_ = at + 1;
            return line;
        }
        // The unread bytes hold no line end, so only new ones need a search: with start_ 100 and
        // end_ 160, fill() moves the 60 bytes to the front and the search resumes at 60.
        searched = end_ - start_;  // offsets move to the front in fill()
        if (atEnd_ || !fill()) break;
    }
    if (!error_.empty() || start_ == end_) return std::nullopt;
    // The last line without a line end, or a piece of an overlong one.
    const std::string_view rest(buffer_.data() + start_, end_ - start_);
    start_ = end_;
    return rest;
}

DirNames listDir(const std::string& path) {
    DirNames result;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        result.error = failure(path, errno);
        return result;
    }
    for (;;) {
        // readdir gives null both at the end and on failure, and only errno tells them apart, so
        // it is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            if (errno != 0) {
                result.names.clear();
                result.error = failure(path, errno);
            }
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") result.names.emplace_back(name);
    }
    ::closedir(dir);
    return result;
}

Reading lookUp(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return unread(path, errno);
    return {};
}

Reading linkTargetName(const std::string& path) {
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    // EINVAL: something is there, but no link.
    if (n < 0) return errno == EINVAL ? Reading{{}, true, {}} : unread(path, errno);
    // A target as long as the buffer may go on past it: no whole name.
    if (static_cast<std::size_t>(n) == sizeof target) return unread(path, ENAMETOOLONG);
    std::string_view text(target, static_cast<std::size_t>(n));
    while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    const std::size_t slash = text.rfind('/');
    return Reading{std::string(slash == std::string_view::npos ? text : text.substr(slash + 1)), false, {}};
}

}  // namespace standin
