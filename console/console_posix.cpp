#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "console/console.h"
#include "console/input_rules.h"

namespace console {

namespace {

std::timed_mutex& outputLock() {
    static std::timed_mutex lock;  // never destroyed before the process ends
    return lock;
}

// Waits until `fd` is ready for `events`. The descriptions of standard
// input and output are shared with the parent, which may have made them
// non-blocking: clearing that flag would change the parent's too, so the
// tool waits for them instead. False when the wait itself failed.
bool waitFor(int fd, short events) {
    pollfd p{fd, events, 0};
    for (;;) {
        if (::poll(&p, 1, -1) >= 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

void prepare() {
    // Standard input, output and error closed at start would let the first
    // pipe or file opened take their numbers; give them /dev/null instead.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            int null = ::open("/dev/null", O_RDWR);
            if (null >= 0 && null != fd) {
                ::dup2(null, fd);
                ::close(null);
            }
        }
    }
    // A closed reader of standard output must not kill the tool; children
    // get the default disposition back from the runner.
    std::signal(SIGPIPE, SIG_IGN);
}

void writeLine(std::string_view line) {
    std::lock_guard<std::timed_mutex> hold(outputLock());
    while (!line.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, line.data(), line.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN && waitFor(STDOUT_FILENO, POLLOUT)) continue;
        if (n <= 0) return;  // closed or broken: the line is dropped quietly
        line.remove_prefix(static_cast<std::size_t>(n));
    }
}

void waitForEnter() {
    readTwice([]() -> int {
        unsigned char byte = 0;
        for (;;) {
            ssize_t n = ::read(STDIN_FILENO, &byte, 1);
            if (n == 1) return byte;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN && waitFor(STDIN_FILENO, POLLIN)) continue;
            return -1;
        }
    });
}

void endProcess() {
    // A line longer than the pipe goes out in pieces: one under way is
    // finished first, and holding the lock keeps any other from starting.
    // A reader that has stopped reading cannot hold the end for long.
    (void)outputLock().try_lock_for(std::chrono::seconds(1));
    // Nothing is buffered (every line went out in its own write), so the
    // process can end without running exit handlers or static destructors
    // while the workers may still be running.
    std::_Exit(0);
}

}  // namespace console
