// Reading the kernel's files with plain system calls: whole files, small
// attribute files, files a line at a time, folder listings and link
// targets, each with its error instead of an exception. Paths are plain
// texts, a root folder joined with the path below it. Each read tells
// "nothing is there" (ENOENT: a file or a link the kernel does not make
// here) from "it is there, but could not be read" (a security module, an
// I/O error, no memory for the kernel's buffers): the first may decide
// what a reader answers, the second never does.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// `folder`/`name`, with one slash between them ("/" and "proc" give "/proc").
std::string joinPath(std::string_view folder, std::string_view name);

struct FileText {
    std::string bytes;
    std::string error;  // empty on success
    int code = 0;       // the failure's errno: ENOENT where there is no such file
    bool whole = true;  // false where the file goes on past the bound
};

// The file's bytes up to `bound`: a longer file gives its first `bound`
// bytes and `whole` false. Reads until the end, since files under /proc
// report no size; the size a file does report sizes the buffer.
FileText readFile(const std::string& path, std::size_t bound);

// What a small read found: a text, nothing there, or a failure. The text
// is empty in the two last cases.
struct Reading {
    std::string text;
    bool absent = false;  // nothing there
    std::string error;    // "<path>: <reason>" where something is there that could not be read
};

// The text of a small file under /sys (an attribute: a number, a flag, a
// list of processors), white space at both ends removed.
Reading readTrimmed(const std::string& path);

// An open folder, for reading many small files below it without walking
// its whole path for each: thousands of processors' topology files. Move-
// only owner of its descriptor.
class Folder {
public:
    explicit Folder(const std::string& path);
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&&) = delete;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Where it is not open: empty where there is no such folder, else why.
    const std::string& error() const { return error_; }

    // readTrimmed of the file at `relative` below the folder.
    Reading readTrimmed(const std::string& relative) const;

private:
    int fd_ = -1;
    std::string path_;
    std::string error_;
};

// A file read a piece at a time, one line after another, for texts that
// can be far larger than one answer needs (/proc/cpuinfo of a large
// machine). Move-only owner of its descriptor.
class LineReader {
public:
    explicit LineReader(const std::string& path);
    ~LineReader();
    LineReader(LineReader&& other) noexcept;
    LineReader& operator=(LineReader&&) = delete;
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its line feed, valid until the next call; none
    // at the end of the file or after a failure. A line longer than a
    // mebibyte, which no line of the kernel's is, comes in pieces of that
    // length.
    std::optional<std::string_view> next();

    // Empty while the file reads; else what went wrong (opening included).
    const std::string& error() const { return error_; }

private:
    bool fill();

    int fd_ = -1;
    std::string path_;
    std::string buffer_;
    std::size_t start_ = 0;  // first byte not handed out yet
    std::size_t end_ = 0;    // end of the bytes read
    bool atEnd_ = false;
    std::string error_;
};

struct DirNames {
    std::vector<std::string> names;
    std::string error;  // empty on success
};

// The names in a folder but "." and "..", in no particular order.
DirNames listDir(const std::string& path);

// Whether `path` names something, links followed (a dangling link names
// nothing); the text is empty.
Reading lookUp(const std::string& path);

// The last part of a symbolic link's target ("virtio" for ../../bus/virtio);
// absent where nothing is there, or something that is no link.
Reading linkTargetName(const std::string& path);

}  // namespace standin
