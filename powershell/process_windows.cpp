#include "powershell/process_windows.h"

#include <utility>
#include <vector>

#include "text/utf16.h"

namespace ps::win {

std::string lastError(std::string_view what) {
    const DWORD code = ::GetLastError();
    return std::string(what) + ": " + systemMessage(code);
}

bool refusedForNow(DWORD code) {
    return code == ERROR_NOT_ENOUGH_QUOTA || code == ERROR_NO_SYSTEM_RESOURCES || code == ERROR_COMMITMENT_LIMIT ||
           code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_INTERNAL_ERROR;
}

namespace {

Started failed(std::string_view what, DWORD code) { return {{}, std::string(what) + ": " + systemMessage(code), code}; }

// The failure of the call named `what`, with its GetLastError().
Started failed(const char* what) { return failed(what, ::GetLastError()); }

}  // namespace

Started startProcess(const std::wstring& file, std::wstring commandLine, HANDLE in, HANDLE out, HANDLE err,
                     HANDLE job) {
    // The handles the child may inherit, each once (the list refuses
    // duplicates). Only these are made inheritable, and only listed handles
    // are inherited, so the pipes of another thread's child never leak here.
    HANDLE handles[3];
    DWORD count = 0;
    for (HANDLE h : {in, out, err}) {
        bool seen = false;
        for (DWORD i = 0; i < count; ++i) seen = seen || handles[i] == h;
        if (seen || h == nullptr || h == INVALID_HANDLE_VALUE) continue;
        if (!::SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) return failed("SetHandleInformation");
        handles[count++] = h;
    }

    // The first call only asks for the list's size: it fails with
    // ERROR_INSUFFICIENT_BUFFER, and any other error is a real one.
    SIZE_T size = 0;
    if (!::InitializeProcThreadAttributeList(nullptr, 1, 0, &size) && ::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return failed("InitializeProcThreadAttributeList");
    std::vector<unsigned char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size))
        return failed("InitializeProcThreadAttributeList");
    Started started;
    if (!::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, static_cast<void*>(handles),
                                     count * sizeof(HANDLE), nullptr, nullptr)) {
        started = failed("UpdateProcThreadAttribute");
    } else {
        STARTUPINFOEXW info{};
        info.StartupInfo.cb = sizeof info;
        info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        info.StartupInfo.hStdInput = in;
        info.StartupInfo.hStdOutput = out;
        info.StartupInfo.hStdError = err;
        info.lpAttributeList = attributes;
        PROCESS_INFORMATION process{};
        // The file is named in full, so CreateProcessW searches nowhere. A
        // child that is to join a job starts suspended and joins it before
        // its first thread runs, so that whatever it starts itself belongs
        // to the job too. (PROC_THREAD_ATTRIBUTE_JOB_LIST, which would hand
        // it the job at its creation, fails the whole start where it cannot
        // join, and comes with Windows 10 only.)
        const DWORD suspended = job != nullptr ? CREATE_SUSPENDED : 0;
        if (!::CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                              EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW | suspended, nullptr, nullptr,
                              &info.StartupInfo, &process)) {
            const DWORD code = ::GetLastError();  // before the conversion can touch it
            started = failed(text::narrow(file), code);
        } else {
            started.process = Handle(process.hProcess);
            // A job of the parent's that allows no job inside it (before
            // Windows 8, any job) refuses the child: it runs outside, as
            // without a job.
            if (job != nullptr) static_cast<void>(::AssignProcessToJobObject(job, process.hProcess));
            if (suspended != 0 && ::ResumeThread(process.hThread) == static_cast<DWORD>(-1)) {
                Started refused = failed("ResumeThread");
                ::TerminateProcess(process.hProcess, 1);  // still suspended: it has run no code of its own
                started = std::move(refused);
            }
            ::CloseHandle(process.hThread);
        }
    }
    ::DeleteProcThreadAttributeList(attributes);
    return started;
}

}  // namespace ps::win
