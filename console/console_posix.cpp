#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "console/console.h"
#include "console/input_rules.h"
#include "text/retry.h"

namespace console {

namespace {

std::timed_mutex& outputLock() {
    static std::timed_mutex lock;  // never destroyed before the process ends
    return lock;
}

// Set by the end: a line that has not begun by then never begins.
std::atomic<bool> ending{false};

// Set where a line could not be written for any reason but a reader that
// has gone: the end's status is 1 then.
std::atomic<bool> lineLost{false};
// The tool's end for such a line (prepare's `end`).
void (*endForALostLine)() = nullptr;

// Waits until `fd` is ready for `events`. The descriptions of standard
// input and output are shared with the parent, which may have made them
// non-blocking: clearing that flag would change the parent's too, so the
// tool waits for them instead. False when the wait itself failed.
bool waitFor(int fd, short events) {
    pollfd p{fd, events, 0};
    return text::retryInterrupted([&p] { return ::poll(&p, 1, -1); }) >= 0;
}

// Says on standard error why the report is lost: the error `code` of the
// failed write, or none for a write that took nothing. A reader of standard
// error that has stopped reading holds the end up a second at most: once a
// pipe has room, it takes a line this short at once.
void sayWriteError(int code) noexcept {
    // NOLINTBEGIN(bugprone-empty-catch): without memory for the reason there is nothing to say
    try {
        std::string message = "hwglance: write error";
        if (code != 0) message += ": " + std::system_category().message(code);
        message += "\n";
        pollfd p{STDERR_FILENO, POLLOUT, 0};
        if (text::retryInterrupted([&p] { return ::poll(&p, 1, 1000); }) > 0 && (p.revents & POLLOUT) != 0) {
            [[maybe_unused]] const ssize_t said = ::write(STDERR_FILENO, message.data(), message.size());
        }
    } catch (...) {
    }
    // NOLINTEND(bugprone-empty-catch)
}

}  // namespace

void prepare(void (*end)()) {
    endForALostLine = end;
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
    int error = 0;  // of the write that failed; 0 for one that took nothing
    {
        std::lock_guard<std::timed_mutex> hold(outputLock());
        if (ending) return;
        while (!line.empty()) {
            const ssize_t n =
                text::retryInterrupted([line] { return ::write(STDOUT_FILENO, line.data(), line.size()); });
            const int code = n < 0 ? errno : 0;
            if (code == EAGAIN && waitFor(STDOUT_FILENO, POLLOUT)) continue;
            if (n <= 0) {
                error = code;
                break;
            }
            line.remove_prefix(static_cast<std::size_t>(n));
        }
        // A reader that has gone leaves nobody to tell. After any other
        // failure no line could be written either: the end begins here.
        if (line.empty() || error == EPIPE) return;
        ending = true;
        lineLost = true;
    }
    sayWriteError(error);
    if (endForALostLine != nullptr) endForALostLine();
    endProcess();
}

void waitForEnter() {
    int last = -1;  // the last byte taken, -1 once the input is at its end
    readTwice([&last]() -> int {
        unsigned char byte = 0;
        for (;;) {
            const ssize_t n = text::retryInterrupted([&byte] { return ::read(STDIN_FILENO, &byte, 1); });
            if (n == 1) return last = byte;
            if (n < 0 && errno == EAGAIN && waitFor(STDIN_FILENO, POLLIN)) continue;
            return last = -1;
        }
    });
    // On a terminal whatever is left unread goes to the next program that
    // reads it, the shell most likely, which would run the rest of the line
    // that ended the tool ("it" of "quit") as a command. That rest is taken
    // too, up to the end of that line; lines typed after it stay for the
    // shell. Enter is a carriage return wherever the terminal does not turn
    // it into a line feed: in raw mode, and in the keys typed ahead while
    // the shell's line editor still had the terminal, which reach the tool
    // all as one piece. Only what has arrived is taken: in canonical mode
    // the terminal hands over the whole line at once, and one left in raw
    // mode by the parent gives what has been typed so far, never a wait for
    // more.
    const auto endsLine = [](int byte) { return byte == '\n' || byte == '\r'; };
    if (last < 0 || endsLine(last) || !::isatty(STDIN_FILENO)) return;
    for (;;) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int ready = text::retryInterrupted([&p] { return ::poll(&p, 1, 0); });
        if (ready <= 0 || (p.revents & POLLIN) == 0) return;
        unsigned char byte = 0;
        const ssize_t n = text::retryInterrupted([&byte] { return ::read(STDIN_FILENO, &byte, 1); });
        if (n != 1 || endsLine(byte)) return;
    }
}

void endProcess() {
    // A line longer than the pipe goes out in pieces: one under way is
    // finished first. A worker already waiting for the lock may get it
    // before the end does, and then finds `ending` set: no other line
    // begins. A reader that has stopped reading cannot hold the end for
    // long.
    ending = true;
    (void)outputLock().try_lock_for(std::chrono::seconds(1));
    // Nothing is buffered (every line went out in its own write), so the
    // process can end without running exit handlers or static destructors
    // while the workers may still be running.
    std::_Exit(lineLost ? 1 : 0);
}

}  // namespace console
