// Test helpers: the fixture trees, and a scratch root folder that goes
// away with the test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace standin::testing {

inline std::filesystem::path fixture(std::string_view name) {
    return std::filesystem::path(STANDIN_FIXTURES) / name;
}

class ScratchRoot {
public:
    ScratchRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "standin-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchRoot() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes `bytes` to `relative` under the root, making its folders.
    void write(const std::filesystem::path& relative, std::string_view bytes) const {
        const std::filesystem::path file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // A folder at `relative`, in place of any file there: where a reader
    // expects a file, it opens, and its read fails (EISDIR), as no absent
    // file's does.
    void folder(const std::filesystem::path& relative) const {
        std::filesystem::remove(path_ / relative);
        std::filesystem::create_directories(path_ / relative);
    }

    // A symbolic link at `relative` to `target`; one to itself is a loop,
    // which no lookup through it gets past (ELOOP).
    void link(const std::filesystem::path& relative, const std::filesystem::path& target) const {
        std::filesystem::create_directories((path_ / relative).parent_path());
        std::filesystem::create_symlink(target, path_ / relative);
    }

    // Copies `relative` from the tree `from` to the same place under the
    // root.
    void copy(const std::filesystem::path& from, const std::filesystem::path& relative) const {
        std::filesystem::create_directories((path_ / relative).parent_path());
        std::filesystem::copy_file(from / relative, path_ / relative);
    }

private:
    std::filesystem::path path_;
};

}  // namespace standin::testing
