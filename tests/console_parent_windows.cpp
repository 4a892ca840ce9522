// A parent with a console of its own (started without a window, which gives
// it one under Wine too), for the tests of the tool at a console:
//   console_parent <tool> <mode> <line>...
// It sets the console's input mode to <mode> (hexadecimal; "-" keeps the
// console's own; a leading "r" hands the tool the console opened for
// reading only, whose mode it cannot change), starts <tool> on that console
// (standard input the console, standard output a pipe), and once the tool's
// four lines are out types each <line> followed by Enter as key presses
// ("^C" instead sends the console a Ctrl+C, which the parent itself lets
// pass; "^L<n>" types a line of n "x"). When the tool has ended (or 20
// seconds have passed) it types "end" and Enter and reads one line from the
// console, as the next program to read it (cmd.exe) would. It writes what the
// tool wrote, then "--\n" and the report:
//   ended <1 or 0>, status <the tool's exit status>
//   before <mode set> after <mode once the tool has ended>
//   reading <the mode while the tool waits for its Enter>
//   next <the line read afterwards, "\r" and "\n" shown as such>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include <windows.h>

#include "powershell/process_windows.h"
#include "powershell/transient_retry.h"

namespace {

void type(HANDLE console, const std::wstring& text) {
    std::vector<INPUT_RECORD> keys;
    for (wchar_t ch : text) {
        for (BOOL down : {TRUE, FALSE}) {
            INPUT_RECORD key{};
            key.EventType = KEY_EVENT;
            key.Event.KeyEvent.bKeyDown = down;
            key.Event.KeyEvent.wRepeatCount = 1;
            key.Event.KeyEvent.wVirtualKeyCode = ch == L'\r' ? VK_RETURN : 0;
            key.Event.KeyEvent.uChar.UnicodeChar = ch;
            keys.push_back(key);
        }
    }
    DWORD n = 0;
    ::WriteConsoleInputW(console, keys.data(), static_cast<DWORD>(keys.size()), &n);
}

// Takes what `pipe` holds into `text` until it holds `lines` line feeds, the
// pipe is at its end, or `ms` have passed.
void readLines(HANDLE pipe, std::string& text, std::size_t lines, DWORD ms) {
    const ULONGLONG deadline = ::GetTickCount64() + ms;
    auto count = [&text] {
        std::size_t n = 0;
        for (char c : text) n += c == '\n';
        return n;
    };
    while (count() < lines && ::GetTickCount64() < deadline) {
        DWORD available = 0;
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return;
        if (available == 0) {
            ::Sleep(5);
            continue;
        }
        std::string chunk(available, '\0');
        DWORD n = 0;
        if (!::ReadFile(pipe, chunk.data(), available, &n, nullptr)) return;
        text.append(chunk, 0, n);
    }
}

std::string shown(const std::wstring& line) {
    std::string text;
    for (wchar_t ch : line) {
        if (ch == L'\r') text += "\\r";
        else if (ch == L'\n') text += "\\n";
        else if (ch < 0x80) text += static_cast<char>(ch);
        else text += '?';
    }
    return text;
}

// The parent stays: a Ctrl+C it sends is for the tool. (A handler, unlike
// ignoring the event, is not inherited by the tool.)
BOOL WINAPI letPass(DWORD event) { return event == CTRL_C_EVENT; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE console = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherited, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode)) {
        DWORD written = 0;
        ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "--\nno console\n", 14, &written, nullptr);
        return 1;
    }
    const bool readOnly = argv[2][0] == L'r';
    const wchar_t* setMode = argv[2] + (readOnly ? 1 : 0);
    if (std::wstring(setMode) != L"-") {
        mode = std::wcstoul(setMode, nullptr, 16);
        if (!::SetConsoleMode(console, mode)) return 3;
    }
    HANDLE toolInput = console;
    if (readOnly) {
        toolInput = ::CreateFileW(L"CONIN$", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                  OPEN_EXISTING, 0, nullptr);
        if (toolInput == INVALID_HANDLE_VALUE) return 6;
    }

    HANDLE outRead = nullptr, outWrite = nullptr;
    if (!::CreatePipe(&outRead, &outWrite, &inherited, 0)) return 4;
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = toolInput;
    start.hStdOutput = outWrite;
    start.hStdError = outWrite;
    PROCESS_INFORMATION tool{};
    std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
    // Under load Wine's CreateProcessW fails now and then, when the new
    // process dies in its own start-up: tried again as the tool tries its
    // own starts.
    std::chrono::milliseconds left = ps::kTransientRetry.budget;
    ps::retryingTransient(
        [&]() -> DWORD {
            return ::CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                                    &tool)
                       ? 0
                       : ::GetLastError();
        },
        ps::win::refusedForNow, left);
    if (tool.hProcess == nullptr) return 5;
    ::CloseHandle(outWrite);

    std::string out;
    readLines(outRead, out, 4, 20000);
    // The tool sets its mode as it begins to wait, which may come a moment
    // after its lines.
    DWORD reading = mode;
    for (int i = 0; i < 200 && ::GetConsoleMode(console, &reading) && reading == mode; ++i) ::Sleep(10);
    ::SetConsoleCtrlHandler(letPass, TRUE);
    std::wstring typed;
    for (int i = 3; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg.starts_with(L"^L")) {
            typed += std::wstring(std::wcstoul(arg.c_str() + 2, nullptr, 10), L'x') + L"\r";
            continue;
        }
        if (arg != L"^C") {
            typed += arg + L"\r";
            continue;
        }
        type(console, typed);
        typed.clear();
        ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    }
    type(console, typed);
    const bool ended = ::WaitForSingleObject(tool.hProcess, 20000) == WAIT_OBJECT_0;
    if (!ended) ::TerminateProcess(tool.hProcess, 1);
    ::WaitForSingleObject(tool.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(tool.hProcess, &status);
    readLines(outRead, out, static_cast<std::size_t>(-1), 2000);

    DWORD after = 0;
    ::GetConsoleMode(console, &after);
    ::SetConsoleMode(console, ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    type(console, L"end\r");
    wchar_t line[256];
    DWORD n = 0;
    if (!::ReadConsoleW(console, line, 256, &n, nullptr)) n = 0;

    char report[512];
    std::snprintf(report, sizeof report, "--\nended %d, status %lx\nbefore %lx after %lx\nreading %lx\nnext %s\n",
                  ended ? 1 : 0, status, mode, after, reading, shown(std::wstring(line, n)).c_str());
    out += report;
    DWORD written = 0;  // bytes unchanged, "\n" staying "\n"
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
    return 0;
}
