#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "powershell/runner.h"

extern char** environ;

namespace ps {

namespace {

std::string systemError(std::string_view what, int code) {
    return std::string(what) + ": " + std::system_category().message(code);
}

// The first executable `program` in the absolute directories of PATH.
// Relative entries (the empty one and "." among them) are passed over, so a
// program planted in the working directory is never run.
std::optional<std::string> findInPath(std::string_view program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string_view rest = path;
    for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        if (!dir.empty() && dir.front() == '/') {
            std::string candidate(dir);
            if (candidate.back() != '/') candidate += '/';
            candidate += program;
            struct stat info {};
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

// Owns one descriptor.
struct Fd {
    int fd = -1;

    Fd() = default;
    explicit Fd(int value) : fd(value) {}
    Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd = std::exchange(other.fd, -1);
        }
        return *this;
    }
    ~Fd() { reset(); }

    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

struct Pipe {
    Fd read, write;
    // 0, or the errno of the failed call.
    int open() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return errno;
        read = Fd(ends[0]);
        write = Fd(ends[1]);
        return 0;
    }
};

// Starts the child with /dev/null as standard input, the pipes' write ends
// as standard output and standard error, and the default signal
// dispositions and an empty signal mask.
int spawn(pid_t& pid, const std::string& file, char* const argv[], int out, int err) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (int rc = posix_spawn_file_actions_init(&actions)) return rc;
    if (int rc = posix_spawnattr_init(&attr)) {
        posix_spawn_file_actions_destroy(&actions);
        return rc;
    }
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    int rc = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr, &all);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&attr, &none);
    if (rc == 0) rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (rc == 0) rc = posix_spawn(&pid, file.c_str(), &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

// Reads standard output into `text` and drops standard error, both at once,
// until both are at their end. Returns 0 or the errno of a failed read.
int drain(Fd& out, Fd& err, std::string& text) {
    char scratch[16384];
    while (out.fd >= 0 || err.fd >= 0) {
        pollfd fds[2] = {{out.fd, POLLIN, 0}, {err.fd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            const int code = errno;
            if (code == EINTR) continue;
            return code;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            Fd& end = i == 0 ? out : err;
            ssize_t n;
            if (i == 0) {
                const std::size_t used = text.size();
                text.resize(used + sizeof scratch);
                n = ::read(end.fd, text.data() + used, sizeof scratch);
                text.resize(used + (n > 0 ? static_cast<std::size_t>(n) : 0));
            } else {
                n = ::read(end.fd, scratch, sizeof scratch);
            }
            const int code = n < 0 ? errno : 0;
            if (n == 0) end.reset();
            else if (n < 0 && code != EINTR && code != EAGAIN) return code;
        }
    }
    return 0;
}

}  // namespace

CommandOutput PSCommandOutputNoSplit(std::string_view cmd) {
    constexpr std::string_view program = "powershell";
    const std::optional<std::string> file = findInPath(program);
    if (!file) return {{}, std::string(program) + ": not found in PATH"};

    Pipe out, err;
    if (int code = out.open(); code != 0) return {{}, systemError("pipe", code)};
    if (int code = err.open(); code != 0) return {{}, systemError("pipe", code)};

    std::string arg0(program), arg1("-command"), arg2(cmd);
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
    pid_t pid = -1;
    if (int rc = spawn(pid, *file, argv, out.write.fd, err.write.fd))
        return {{}, systemError(*file, rc)};
    out.write.reset();
    err.write.reset();

    CommandOutput result;
    const int readError = drain(out.read, err.read, result.text);
    out.read.reset();
    err.read.reset();

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        const int code = errno;
        if (code != EINTR) return {{}, systemError("waitpid", code)};
    }
    if (readError != 0) return {{}, systemError("read", readError)};
    if (WIFSIGNALED(status))
        return {{}, *file + ": killed by signal " + std::to_string(WTERMSIG(status))};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {{}, *file + ": exit status " + std::to_string(WEXITSTATUS(status))};
    return result;
}

void prepare() {}

void stopStarting() {}

}  // namespace ps
