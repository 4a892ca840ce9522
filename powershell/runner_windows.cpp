#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <windows.h>

#include "powershell/command_line_windows.h"
#include "powershell/output.h"
#include "powershell/process_windows.h"
#include "powershell/runner.h"
#include "powershell/runner_windows_internal.h"
#include "powershell/transient_retry.h"
#include "text/utf16.h"

namespace ps {

win::QueryCalls win::queryCalls;

namespace {

using win::Handle;
using win::lastError;
using win::queryCalls;

// CreateProcessW creates the child's first thread suspended and lets it run
// only at its very end: a process that ends in between leaves the child
// suspended for ever. Each start holds this gate shared; the end takes it
// exclusively and keeps it. It is the system's own slim reader/writer lock:
// std::shared_mutex, built on winpthreads, still let the end through in the
// middle of a start now and then.
SRWLOCK startGate = SRWLOCK_INIT;

// Holds the gate shared for one start.
struct StartingChild {
    StartingChild() { ::AcquireSRWLockShared(&startGate); }
    ~StartingChild() { ::ReleaseSRWLockShared(&startGate); }
    StartingChild(const StartingChild&) = delete;
    StartingChild& operator=(const StartingChild&) = delete;
};

std::optional<std::wstring> environmentValue(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD n = ::GetEnvironmentVariableW(name, value.data(), size);
    if (n == 0 || n >= size) return std::nullopt;
    value.resize(n);
    return value;
}

// The first candidate that is a file (not a folder).
std::optional<std::wstring> findInPath(std::wstring_view program) {
    const std::optional<std::wstring> path = environmentValue(L"PATH");
    if (!path) return std::nullopt;
    const std::optional<std::wstring> pathext = environmentValue(L"PATHEXT");
    for (std::wstring& candidate : win::programCandidates(program, *path, pathext)) {
        const DWORD attributes = ::GetFileAttributesW(candidate.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return candidate;
    }
    return std::nullopt;
}

// Reads `pipe` to its end, into `collected` unless it is null. Returns 0 or
// the error of a failed read. Throws nothing, as it runs while the other
// pipe's thread does: when no memory is left to collect in, the rest is read
// and dropped, so the child can still finish its writes and end.
DWORD readAll(HANDLE pipe, OutputCollector* collected) noexcept {
    char scratch[16384];
    DWORD failure = 0;
    for (;;) {
        std::span<char> room = collected != nullptr ? collected->room() : std::span<char>(scratch);
        if (room.empty()) {
            collected = nullptr;
            failure = ERROR_NOT_ENOUGH_MEMORY;
            room = scratch;
        }
        DWORD n = 0;
        if (!::ReadFile(pipe, room.data(), static_cast<DWORD>(room.size()), &n, nullptr)) {
            const DWORD code = ::GetLastError();
            return code == ERROR_BROKEN_PIPE ? failure : code;  // broken: the writer is gone
        }
        if (collected != nullptr) collected->commit(n);
    }
}

// GetLastError() after a failed call, never 0: a call that failed without
// saying why has failed all the same.
DWORD failureCode() {
    const DWORD code = ::GetLastError();
    return code != 0 ? code : ERROR_GEN_FAILURE;
}

// The child's standard input, and both ends of the pipes for its output and
// its error. Created not inheritable: startProcess hands the child its own
// ends only.
struct ChildEnds {
    Handle outRead, outWrite, errRead, errWrite, nul;
    const char* failed = nullptr;  // what could not be made

    // All of them, or none: a worker that waits for another try holds
    // nothing meanwhile. 0, or the error of the failed call.
    DWORD open() {
        DWORD code = 0;
        failed = "CreatePipe";
        if (!queryCalls.createPipe(&outRead.h, &outWrite.h, nullptr, 0) ||
            !queryCalls.createPipe(&errRead.h, &errWrite.h, nullptr, 0)) {
            code = failureCode();
        } else {
            failed = "NUL";
            nul = Handle(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (nul.h == nullptr) code = failureCode();
        }
        if (code != 0) *this = ChildEnds{{}, {}, {}, {}, {}, failed};
        return code;
    }
};

// Standard error, drained on a thread of its own.
struct ErrorDrain {
    HANDLE pipe;
    DWORD error = 0;  // of its read
};

DWORD WINAPI drainError(void* drain) {
    auto* mine = static_cast<ErrorDrain*>(drain);
    mine->error = readAll(mine->pipe, nullptr);
    return 0;
}

// The job that the children belong to (none where it could not be made):
// it ends those still running when its one handle, this process's, closes
// as this process ends, however it ends.
HANDLE childJob = nullptr;

CommandOutput run(std::string_view cmd) {
    bool cmdOk = true;
    const std::wstring wideCmd = text::widen(cmd, &cmdOk);
    if (!cmdOk) return {{}, "the command is not valid UTF-8"};

    const std::optional<std::wstring> file = findInPath(L"powershell");
    if (!file) return {{}, "powershell: not found in PATH"};

    ChildEnds ends;
    if (const DWORD code = retryingTransient([&ends] { return ends.open(); }, win::refusedForNow); code != 0)
        return {{}, std::string(ends.failed) + ": " + win::systemMessage(code)};

    const std::wstring commandLine = win::commandLine(*file, {L"-command", wideCmd});
    win::Started started;
    // The gate is held for each try alone, not across the waits between
    // them, which would hold the end up.
    retryingTransient(
        [&] {
            const StartingChild gate;
            started = queryCalls.startProcess(*file, commandLine, ends.nul.h, ends.outWrite.h, ends.errWrite.h,
                                              childJob);
            return started.failure;
        },
        win::refusedForNow);
    if (started.process.h == nullptr) return {{}, started.error};
    Handle process = std::move(started.process);
    // Only the child holds the write ends now, so the reads end with it.
    ends.outWrite.reset();
    ends.errWrite.reset();
    ends.nul.reset();

    // Standard error is drained on a thread of its own while standard
    // output is read here, so neither pipe can fill up and stall the child.
    ErrorDrain drain{ends.errRead.h};
    Handle drainer;
    const DWORD threadError = retryingTransient(
        [&] {
            drainer = Handle(queryCalls.createThread(nullptr, 0, drainError, &drain, 0, nullptr));
            return drainer.h != nullptr ? 0 : failureCode();
        },
        win::refusedForNow);
    // ~Handle ends the pipes; the child sees them broken.
    if (threadError != 0) return {{}, "no thread for standard error: " + win::systemMessage(threadError)};
    OutputCollector collected;
    const DWORD outReadError = readAll(ends.outRead.h, &collected);
    ::WaitForSingleObject(drainer.h, INFINITE);

    if (::WaitForSingleObject(process.h, INFINITE) != WAIT_OBJECT_0) return {{}, lastError("WaitForSingleObject")};
    DWORD status = 0;
    if (!::GetExitCodeProcess(process.h, &status)) return {{}, lastError("GetExitCodeProcess")};
    if (outReadError != 0 || drain.error != 0)
        return {{}, "read: " + win::systemMessage(outReadError != 0 ? outReadError : drain.error)};
    if (status != 0) return {{}, text::narrow(*file) + ": exit status " + std::to_string(status)};
    std::optional<std::string> answer = collected.take();
    if (!answer) return {{}, "out of memory"};
    return {std::move(*answer), {}};
}

}  // namespace

CommandOutput PSCommandOutputNoSplit(std::string_view cmd) {
    // A failure is the call's, never the process's. Both texts fit in a
    // string's own buffer: they need no memory.
    try {
        return run(cmd);
    } catch (const std::bad_alloc&) {
        return {{}, "out of memory"};
    } catch (...) {
        return {{}, "runner failed"};
    }
}

void stopStarting() { ::AcquireSRWLockExclusive(&startGate); }

namespace {

// Ctrl+C, Ctrl+Break and closing the console would otherwise end the process
// through the system's own handler, often in the middle of a child's start,
// which leaves that child suspended for ever. Here the end waits for the
// starts under way and keeps the gate, as the tool's own end does, then
// passes the event on to the handler installed before this one: the
// console's, which finishes the line being written and ends the process.
BOOL WINAPI stopStartingOnControl(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) stopStarting();
    return FALSE;
}

// A job that ends its processes once its last handle is closed, or none
// where the system makes none. Its handle is not inheritable, so no child
// holds the job open beyond this process.
HANDLE makeChildJob() {
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) return job;
    ::CloseHandle(job);
    return nullptr;
}

}  // namespace

// A child inherits only the handles it is handed (startProcess), whatever
// this process itself inherited. A Ctrl+C that the parent chose to have
// ignored (SetConsoleCtrlHandler(NULL, TRUE), or a new process group) stays
// ignored: it reaches no handler.
void prepare() {
    // No error box, neither for a crash nor for a PATH folder on a drive
    // without its disk: a PowerShell that crashes ends at once, and the
    // lookup here passes such a folder over. Set once, for the whole
    // process: the lookup needs it in this process, children inherit it at
    // their start, and a mode set and put back around each start would race
    // between the workers, the mode being the process's. The modes the
    // parent chose stay.
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    ::SetConsoleCtrlHandler(stopStartingOnControl, TRUE);
    // A PowerShell that has not answered when the tool ends (one that waits
    // for WMI, which may take minutes) would go on hidden: the job ends it
    // with the tool. The tool itself stays as its parent left it, in its
    // parent's job or in none. Where no job can be had, or a child cannot
    // join it, the children run on after the end as they would without.
    childJob = makeChildJob();
}

}  // namespace ps
