// Starting a child process on Windows with exactly the standard handles it
// is given, and the system's error messages.
#pragma once

#include <string>
#include <string_view>

#include <windows.h>

namespace ps::win {

// The system's message for an error code, with the code, as UTF-8.
std::string systemMessage(DWORD code);
// "<what>: <message for GetLastError()>".
std::string lastError(std::string_view what);

struct Started {
    HANDLE process = nullptr;  // to be closed by the caller; null on failure
    HANDLE thread = nullptr;   // with CREATE_SUSPENDED only: to be resumed and closed
    std::string error;         // empty on success
};

// Starts the program file `file` (a full path: nothing is searched) with
// `commandLine`. The child inherits `in`, `out` and `err` as its standard
// handles and no other handle of this process, however many other threads
// start children at the same time; it gets no console window. `environment`
// is a UTF-16 environment block, or null for this process's own; `flags`
// are further creation flags.
Started startProcess(const std::wstring& file, std::wstring commandLine, HANDLE in, HANDLE out, HANDLE err,
                     const wchar_t* environment = nullptr, DWORD flags = 0);

}  // namespace ps::win
