#include <mutex>
#include <string>

#include <windows.h>

#include "console/console.h"
#include "console/input_rules.h"
#include "console/wide_input_windows.h"
#include "text/utf16.h"

namespace console {

namespace {

std::mutex& outputLock() {
    static std::mutex lock;  // never destroyed before the process ends
    return lock;
}

HANDLE standard(DWORD which) {
    HANDLE h = ::GetStdHandle(which);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

bool isConsole(HANDLE h) {
    DWORD mode = 0;
    return h != nullptr && ::GetConsoleMode(h, &mode);
}

}  // namespace

void prepare() {
    // Nothing to do: a missing standard handle is skipped where it is used,
    // and a closed reader makes a write fail rather than end the process.
}

void writeLine(std::string_view line) {
    std::lock_guard<std::mutex> hold(outputLock());
    HANDLE out = standard(STD_OUTPUT_HANDLE);
    if (out == nullptr || line.empty()) return;
    if (isConsole(out)) {
        // Wide characters: the Chinese words show whatever the code page.
        const std::wstring wide = text::widen(line);  // what is not UTF-8 shows as U+FFFD
        std::wstring_view rest = wide;
        while (!rest.empty()) {
            DWORD n = 0;
            if (!::WriteConsoleW(out, rest.data(), static_cast<DWORD>(rest.size()), &n, nullptr) || n == 0) return;
            rest.remove_prefix(n);
        }
        return;
    }
    // A pipe or a file: the bytes unchanged, "\n" staying "\n".
    while (!line.empty()) {
        DWORD n = 0;
        if (!::WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &n, nullptr) || n == 0) return;
        line.remove_prefix(n);
    }
}

void waitForEnter() {
    HANDLE in = standard(STD_INPUT_HANDLE);
    if (in == nullptr) return;  // no input at all: at its end
    if (isConsole(in)) {
        readTwiceWide([in]() -> long {
            wchar_t unit = 0;
            DWORD n = 0;
            if (!::ReadConsoleW(in, &unit, 1, &n, nullptr) || n != 1) return -1;
            return static_cast<long>(unit);
        });
        return;
    }
    readTwice([in]() -> int {
        unsigned char byte = 0;
        DWORD n = 0;
        if (!::ReadFile(in, &byte, 1, &n, nullptr) || n != 1) return -1;
        return byte;
    });
}

void endProcess() {
    // Every line went out in its own unbuffered write, so nothing is lost.
    // TerminateProcess, unlike ExitProcess (and so exit or _Exit), runs no
    // DLL detach code, which could wait for a lock held by a worker that is
    // stopped midway; the workers and their children are left as they are.
    ::TerminateProcess(::GetCurrentProcess(), 0);
    for (;;) ::Sleep(INFINITE);  // termination is under way
}

}  // namespace console
