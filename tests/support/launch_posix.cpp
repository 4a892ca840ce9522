#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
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

}  // namespace

ToolResult runTool(const ToolRun& run) {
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

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> argvText{run.program};
    argvText.insert(argvText.end(), run.args.begin(), run.args.end());
    std::vector<std::string> envText = environmentFor(run);
    std::vector<char*> argv = pointers(argvText), envp = pointers(envText);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, run.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // A file stays open here: the tool shares its offset, which shows how
    // much of it the tool consumed.
    if (run.input == ToolRun::Input::Null) ::close(inputFd);
    if (run.input == ToolRun::Input::Pipe) ::close(in[0]);
    if (rc != 0) {
        result.err = std::string("spawn: ") + std::strerror(rc);
        return result;
    }

    // The tool may end while the test still writes: that is no error here.
    std::signal(SIGPIPE, SIG_IGN);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(run.timeoutMs);
    int fds[2] = {out[0], err[0]};
    std::string* sinks[2] = {&result.out, &result.err};
    if (run.closeOutput) {
        ::close(fds[0]);
        fds[0] = -1;
    }
    std::size_t nextTyping = 0;
    long linesOut = 0;
    auto typeIfDue = [&] {
        if (in[1] < 0) return;
        for (; nextTyping < run.typing.size() && run.typing[nextTyping].afterLines <= linesOut; ++nextTyping) {
            const std::string& bytes = run.typing[nextTyping].bytes;
            (void)!::write(in[1], bytes.data(), bytes.size());
        }
        if (nextTyping == run.typing.size() && run.closeAfterTyping) {
            ::close(in[1]);
            in[1] = -1;
        }
    };
    typeIfDue();
    while (fds[0] >= 0 || fds[1] >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        if (::poll(p, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i] < 0 || p[i].revents == 0) continue;
            char buf[4096];
            ssize_t n = ::read(fds[i], buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
                if (i == 0) linesOut += std::count(buf, buf + n, '\n');
            }
            else if (n == 0 || errno != EINTR) {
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
