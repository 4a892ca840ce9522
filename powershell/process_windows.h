// Starting a child process on Windows with exactly the standard handles it
// is given, and the system's error messages.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <windows.h>

#include "text/system_message.h"

namespace ps::win {

// The system's message for an error code, with the code, as UTF-8.
using text::systemMessage;
// "<what>: <message for GetLastError()>".
std::string lastError(std::string_view what);

// Owns one handle.
struct Handle {
    HANDLE h = nullptr;

    Handle() = default;
    explicit Handle(HANDLE value) : h(value == INVALID_HANDLE_VALUE ? nullptr : value) {}
    Handle(Handle&& other) noexcept : h(std::exchange(other.h, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            h = std::exchange(other.h, nullptr);
        }
        return *this;
    }
    ~Handle() { reset(); }
    void reset() {
        if (h != nullptr) ::CloseHandle(h);
        h = nullptr;
    }
};

struct Started {
    Handle process;     // empty on failure
    std::string error;  // empty on success
    DWORD failure = 0;  // the system's error code of the failure, 0 on success
};

// Whether a start, a pipe or a thread refused with `code` may be had a
// little later: the refusals for want of a process under a job's limit
// (ERROR_NOT_ENOUGH_QUOTA), of memory or commit (ERROR_NOT_ENOUGH_MEMORY,
// ERROR_COMMITMENT_LIMIT), of the system's own resources, the desktop heap
// among them (ERROR_NO_SYSTEM_RESOURCES), and a new process that died in
// its own start-up (ERROR_INTERNAL_ERROR, as Wine's do now and then under
// load).
bool refusedForNow(DWORD code);

// Starts the program file `file` (a full path: nothing is searched) with
// `commandLine` and this process's environment. The child inherits `in`,
// `out` and `err` as its standard handles and no other handle of this
// process, however many other threads start children at the same time; it
// gets no console window. With a `job`, the child belongs to it before its
// first thread runs, where the system lets it join (a failure to join
// leaves it outside, and the start goes on).
Started startProcess(const std::wstring& file, std::wstring commandLine, HANDLE in, HANDLE out, HANDLE err,
                     HANDLE job = nullptr);

}  // namespace ps::win
