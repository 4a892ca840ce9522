#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "powershell/child_start_posix.h"
#include "powershell/output.h"
#include "powershell/runner.h"
#include "powershell/transient_retry.h"
#include "text/retry.h"

namespace ps {

namespace {

// Short enough to need no memory of its own.
constexpr const char* kOutOfMemory = "out of memory";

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

// A refusal that passes as other processes end (transient_retry.h): a start
// refused for want of a process (EAGAIN: the user's RLIMIT_NPROC, the
// system's or the cgroup's limit on tasks), a pipe or /dev/null refused for
// want of a descriptor (EMFILE under RLIMIT_NOFILE, ENFILE for the system's
// table).
bool noProcessForNow(int code) { return code == EAGAIN; }
bool noDescriptorForNow(int code) { return code == EMFILE || code == ENFILE; }

struct Pipe {
    Fd read, write;
    // 0, or the errno of the failed call, which is never 0: a caller that
    // reads 0 may use both ends.
    int open() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return errno != 0 ? errno : EMFILE;
        read = Fd(ends[0]);
        write = Fd(ends[1]);
        return 0;
    }
};

// The child's five descriptors: its standard input, and both ends of the
// pipes for its output and its error.
struct ChildEnds {
    Pipe out, err;
    Fd null;
    const char* failed = nullptr;  // what could not be opened

    // All of them, or none, and one thread at a time: workers that each held
    // a part while they tried for the rest could keep one another from ever
    // holding all five, in step, until their budgets ran out. 0, or the
    // errno of the failed call.
    int open() {
        static std::mutex opening;
        const std::lock_guard<std::mutex> one(opening);
        int code = out.open();
        failed = "pipe";
        if (code == 0) code = err.open();
        if (code == 0) {
            failed = "/dev/null";
            // errno is read before the assignment, whose close of the old
            // descriptor may change it.
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) code = errno != 0 ? errno : EMFILE;
            null = Fd(fd);
        }
        if (code == 0) return 0;
        out = Pipe();
        err = Pipe();
        return code;
    }
};

// The signals a child starts with at their default. It keeps the
// dispositions the tool inherited (what `nohup` or a background job chose
// stays the parent's choice), but none it must not inherit. The tool ignores
// SIGPIPE for itself, and a parent may have too; ignored, SIGCHLD would make
// PowerShell's own waits fail and SIGXFSZ turn a killed writer into a failed
// write. A signal with a handler of the tool's would run that handler in the
// child, in the tool's memory, once the mask is empty: exec would put it at
// its default only later. The handled ones are read once, in prepare(), and
// not at each start, where reading every signal's disposition would cost the
// child a system call per signal while its parent thread waits for the exec.
struct ChildSignals {
    int toDefault[NSIG];
    int count = 0;
};
// Before prepare(), the three no child may inherit ignored.
ChildSignals gChildSignals = {{SIGPIPE, SIGCHLD, SIGXFSZ}, 3};

void findChildSignals() {
    ChildSignals found;
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction current {};
        // The C library refuses its own internal signals: a child gets
        // them at their default from exec.
        if (::sigaction(sig, nullptr, &current) != 0) continue;
        const bool handled = current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
        if (handled || sig == SIGPIPE || sig == SIGCHLD || sig == SIGXFSZ) found.toDefault[found.count++] = sig;
    }
    gChildSignals = found;
}

// In the child, with every signal blocked.
void resetSignalsForChild() {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int i = 0; i < gChildSignals.count; ++i) ::sigaction(gChildSignals.toDefault[i], &byDefault, nullptr);
}

// The number at the start of a /proc/self/fd entry's name, or -1.
int descriptorNamed(const char* name) {
    int fd = 0;
    for (; *name >= '0' && *name <= '9'; ++name) {
        if (fd > (INT_MAX - 9) / 10) return -1;
        fd = fd * 10 + (*name - '0');
    }
    return *name == '\0' ? fd : -1;
}

// Above every descriptor number this process may hold, where its table's
// size cannot be told: the kernel's own default bound (nr_open), as a
// bound on the cost of the search below.
constexpr int kMostDescriptors = 1 << 20;

// In the child: above every descriptor number it holds. No limit value is
// that bound: a parent may open descriptors and then lower the soft and
// hard RLIMIT_NOFILE alike below them (`ulimit -n 512` does). The size of
// the process's descriptor table is, as every open descriptor has its
// place in it, and select tells it: it looks at no number at or above that
// size, while a closed number below it fails with EBADF. The sizes tried
// double from 64, the smallest table, each with its last number, where
// poll has found no descriptor open; the bitmap that select reads takes
// them up to 64 Ki. Where select tells neither, or the table is larger,
// kMostDescriptors.
int descriptorCeiling() {
    constexpr int kWordBits = static_cast<int>(sizeof(unsigned long) * CHAR_BIT);
    constexpr int kMostProbed = 1 << 16;
    unsigned long set[kMostProbed / kWordBits] = {};
    for (int size = 64; size <= kMostProbed; size *= 2) {
        const int last = size - 1;
        pollfd one{last, 0, 0};
        if (::poll(&one, 1, 0) < 0) break;
        if ((one.revents & POLLNVAL) == 0) continue;  // open, so inside the table
        unsigned long& word = set[last / kWordBits];
        word = 1UL << (last % kWordBits);
        timeval none{0, 0};
        const int rc = text::retryInterrupted([&] {
            return ::select(size, reinterpret_cast<fd_set*>(set), nullptr, nullptr, &none);  // NOLINT: a larger set
        });
        const int code = errno;
        word = 0;
        if (rc == 0) return size;
        if (rc > 0 || code != EBADF) break;
    }
    return kMostDescriptors;
}

// In the child: closes every open descriptor above standard error below
// `ceiling`, found with poll, which reports a closed number as POLLNVAL,
// many numbers at a time: at most the soft RLIMIT_NOFILE of them, as poll
// takes no more at once. Where poll refuses, every number is closed.
void closeOpenBelow(int ceiling) {
    constexpr std::size_t kBatch = 1024;
    std::size_t most = kBatch;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < kBatch) most = static_cast<std::size_t>(limit.rlim_cur);
    pollfd batch[kBatch];
    for (int first = STDERR_FILENO + 1; first < ceiling;) {
        const std::size_t count = std::min(most, static_cast<std::size_t>(ceiling - first));
        for (std::size_t i = 0; i < count; ++i) batch[i] = {first + static_cast<int>(i), 0, 0};
        if (count == 0 || ::poll(batch, static_cast<nfds_t>(count), 0) < 0) {
            for (int fd = first; fd < ceiling; ++fd) ::close(fd);
            return;
        }
        for (std::size_t i = 0; i < count; ++i)
            if ((batch[i].revents & POLLNVAL) == 0) ::close(batch[i].fd);
        first += static_cast<int>(count);
    }
}

// In the child: closes every descriptor above standard error, so that one
// the tool inherited without close-on-exec never reaches PowerShell.
// Without close_range (Linux before 5.9, or a seccomp filter that refuses
// it) the kernel's list of this process's descriptors is walked with raw
// getdents64, as readdir may allocate; where even that cannot be read, the
// open ones are searched for.
void closeOtherDescriptors() {
    if (::close_range(3, ~0U, 0) == 0) return;
    const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        alignas(dirent64) char entries[1024];
        long n;
        while ((n = ::syscall(SYS_getdents64, dir, entries, sizeof entries)) > 0) {
            for (long at = 0; at < n;) {
                unsigned short length = 0;
                std::memcpy(&length, entries + at + offsetof(dirent64, d_reclen), sizeof length);
                if (length == 0) break;
                const int fd = descriptorNamed(entries + at + offsetof(dirent64, d_name));
                if (fd > STDERR_FILENO && fd != dir) ::close(fd);
                at += length;
            }
        }
        ::close(dir);
        if (n == 0) return;
    }
    closeOpenBelow(descriptorCeiling());
}

// What the child needs, ready before it starts: it allocates nothing.
struct ChildPlan {
    const char* file;
    char* const* argv;
    int null, out, err;  // its standard input, output and error
    pid_t parent;            // this process
    volatile int execError;  // the child's one write: why it could not become PowerShell
};

// The child, in this process's memory until exec: it makes only
// async-signal-safe calls and changes nothing but `execError`. It starts
// with every signal blocked, so no handler of the tool's ever runs in it
// before its disposition is settled.
int becomePowerShell(void* planned) {
    ChildPlan& plan = *static_cast<ChildPlan*>(planned);
    // It ends with the thread that started it, and so with the tool however
    // the tool ends (Enter, the end of its input, a signal): the kernel
    // sends it SIGKILL as that thread ends, which a worker's thread does
    // only once its children are waited for, or with the whole process. The
    // setting holds across the exec, for PowerShell. A tool that has ended
    // already has left this child to another parent: it ends at once.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && ::getppid() != plan.parent) ::_exit(127);
    resetSignalsForChild();
    sigset_t none;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
    const int targets[3] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}, sources[3] = {plan.null, plan.out, plan.err};
    for (int i = 0; i < 3; ++i) {
        // dup2 onto itself keeps close-on-exec: clear it instead.
        const int rc = sources[i] == targets[i] ? ::fcntl(targets[i], F_SETFD, 0) : ::dup2(sources[i], targets[i]);
        if (rc < 0) {
            plan.execError = errno;
            ::_exit(127);
        }
    }
    closeOtherDescriptors();
    ::execve(plan.file, plan.argv, environ);
    plan.execError = errno;
    ::_exit(127);
}

// Starts the child with /dev/null (`null`) as standard input, the pipes'
// write ends as standard output and standard error and no other descriptor,
// the signal dispositions of resetSignalsForChild and an empty signal mask.
// 0, or the errno of the failed start.
int spawn(pid_t& pid, const char* file, char* const argv[], int null, int out, int err) {
    ChildPlan plan{file, argv, null, out, err, ::getpid(), 0};
    sigset_t all, saved;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &saved);
    const int startError = startChild(becomePowerShell, &plan, pid);
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    if (startError != 0) return startError;
    if (plan.execError != 0) {
        (void)text::retryInterrupted([pid] { return ::waitpid(pid, nullptr, 0); });
        return plan.execError;
    }
    return 0;
}

int spawnRetrying(pid_t& pid, const char* file, char* const argv[], int null, int out, int err) {
    return retryingTransient([&] { return spawn(pid, file, argv, null, out, err); }, noProcessForNow);
}

// Reads standard output into `text` and drops standard error, both at once,
// until both are at their end. Returns 0, the errno of a failed read, or
// ENOMEM when no memory was left to collect the output.
int drain(Fd& out, Fd& err, OutputCollector& text) noexcept {
    char scratch[16384];
    while (out.fd >= 0 || err.fd >= 0) {
        pollfd fds[2] = {{out.fd, POLLIN, 0}, {err.fd, POLLIN, 0}};
        if (text::retryInterrupted([&fds] { return ::poll(fds, 2, -1); }) < 0) return errno;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            Fd& end = i == 0 ? out : err;
            ssize_t n;
            if (i == 0) {
                const std::span<char> room = text.room();
                if (room.empty()) return ENOMEM;
                n = text::retryInterrupted([&] { return ::read(end.fd, room.data(), room.size()); });
                if (n > 0) text.commit(static_cast<std::size_t>(n));
            } else {
                n = text::retryInterrupted([&] { return ::read(end.fd, scratch, sizeof scratch); });
            }
            const int code = n < 0 ? errno : 0;
            if (n == 0) end.reset();
            else if (n < 0 && code != EAGAIN) return code;
        }
    }
    return 0;
}

// Everything here that can fail without memory does so before the child
// starts or after it has been waited for, so no child is left unwaited.
CommandOutput run(std::string_view cmd) {
    constexpr std::string_view program = "powershell";
    const std::optional<std::string> file = findInPath(program);
    if (!file) return {{}, std::string(program) + ": not found in PATH"};

    ChildEnds ends;
    if (int code = retryingTransient([&ends] { return ends.open(); }, noDescriptorForNow); code != 0)
        return {{}, systemError(ends.failed, code)};
    Pipe& out = ends.out;
    Pipe& err = ends.err;
    Fd& null = ends.null;

    std::string arg0(program), arg1("-command"), arg2(cmd);
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
    pid_t pid = -1;
    if (int rc = spawnRetrying(pid, file->c_str(), argv, null.fd, out.write.fd, err.write.fd))
        return {{}, systemError(*file, rc)};
    null.reset();
    out.write.reset();
    err.write.reset();

    OutputCollector collected;
    const int readError = drain(out.read, err.read, collected);
    out.read.reset();
    err.read.reset();
    // Its output is lost: the child would only go on writing to nobody.
    if (readError != 0) ::kill(pid, SIGKILL);

    int status = 0;
    if (text::retryInterrupted([pid, &status] { return ::waitpid(pid, &status, 0); }) < 0)
        return {{}, systemError("waitpid", errno)};
    if (readError == ENOMEM) return {{}, kOutOfMemory};
    if (readError != 0) return {{}, systemError("read", readError)};
    if (WIFSIGNALED(status))
        return {{}, *file + ": killed by signal " + std::to_string(WTERMSIG(status))};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {{}, *file + ": exit status " + std::to_string(WEXITSTATUS(status))};
    std::optional<std::string> text = collected.take();
    if (!text) return {{}, kOutOfMemory};
    return {std::move(*text), {}};
}

}  // namespace

CommandOutput PSCommandOutputNoSplit(std::string_view cmd) {
    // A failure is the call's, never the process's.
    try {
        return run(cmd);
    } catch (const std::bad_alloc&) {
        return {{}, kOutOfMemory};
    } catch (...) {
        return {{}, "runner failed"};
    }
}

void prepare() {
    // With SIGCHLD ignored the kernel reaps the children itself and every
    // wait fails: the tool needs the default.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &byDefault, nullptr);
    findChildSignals();
    // One heap for every thread: a few small answers need no heap of their
    // own per worker, and each one set up costs time. Blocks of collected
    // output from this size up are mapped on their own, so freeing one gives
    // its memory back at once (the C library would otherwise raise this
    // bound after the first such block is freed).
    // NOLINTBEGIN(concurrency-mt-unsafe): prepare() runs before any other thread starts
    ::mallopt(M_ARENA_MAX, 1);
    ::mallopt(M_MMAP_THRESHOLD, 512 * 1024);
    // NOLINTEND(concurrency-mt-unsafe)
}

// Not needed here: the end of the process (_Exit) frees nothing and runs no
// exit handlers, and a child between its start and exec holds its own
// reference to the address space, which outlives the tool's threads. Such
// a child ends as soon as it finds the tool gone, and every child still
// running gets SIGKILL as its thread ends (becomePowerShell).
void stopStarting() {}

}  // namespace ps
