// bin/hwglance: runs the tool with its PowerShell stand-in first on PATH,
// for this run alone. Both are installed out of the command path, in
// libexec/hwglance, so that nothing else ever finds a program named
// `powershell` through PATH. The launcher starts no process of its own: it
// becomes the tool, so that any process limit the tool can run under leaves
// room for it too, and it reads no option from its name, whatever that
// name starts with.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libexec_folder.h"

namespace {

[[noreturn]] void stop(const std::string& why) {
    const std::string line = "hwglance: " + why + "\n";
    // Nothing is left to do where standard error is gone too.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    std::_Exit(1);
}

// `path` as an absolute name without symbolic links, "." or "..", or ""
// where some part of it does not exist.
std::string resolved(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return {};
    std::string name(real);
    std::free(real);
    return name;
}

// The launcher's own file, as the kernel found it, links followed. Without
// /proc, the name the kernel was given to start it by (from the working
// directory where it is relative, even without a slash, as the kernel took
// it), never a guess from PATH or from the working directory's files. Only
// a kernel that hands over no such name leaves argv[0], and only where it
// is a path: a bare name there was looked up on PATH by whoever started it.
std::string ownFile(const char* name) {
    std::string self = resolved("/proc/self/exe");
    if (!self.empty()) return self;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the kernel hands the name over as a number
    const auto* started = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(::getauxval(AT_EXECFN)));
    if (started == nullptr || *started == '\0') started = name;
    if (started == nullptr || *started == '\0' || (started == name && std::strchr(started, '/') == nullptr))
        stop(std::string("cannot find the folder of ") + (started != nullptr ? started : "the launcher"));
    self = resolved(started);
    if (self.empty()) stop(std::string("cannot find the folder of ") + started);
    return self;
}

bool isProgram(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string self = ownFile(argc > 0 ? argv[0] : nullptr);
    const std::string bindir = self.substr(0, self.rfind('/'));
    // A relative folder starts from the launcher's own, so that the
    // installed tree can move.
    const std::string folder = kLibexecFolder[0] == '/' ? std::string(kLibexecFolder) : bindir + "/" + kLibexecFolder;
    const std::string libexec = resolved(folder);
    struct stat info {};
    if (libexec.empty() || ::stat(libexec.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        stop("the folder of the tool and its PowerShell stand-in is missing: " + folder + " (reinstall hwglance)");
    // PATH splits at every colon: the tool would look for its stand-in in
    // the pieces, and every line would come out empty.
    if (libexec.find(':') != std::string::npos)
        stop("cannot put " + libexec + " on PATH, as its name holds a colon (:); install hwglance under a prefix without one");
    for (const char* program : {"hwglance", "powershell"})
        if (!isProgram(libexec + "/" + program))
            stop(libexec + " holds no program " + program + " (reinstall hwglance)");

    // The tool's PATH is the first in its environment, so only this one.
    std::string path = "PATH=" + libexec;
    const char* inherited = std::getenv("PATH");
    if (inherited != nullptr && *inherited != '\0') path += std::string(":") + inherited;
    std::vector<char*> environment{path.data()};
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "PATH=", 5) != 0) environment.push_back(*entry);
    environment.push_back(nullptr);

    std::string tool = libexec + "/hwglance";
    std::vector<char*> arguments{tool.data()};
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    ::execve(tool.c_str(), arguments.data(), environment.data());
    const int error = errno;
    stop("cannot start " + tool + ": " + std::system_category().message(error));
}
