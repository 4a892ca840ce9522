#include <atomic>
#include <iterator>
#include <new>
#include <string>

#include <windows.h>

#include "console/console.h"
#include "console/input_rules.h"
#include "console/wide_input_windows.h"
#include "text/system_message.h"
#include "text/utf16.h"

namespace console {

namespace {

// Standard output, one line at a time. The system's own lock: the end
// tries it with a bounded wait, which the slim reader/writer lock allows by
// trying again and again.
SRWLOCK outputLock = SRWLOCK_INIT;
// Set by the end: a line that has not begun by then never begins.
std::atomic<bool> ending{false};

// Set where a line could not be written for any reason but a reader that
// has gone: the end's status is 1 then.
std::atomic<bool> lineLost{false};
// The tool's end for such a line (prepare's `end`).
void (*endForALostLine)() = nullptr;

// The console's input, and its mode as the tool found it, where the tool
// changed that mode for its reads: the end gives it back. The mode is set
// before the input is published, the input before the mode is changed.
std::atomic<HANDLE> changedInput{nullptr};
DWORD foundMode = 0;

struct HoldingOutput {
    HoldingOutput() { ::AcquireSRWLockExclusive(&outputLock); }
    ~HoldingOutput() { ::ReleaseSRWLockExclusive(&outputLock); }
    HoldingOutput(const HoldingOutput&) = delete;
    HoldingOutput& operator=(const HoldingOutput&) = delete;
};

HANDLE standard(DWORD which) {
    HANDLE h = ::GetStdHandle(which);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

bool isConsole(HANDLE h) {
    DWORD mode = 0;
    return h != nullptr && ::GetConsoleMode(h, &mode) != 0;
}

// 0 once `write(rest, n)` has taken all of `text`, a part `n` at a time, or
// the error of the write that failed (ERROR_WRITE_FAULT for one that took
// nothing).
template <typename Char, typename Write>
DWORD writeAll(std::basic_string_view<Char> text, Write write) {
    while (!text.empty()) {
        DWORD n = 0;
        if (!write(text, n)) {
            const DWORD error = ::GetLastError();
            return error != 0 ? error : static_cast<DWORD>(ERROR_WRITE_FAULT);
        }
        if (n == 0) return ERROR_WRITE_FAULT;
        text.remove_prefix(n);
    }
    return 0;
}

// As above, for `line` to `out`. A console gets wide characters, so that
// the Chinese words show whatever the code page; a pipe or a file gets the
// bytes unchanged, "\n" staying "\n".
DWORD writeAll(HANDLE out, bool console, std::string_view line) {
    if (console) {
        const std::wstring wide = text::widen(line);  // what is not UTF-8 shows as U+FFFD
        return writeAll(std::wstring_view(wide), [out](std::wstring_view rest, DWORD& n) {
            return ::WriteConsoleW(out, rest.data(), static_cast<DWORD>(rest.size()), &n, nullptr) != 0;
        });
    }
    return writeAll(line, [out](std::string_view rest, DWORD& n) {
        return ::WriteFile(out, rest.data(), static_cast<DWORD>(rest.size()), &n, nullptr) != 0;
    });
}

// The reason the line was lost, for the thread that says it.
std::atomic<DWORD> lostError{0};

DWORD WINAPI writeError(void*) {
    // NOLINTBEGIN(bugprone-empty-catch): without memory for the reason there is nothing to say
    try {
        HANDLE err = standard(STD_ERROR_HANDLE);
        if (err == nullptr) return 0;
        const std::string message = "hwglance: write error: " + text::systemMessage(lostError) + "\n";
        (void)writeAll(err, isConsole(err), message);
    } catch (...) {
    }
    // NOLINTEND(bugprone-empty-catch)
    return 0;
}

// Says on standard error why the report is lost, as other tools say it. A
// reader of standard error that has stopped reading holds the end up for a
// second at most.
void sayWriteError(DWORD error) {
    lostError = error;
    HANDLE thread = ::CreateThread(nullptr, 0, writeError, nullptr, 0, nullptr);
    if (thread == nullptr) return;
    ::WaitForSingleObject(thread, 1000);
    ::CloseHandle(thread);
}

// Whether the write failed as a pipe fails when the reader has gone: on
// Windows ERROR_NO_DATA, or ERROR_BROKEN_PIPE; under Wine, for a pipe of
// the system it runs on, ERROR_PIPE_NOT_CONNECTED.
bool readerGone(DWORD error) {
    return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
}

// Writes `line` under the output lock, unless the end has begun, and sets
// `holding`, where given, once it holds the lock. A reader that has gone
// drops the line quietly, as there is nobody left to tell; any other
// failure ends the tool, and no other line begins.
void writeHeld(HANDLE out, bool console, std::string_view line, HANDLE holding = nullptr) {
    DWORD error = 0;
    {
        const HoldingOutput hold;
        if (holding != nullptr) ::SetEvent(holding);  // from here on only the caller uses the event
        if (ending) return;
        error = writeAll(out, console, line);
        if (error == 0 || readerGone(error)) return;
        ending = true;
        lineLost = true;
    }
    sayWriteError(error);
    if (endForALostLine != nullptr) endForALostLine();
    endProcess();
}

// The thread that prepared the console: the one that waits for Enter.
DWORD mainThread = 0;

// One line for writeOnItsOwnThread, which the thread frees when done.
struct PipeWrite {
    std::string line;
    HANDLE out = nullptr;
    HANDLE holding = nullptr;  // set once the thread holds the lock
};

DWORD WINAPI writeHolding(void* p) {
    PipeWrite* write = static_cast<PipeWrite*>(p);
    writeHeld(write->out, false, write->line, write->holding);
    delete write;
    return 0;
}

// Writes `line` on a thread of its own and returns once that thread holds
// the lock, so the lines keep their order. False where no thread could be
// started: nothing is written then.
bool writeOnItsOwnThread(HANDLE out, std::string_view line) noexcept {
    PipeWrite* write = new (std::nothrow) PipeWrite;
    if (write == nullptr) return false;
    try {
        write->line.assign(line);
    } catch (...) {
        delete write;
        return false;
    }
    write->out = out;
    HANDLE holding = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    write->holding = holding;
    HANDLE thread = holding != nullptr ? ::CreateThread(nullptr, 0, writeHolding, write, 0, nullptr) : nullptr;
    if (thread == nullptr) {
        if (holding != nullptr) ::CloseHandle(holding);
        delete write;
        return false;
    }
    ::CloseHandle(thread);
    ::WaitForSingleObject(holding, INFINITE);
    ::CloseHandle(holding);
    return true;
}

// The end, whether it comes from the tool itself or from the console: a
// line already being written is finished first, so that every line that
// shows is whole; a write that a stalled reader holds up longer than a
// second ends with the process. No other line begins.
[[noreturn]] void endWith(UINT status) {
    ending = true;
    const ULONGLONG deadline = ::GetTickCount64() + 1000;
    while (!::TryAcquireSRWLockExclusive(&outputLock) && ::GetTickCount64() < deadline) ::Sleep(1);
    // The console is shared with the parent, which reads it next.
    if (HANDLE in = changedInput.load(); in != nullptr) ::SetConsoleMode(in, foundMode);
    // TerminateProcess, unlike ExitProcess (and so exit or _Exit), runs no
    // DLL detach code, which could wait for a lock held by a worker that is
    // stopped midway. The workers stop where they are; their children end
    // with the process, through the runner's job, where they joined it.
    ::TerminateProcess(::GetCurrentProcess(), status);
    for (;;) ::Sleep(INFINITE);  // termination is under way
}

// Ctrl+C, Ctrl+Break and closing the console end the tool as Enter does,
// with the status the system's own handler gives. The runner's handler,
// installed after this one, runs first and has let the child starts under
// way finish.
BOOL WINAPI endOnControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    endWith(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

// Whether a character typed is waiting in the console's input, so that a
// read of one character returns at once: the events before it (a key
// released, the mouse, a resize) are passed over by the read. Only the
// first events are looked at: a character behind more of them counts as
// not typed yet.
bool typedAhead(HANDLE in) {
    INPUT_RECORD events[64];
    DWORD n = 0;
    if (!::PeekConsoleInputW(in, events, static_cast<DWORD>(std::size(events)), &n)) return false;
    for (DWORD i = 0; i < n; ++i) {
        const INPUT_RECORD& e = events[i];
        if (e.EventType == KEY_EVENT && e.Event.KeyEvent.bKeyDown && e.Event.KeyEvent.uChar.UnicodeChar != 0)
            return true;
    }
    return false;
}

}  // namespace

void prepare(void (*end)()) {
    endForALostLine = end;
    mainThread = ::GetCurrentThreadId();
    // A missing standard handle is skipped where it is used, and a closed
    // reader makes a write fail rather than end the process.
    ::SetConsoleCtrlHandler(endOnControl, TRUE);
}

void writeLine(std::string_view line) {
    HANDLE out = standard(STD_OUTPUT_HANDLE);
    if (out == nullptr || line.empty()) return;
    const bool console = isConsole(out);
    // A pipe that nobody reads holds the write up for ever, and the main
    // thread must still come to its wait for Enter and to the end: its lines
    // are written on a thread of their own, which takes the lock before this
    // call returns, so the order of the lines stays.
    if (!console && ::GetCurrentThreadId() == mainThread && ::GetFileType(out) == FILE_TYPE_PIPE &&
        writeOnItsOwnThread(out, line))
        return;
    writeHeld(out, console, line);
}

void waitForEnter() {
    HANDLE in = standard(STD_INPUT_HANDLE);
    if (in == nullptr) return;  // no input at all: at its end
    DWORD mode = 0;
    if (::GetConsoleMode(in, &mode)) {
        // Without line input (a parent or an earlier program may have left
        // the console so) each Enter comes as a lone carriage return, and
        // the reads would wait for a line feed that never comes. Line input
        // needs echo for the user to see the line, and processed input for
        // Enter to give "\r\n".
        constexpr DWORD kLines = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;
        if ((mode & kLines) != kLines) {
            foundMode = mode;
            changedInput = in;
            if (::SetConsoleMode(in, mode | kLines)) mode |= kLines;
        }
        // Where the console refuses the change (under Wine one opened for
        // reading only does), each Enter still comes as a lone carriage
        // return: that ends the line, as a line feed does.
        const bool lineInput = (mode & ENABLE_LINE_INPUT) != 0;
        long last = -1;  // the last unit taken, -1 once the input is at its end
        readTwiceWide([in, lineInput, &last]() -> long {
            wchar_t unit = 0;
            DWORD n = 0;
            if (!::ReadConsoleW(in, &unit, 1, &n, nullptr) || n != 1) return last = -1;
            if (!lineInput && unit == L'\r') unit = L'\n';
            return last = static_cast<long>(unit);
        });
        // The console keeps the rest of a line read in part for the next
        // read of that console, which would be cmd.exe's: it would run the
        // rest of the line that ended the tool ("it" of "quit") as a
        // command. That rest is taken too, in large reads: a read in line
        // input gives no more than the rest of the line, and every line
        // ends in "\r\n", so this waits for nothing typed later.
        if (!lineInput) {
            // Each key comes as it is typed: only what has been typed
            // already is taken, up to the carriage return of its Enter.
            while (last >= 0 && last != L'\n' && typedAhead(in)) {
                wchar_t unit = 0;
                DWORD n = 0;
                last = ::ReadConsoleW(in, &unit, 1, &n, nullptr) && n == 1 && unit != L'\r' ? unit : -1;
            }
            return;
        }
        wchar_t rest[4096];
        while (last >= 0 && last != L'\n') {
            DWORD n = 0;
            if (!::ReadConsoleW(in, rest, static_cast<DWORD>(std::size(rest)), &n, nullptr) || n == 0) return;
            last = static_cast<long>(rest[n - 1]);
        }
        return;
    }
    readTwice([in]() -> int {
        unsigned char byte = 0;
        DWORD n = 0;
        if (!::ReadFile(in, &byte, 1, &n, nullptr) || n != 1) return -1;
        return byte;
    });
}

void endProcess() { endWith(lineLost ? 1 : 0); }

}  // namespace console
