// A Windows child for the runner tests, started as `powershell -command
// <text>`. It writes each argument after its own name as UTF-8 followed by a
// NUL byte, as CommandLineToArgvW splits its command line (and fails with
// status 2 where the C runtime splits it otherwise). Some texts ask for more:
//   hold <dir>   creates <dir>\started, waits for <dir>\release, prints "held"
//   exit <n>     prints "partial" and exits with status n
//   flood        4 MiB on standard error, then 8 MiB on standard output
//   where        prints its own file name

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>

#include <windows.h>
#include <shellapi.h>

namespace {

void write(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD n = 0;
        if (!::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr)) std::exit(3);
        bytes.remove_prefix(n);
    }
}

std::string utf8(std::wstring_view text) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

bool exists(const std::wstring& file) { return ::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES; }

void touch(const std::wstring& file) {
    ::CloseHandle(
        ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Waits up to a minute: long enough for any test, short enough that a test
// that fails never leaves it behind for long.
void waitFor(const std::wstring& file) {
    for (int i = 0; i < 6000 && !exists(file); ++i) ::Sleep(10);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (args == nullptr) return 4;
    if (count != argc) return 2;
    for (int i = 0; i < argc; ++i)
        if (std::wcscmp(args[i], argv[i]) != 0) return 2;

    const std::wstring text = argc == 3 ? argv[2] : L"";
    if (text.starts_with(L"hold ")) {
        const std::wstring dir = text.substr(5);
        touch(dir + L"\\started");
        waitFor(dir + L"\\release");
        write(out, "held");
    } else if (text.starts_with(L"exit ")) {
        write(out, "partial");
        return std::wcstol(text.c_str() + 5, nullptr, 10);
    } else if (text == L"flood") {
        write(::GetStdHandle(STD_ERROR_HANDLE), std::string(4 << 20, 'e'));
        write(out, std::string(8 << 20, 'o'));
    } else if (text == L"where") {
        wchar_t self[MAX_PATH];
        write(out, utf8({self, ::GetModuleFileNameW(nullptr, self, MAX_PATH)}));
    } else {
        for (int i = 1; i < count; ++i) write(out, utf8(args[i]) + '\0');
    }
    return 0;
}
