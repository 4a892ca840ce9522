// runTool on POSIX: the tool is forked and set up in its child exactly as
// the run says, from a clean state (default dispositions, an empty mask)
// whatever this test process has changed in its own, then read by polling
// its pipes, so one thread can also type into standard input and watch the
// clock.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "support/launch.h"
#include "support/seccomp_posix.h"

extern char** environ;

namespace testing_support {

namespace {

std::vector<std::string> environmentFor(const ToolRun& run) {
    std::string path = "PATH=";
    for (std::size_t i = 0; i < run.pathDirs.size(); ++i) path += (i ? ":" : "") + run.pathDirs[i];
    std::vector<std::string> set{path, "HWGLANCE_FIXTURES=" + run.fixtures};
    set.insert(set.end(), run.environment.begin(), run.environment.end());
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry = *e;
        const auto sameName = [entry](const std::string& other) {
            const std::size_t name = other.find('=') + 1;
            return entry.substr(0, name) == std::string_view(other).substr(0, name);
        };
        if (std::none_of(set.begin(), set.end(), sameName)) env.emplace_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

void addFlags(int fd, int flags) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | flags); }

// Fills the pipe whose (non-blocking) write end is `fd`; the bytes it took.
std::size_t fill(int fd) {
    const std::string filler(65536, '#');
    std::size_t total = 0;
    for (;;) {
        const ssize_t n = ::write(fd, filler.data(), filler.size());
        if (n <= 0) return total;
        total += static_cast<std::size_t>(n);
    }
}

std::string linkTarget(const std::string& path) {
    char target[256];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// In a forked child: the user `uid` and its group alone. False on failure.
bool becomeUser(long long uid) {
    if (uid < 0) return true;
    const auto id = static_cast<uid_t>(uid);
    return ::setgroups(0, nullptr) == 0 && ::setgid(static_cast<gid_t>(id)) == 0 && ::setuid(id) == 0;
}

// A limit that does not fit this target's rlim_t, or that the system
// refuses, would leave the tool unlimited and the case proving nothing: the
// child ends instead, and the case fails.
void setLimit(int resource, long long value) {
    if (value <= 0) return;
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(value);
    if (limit.rlim_cur != static_cast<unsigned long long>(value) || ::setrlimit(resource, &limit) != 0) ::_exit(125);
}

// In the forked child: only async-signal-safe calls, then the tool.
[[noreturn]] void becomeTool(const ToolRun& run, const SeccompFilter* filter, int inputFd, int out, int err, int stray,
                             char* const argv[], char* const envp[]) {
    struct sigaction dfl {}, ign {};
    dfl.sa_handler = SIG_DFL;
    ign.sa_handler = SIG_IGN;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    for (int sig : run.ignoredSignals) ::sigaction(sig, &ign, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    setLimit(RLIMIT_AS, run.addressSpaceLimit);
    setLimit(RLIMIT_STACK, run.stackLimit);
    setLimit(RLIMIT_NPROC, run.processLimit);
    setLimit(RLIMIT_FSIZE, run.fileSizeLimit);
    ::dup2(inputFd, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // dup2 onto itself keeps close-on-exec.
    for (int fd : run.strayDescriptors) fd == stray ? ::fcntl(fd, F_SETFD, 0) : ::dup2(stray, fd);
    // As a shell's job: the terminal is the one the session reads from.
    if (run.input == ToolRun::Input::Terminal && (::setsid() < 0 || ::ioctl(0, TIOCSCTTY, 0) < 0)) ::_exit(126);
    if (!becomeUser(run.userId)) ::_exit(126);
    for (int fd : run.closedDescriptors) ::close(fd);
    // Under a descriptor limit the count is the tool's own: none of what the
    // test runner may have left open.
    if (run.descriptorLimit > 0) ::close_range(STDERR_FILENO + 1, ~0U, 0);
    setLimit(RLIMIT_NOFILE, run.descriptorLimit);
    // A filter that cannot be installed would leave the case proving
    // nothing: the child ends instead, and the case fails.
    if (filter != nullptr && filter->install() != nullptr) ::_exit(125);
    ::execve(argv[0], argv, envp);
    ::_exit(127);
}

// Types `keys` into the terminal whose sides are `master` and `slave` as a
// shell's line editor receives them, in raw mode, and gives the terminal
// back in its own mode once all of them are queued: switched to canonical
// mode, the terminal hands them over as one line. False when they were not
// all queued within 10 s.
bool typeAhead(int master, int slave, const std::string& keys) {
    termios own{}, raw{};
    if (::tcgetattr(slave, &own) != 0) return false;
    raw = own;
    ::cfmakeraw(&raw);
    if (::tcsetattr(slave, TCSANOW, &raw) != 0 ||
        ::write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        return false;
    int queued = 0;
    for (int waited = 0; waited < 10000; ++waited) {
        if (::ioctl(slave, TIOCINQ, &queued) != 0) return false;
        if (queued == static_cast<int>(keys.size())) break;
        ::usleep(1000);
    }
    return queued == static_cast<int>(keys.size()) && ::tcsetattr(slave, TCSANOW, &own) == 0;
}

// Processes of the user `uid`, each waiting until release() is called: they
// take their share of that user's process limit meanwhile. (/bin/sh.)
class OtherProcesses {
public:
    // False when not all of them could be started as that user.
    bool start(int count, long long uid) {
        int ready[2];
        if (count <= 0) return true;
        if (::pipe2(ready, O_CLOEXEC) != 0) return false;
        if (::pipe2(release_, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return false;
        }
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                // A shell that says it is ready and then waits for the end
                // of its input: a process of one thread, whatever threads a
                // sanitizer's runtime starts in a forked child of this one.
                ::close(release_[1]);
                ::close(ready[0]);
                if (::dup2(release_[0], 0) < 0 || ::dup2(ready[1], 1) < 0 || !becomeUser(uid)) ::_exit(1);
                ::execl("/bin/sh", "sh", "-c", "echo; read -r line", static_cast<char*>(nullptr));
                ::_exit(1);
            }
            if (pid > 0) pids_.push_back(pid);
        }
        ::close(ready[1]);
        ::close(release_[0]);
        release_[0] = -1;
        int started = 0;
        char byte;
        // Each one says it is ready (a line feed), or ends: its end of the
        // pipe goes.
        for (ssize_t n; started < count && (n = ::read(ready[0], &byte, 1)) != 0;)
            if (n == 1) ++started;
            else if (errno != EINTR) break;
        ::close(ready[0]);
        return started == count;
    }
    bool running() const { return !pids_.empty(); }
    // Ends them all and waits for each, so that none counts any longer.
    void release() {
        if (release_[1] >= 0) ::close(release_[1]);
        release_[1] = -1;
        for (pid_t pid : pids_)
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        pids_.clear();
    }
    ~OtherProcesses() { release(); }

private:
    int release_[2] = {-1, -1};
    std::vector<pid_t> pids_;
};

}  // namespace

ToolResult runTool(const ToolRun& run) {
    // The tool may end while the test still writes: that is no error here.
    // The tool itself starts with the default (becomeTool).
    std::signal(SIGPIPE, SIG_IGN);
    ToolResult result;
    OtherProcesses others;
    if (!others.start(run.otherProcesses, run.userId)) {
        result.err = "the other processes could not be started as user " + std::to_string(run.userId);
        return result;
    }
    int out[2], err[2], in[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) return result;
    if (!run.outputFile.empty()) {
        ::close(out[0]);
        ::close(out[1]);
        out[0] = -1;
        out[1] = ::open(run.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out[1] < 0) {
            result.err = "cannot open " + run.outputFile + ": " + std::strerror(errno);
            return result;
        }
    }
    int inputFd = -1;
    if (run.input == ToolRun::Input::Pipe) {
        if (::pipe2(in, O_CLOEXEC)) return result;
        inputFd = in[0];
    } else if (run.input == ToolRun::Input::Terminal) {
        termios settings{};
        if (::openpty(&in[1], &in[0], nullptr, nullptr, nullptr) != 0) return result;
        for (int fd : in) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        if (!run.typedAhead.empty() && !typeAhead(in[1], in[0], run.typedAhead)) return result;
        if (run.rawTerminal && ::tcgetattr(in[0], &settings) == 0) {
            ::cfmakeraw(&settings);
            ::tcsetattr(in[0], TCSANOW, &settings);
        }
        inputFd = in[0];
    } else if (run.input == ToolRun::Input::File) {
        inputFd = ::open(run.inputFile.c_str(), O_RDONLY | O_CLOEXEC);
    } else {
        inputFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    const int stray = run.strayDescriptors.empty() ? -1 : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (run.nonBlockingInput) addFlags(inputFd, O_NONBLOCK);
    if (run.nonBlockingOutput || run.outputFullForMs > 0) addFlags(out[1], O_NONBLOCK);
    std::size_t filler = run.outputFullForMs > 0 ? fill(out[1]) : 0;
    if (run.outputFullForMs > 0 && !run.nonBlockingOutput) ::fcntl(out[1], F_SETFL, ::fcntl(out[1], F_GETFL) & ~O_NONBLOCK);
    int fds[2] = {out[0], err[0]};
    if (run.closeOutput) {
        ::close(fds[0]);
        fds[0] = -1;
    }

    std::vector<std::string> argvText{run.program};
    argvText.insert(argvText.end(), run.args.begin(), run.args.end());
    std::vector<std::string> envText = environmentFor(run);
    std::vector<char*> argv = pointers(argvText), envp = pointers(envText);
    const SeccompFilter childrenInItsMemory = SeccompFilter::refusingChildrenInTheCallersMemory();
    const pid_t pid = ::fork();
    if (pid == 0)
        becomeTool(run, run.childInTheToolsMemoryRefused ? &childrenInItsMemory : nullptr, inputFd, out[1], err[1], stray,
                   argv.data(), envp.data());
    const int forkError = errno;
    if (stray >= 0) ::close(stray);
    ::close(out[1]);
    ::close(err[1]);
    // A file stays open here: the tool shares its offset, which shows how
    // much of it the tool consumed. So does the terminal, whose input queue
    // shows what the tool left in it.
    if (run.input == ToolRun::Input::Null) ::close(inputFd);
    if (run.input == ToolRun::Input::Pipe) ::close(in[0]);
    if (pid < 0) {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
        result.err = std::string("fork: ") + std::strerror(forkError);
        return result;
    }

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto never = Clock::time_point::max();
    const auto deadline = start + std::chrono::milliseconds(run.timeoutMs);
    const auto readFrom = start + std::chrono::milliseconds(run.outputFullForMs);
    const auto peekAt = start + std::chrono::milliseconds(run.peekAfterMs);
    auto releaseAt = never;  // the other processes end
    auto typingDueAt = never;  // the next typing's conditions held from then
    auto readOnAt = never;  // a stalled standard output is read again
    std::string* sinks[2] = {&result.out, &result.err};
    std::size_t nextTyping = 0;
    long linesOut = 0;
    auto typeIfDue = [&] {
        if (in[1] < 0 || (run.peekAfterMs >= 0 && result.descriptors.empty())) return;
        while (nextTyping < run.typing.size()) {
            const ToolRun::Typing& typing = run.typing[nextTyping];
            if (typing.afterLines > linesOut || typing.afterBytes > result.out.size()) return;
            for (const std::string& file : typing.afterFilled) {
                struct stat info {};
                if (::stat(file.c_str(), &info) != 0 || info.st_size == 0) return;
            }
            if (typingDueAt == never) typingDueAt = Clock::now();
            if (Clock::now() < typingDueAt + std::chrono::milliseconds(typing.afterMs)) return;
            (void)!::write(in[1], typing.bytes.data(), typing.bytes.size());
            if (typing.signal != 0) ::kill(pid, typing.signal);
            typingDueAt = never;
            ++nextTyping;
        }
        if (run.closeAfterTyping) {
            ::close(in[1]);
            in[1] = -1;
        }
    };
    std::size_t nextMark = 0;
    auto markIfDue = [&] {
        for (; nextMark < run.marks.size() && run.marks[nextMark].afterLines <= linesOut; ++nextMark)
            std::ofstream(run.marks[nextMark].file).flush();
    };
    auto msUntil = [](Clock::time_point then) -> long long {
        if (then == Clock::time_point::max()) return std::numeric_limits<int>::max();
        return std::chrono::duration_cast<std::chrono::milliseconds>(then - Clock::now()).count();
    };
    typeIfDue();
    while (fds[0] >= 0 || fds[1] >= 0) {
        long long wait = msUntil(deadline);
        if (wait <= 0) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (run.peekAfterMs >= 0 && result.descriptors.empty()) {
            // A state the tool reaches is waited for, not taken at a fixed
            // instant: an emulated or busy tool gets there late.
            const long long peekIn = msUntil(peekAt);
            std::vector<std::string> seen;
            if (peekIn <= 0 || run.peekOnceNull >= 0)
                for (int fd = 0; fd <= 2; ++fd)
                    seen.push_back(linkTarget("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd)));
            if (peekIn <= 0 || (run.peekOnceNull >= 0 && seen[static_cast<std::size_t>(run.peekOnceNull)] == "/dev/null")) {
                result.descriptors = seen;
                typeIfDue();
            } else {
                wait = std::min(wait, run.peekOnceNull >= 0 ? std::min(peekIn, 10LL) : peekIn);
            }
        }
        if (others.running()) {
            if (releaseAt == never && linesOut > 0)
                releaseAt = Clock::now() + std::chrono::milliseconds(run.otherProcessesEndAfterMs);
            if (msUntil(releaseAt) <= 0) others.release();
            else wait = std::min(wait, msUntil(releaseAt));
        }
        // Files that fill are looked at now and then.
        if (nextTyping < run.typing.size() && !run.typing[nextTyping].afterFilled.empty()) wait = std::min(wait, 5LL);
        if (nextTyping < run.typing.size() && typingDueAt != never)
            wait = std::min(wait, std::max(1LL, msUntil(typingDueAt + std::chrono::milliseconds(
                                                                  run.typing[nextTyping].afterMs))));
        bool stalled = run.stallOutputAfterBytes > 0 && result.out.size() >= run.stallOutputAfterBytes;
        if (stalled && readOnAt == never && nextTyping == run.typing.size()) {
            // Everything typed is written: read on once the tool has taken it.
            int queued = 0;
            if (in[1] < 0 || ::ioctl(in[1], FIONREAD, &queued) != 0 || queued == 0)
                readOnAt = Clock::now() + std::chrono::milliseconds(run.readOnAfterInputTakenMs);
            else
                wait = std::min(wait, 2LL);
        }
        if (stalled && readOnAt != never) {
            if (msUntil(readOnAt) <= 0) stalled = false;
            else wait = std::min(wait, msUntil(readOnAt));
        }
        const bool reading = msUntil(readFrom) <= 0 && !stalled;
        if (msUntil(readFrom) > 0) wait = std::min(wait, std::max(1LL, msUntil(readFrom)));
        pollfd p[2] = {{reading ? fds[0] : -1, POLLIN, 0}, {fds[1], POLLIN, 0}};
        if (::poll(p, 2, static_cast<int>(wait)) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i] < 0 || p[i].revents == 0) continue;
            char buf[4096];
            ssize_t n = ::read(fds[i], buf, sizeof buf);
            if (n > 0) {
                std::size_t skip = 0;
                if (i == 0 && filler > 0) {
                    skip = std::min(filler, static_cast<std::size_t>(n));
                    filler -= skip;
                }
                sinks[i]->append(buf + skip, static_cast<std::size_t>(n) - skip);
                if (i == 0) {
                    linesOut += std::count(buf + skip, buf + n, '\n');
                    markIfDue();
                    if (run.closeOutputAfterBytes > 0 && result.out.size() >= run.closeOutputAfterBytes) {
                        ::close(fds[0]);
                        fds[0] = -1;
                    }
                }
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i]);
                fds[i] = -1;
            }
        }
        typeIfDue();
    }
    for (int fd : fds)
        if (fd >= 0) ::close(fd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    others.release();
    if (run.input == ToolRun::Input::Terminal) {
        int queued = -1;
        if (::ioctl(in[0], TIOCINQ, &queued) == 0) result.terminalInputLeft = queued;
        ::close(in[0]);
    }
    if (in[1] >= 0) ::close(in[1]);
    if (!result.timedOut && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (run.input == ToolRun::Input::File) {
        result.inputOffset = ::lseek(inputFd, 0, SEEK_CUR);
        ::close(inputFd);
    }
    return result;
}

}  // namespace testing_support
