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
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/launch.h"

extern char** environ;

namespace testing_support {

namespace {

std::vector<std::string> environmentFor(const ToolRun& run) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string_view entry = *e;
        if (entry.starts_with("PATH=") || entry.starts_with("HWGLANCE_FIXTURES=")) continue;
        env.emplace_back(entry);
    }
    std::string path = "PATH=";
    for (std::size_t i = 0; i < run.pathDirs.size(); ++i) path += (i ? ":" : "") + run.pathDirs[i];
    env.push_back(path);
    env.push_back("HWGLANCE_FIXTURES=" + run.fixtures);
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

// In the forked child: only async-signal-safe calls, then the tool.
[[noreturn]] void becomeTool(const ToolRun& run, int inputFd, int out, int err, char* const argv[],
                             char* const envp[], const rlimit& limit) {
    struct sigaction dfl {}, ign {};
    dfl.sa_handler = SIG_DFL;
    ign.sa_handler = SIG_IGN;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    for (int sig : run.ignoredSignals) ::sigaction(sig, &ign, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (run.addressSpaceLimit > 0) ::setrlimit(RLIMIT_AS, &limit);
    ::dup2(inputFd, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (int fd : run.closedDescriptors) ::close(fd);
    ::execve(argv[0], argv, envp);
    ::_exit(127);
}

}  // namespace

ToolResult runTool(const ToolRun& run) {
    // The tool may end while the test still writes: that is no error here.
    // The tool itself starts with the default (becomeTool).
    std::signal(SIGPIPE, SIG_IGN);
    ToolResult result;
    int out[2], err[2], in[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) return result;
    int inputFd = -1;
    if (run.input == ToolRun::Input::Pipe) {
        if (::pipe2(in, O_CLOEXEC)) return result;
        inputFd = in[0];
    } else if (run.input == ToolRun::Input::File) {
        inputFd = ::open(run.inputFile.c_str(), O_RDONLY | O_CLOEXEC);
    } else {
        inputFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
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
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(run.addressSpaceLimit);
    const pid_t pid = ::fork();
    if (pid == 0) becomeTool(run, inputFd, out[1], err[1], argv.data(), envp.data(), limit);
    const int forkError = errno;
    ::close(out[1]);
    ::close(err[1]);
    // A file stays open here: the tool shares its offset, which shows how
    // much of it the tool consumed.
    if (run.input == ToolRun::Input::Null) ::close(inputFd);
    if (run.input == ToolRun::Input::Pipe) ::close(in[0]);
    if (pid < 0) {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
        result.err = std::string("fork: ") + std::strerror(forkError);
        return result;
    }

    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(run.timeoutMs);
    const auto readFrom = start + std::chrono::milliseconds(run.outputFullForMs);
    const auto peekAt = start + std::chrono::milliseconds(run.peekAfterMs);
    std::string* sinks[2] = {&result.out, &result.err};
    std::size_t nextTyping = 0;
    long linesOut = 0;
    auto typeIfDue = [&] {
        if (in[1] < 0 || (run.peekAfterMs >= 0 && result.descriptors.empty())) return;
        for (; nextTyping < run.typing.size() && run.typing[nextTyping].afterLines <= linesOut &&
               run.typing[nextTyping].afterBytes <= result.out.size();
             ++nextTyping) {
            const std::string& bytes = run.typing[nextTyping].bytes;
            (void)!::write(in[1], bytes.data(), bytes.size());
        }
        if (nextTyping == run.typing.size() && run.closeAfterTyping) {
            ::close(in[1]);
            in[1] = -1;
        }
    };
    std::size_t nextMark = 0;
    auto markIfDue = [&] {
        for (; nextMark < run.marks.size() && run.marks[nextMark].afterLines <= linesOut; ++nextMark)
            std::ofstream(run.marks[nextMark].file).flush();
    };
    auto msUntil = [](std::chrono::steady_clock::time_point then) -> long long {
        return std::chrono::duration_cast<std::chrono::milliseconds>(then - std::chrono::steady_clock::now()).count();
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
            const long long peekIn = msUntil(peekAt);
            if (peekIn <= 0) {
                for (int fd = 0; fd <= 2; ++fd)
                    result.descriptors.push_back(
                        linkTarget("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd)));
                typeIfDue();
            } else {
                wait = std::min(wait, peekIn);
            }
        }
        const bool reading = msUntil(readFrom) <= 0;
        if (!reading) wait = std::min(wait, std::max(1LL, msUntil(readFrom)));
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
    if (in[1] >= 0) ::close(in[1]);
    if (!result.timedOut && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (run.input == ToolRun::Input::File) {
        result.inputOffset = ::lseek(inputFd, 0, SEEK_CUR);
        ::close(inputFd);
    }
    return result;
}

}  // namespace testing_support
