#include "support/start_windows.h"

#include <chrono>
#include <optional>
#include <cstdio>
#include <utility>

#include <tlhelp32.h>

#include "powershell/command_line_windows.h"
#include "powershell/transient_retry.h"
#include "text/utf16.h"

namespace testing_support::win {

namespace {

// The first call returns the size with the terminating null, the second the length without it, so
// the resize drops the terminator: "abc" gives 4, then 3. A variable that exists but is empty
// gives 1, then 0, and comes back as an empty string, not as nullopt.
std::optional<std::wstring> variable(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// Gives a variable of this process a value until it goes, then its old one.
struct Setting {
    // Must stay declared before `saved`, whose initializer reads it: members are initialized in
    // declaration order, so swapping the two would look up an uninitialized pointer.
    const wchar_t* name;
    std::optional<std::wstring> saved;

    Setting(const wchar_t* variableName, const std::wstring& value) : name(variableName), saved(variable(name)) {
        ::SetEnvironmentVariableW(name, value.c_str());
    }
    // A null value deletes the variable, so one that did not exist before is gone again.
    ~Setting() { ::SetEnvironmentVariableW(name, saved ? saved->c_str() : nullptr); }
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;
};

// This program goes into the job itself, so that each process it starts is
// in it at once, before it can start one of its own. The handle stays open
// until the program ends; then the job ends what is left.
void joinOwnJob() {
    static const bool joined = [] {
        // Null attributes make the handle non-inheritable, so no child can keep the job open after
        // this program has ended.
        HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
        if (job == nullptr) return false;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        return ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) &&
               ::AssignProcessToJobObject(job, ::GetCurrentProcess());
    }();
    static_cast<void>(joined);  // without the job a failed test may leave children behind, no more
}

// CreateProcessW with the console shared and the three standard handles
// (made inheritable for the start alone).
ps::win::Started startSharingTheConsole(const std::wstring& file, std::wstring commandLine, HANDLE in, HANDLE out,
                                         HANDLE err) {
    for (HANDLE h : {in, out, err}) ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    STARTUPINFOW info{};
    info.cb = sizeof info;
    info.dwFlags = STARTF_USESTDHANDLES;
    info.hStdInput = in;
    info.hStdOutput = out;
    info.hStdError = err;
    PROCESS_INFORMATION process{};
    ps::win::Started started;
    if (::CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &info,
                         &process)) {
        ::CloseHandle(process.hThread);
        started.process = Handle(process.hProcess);
    } else {
        started.failure = ::GetLastError();
        started.error = "CreateProcessW: " + ps::win::systemMessage(started.failure);
    }
    for (HANDLE h : {in, out, err}) ::SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
    return started;
}

StartedTool start(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& pathDirs, const std::string& fixtures, HANDLE in, HANDLE out,
                  HANDLE err, bool shareConsole) {
    joinOwnJob();
    std::wstring path;
    for (std::size_t i = 0; i < pathDirs.size(); ++i) path += (i ? L";" : L"") + text::widen(pathDirs[i]);
    std::vector<std::wstring> wideArgs;
    for (const std::string& arg : args) wideArgs.push_back(text::widen(arg));
    const std::wstring file = text::widen(program);

    ps::win::Started started;
    {
        const Setting pathSetting(L"PATH", path);
        const Setting fixturesSetting(L"HWGLANCE_FIXTURES", text::widen(fixtures));
        const std::wstring commandLine = ps::win::commandLine(file, wideArgs);
        // Under load Wine's CreateProcessW fails now and then, when the new
        // process dies in its own start-up: tried again as the tool tries
        // its own starts, within a budget for this start alone.
        std::chrono::milliseconds left = ps::kTransientRetry.budget;
        ps::retryingTransient(
            [&] {
                started = shareConsole ? startSharingTheConsole(file, commandLine, in, out, err)
                                       : ps::win::startProcess(file, commandLine, in, out, err);
                return started.failure;
            },
            ps::win::refusedForNow, left);
    }
    StartedTool tool{std::move(started.process), 0, std::move(started.error)};
    if (tool.process.h != nullptr) tool.id = ::GetProcessId(tool.process.h);
    return tool;
}

}  // namespace

StartedTool startTool(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& pathDirs, const std::string& fixtures, HANDLE in, HANDLE out,
                      HANDLE err) {
    return start(program, args, pathDirs, fixtures, in, out, err, false);
}

StartedTool startToolInConsole(const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::string>& pathDirs, const std::string& fixtures, HANDLE in,
                               HANDLE out, HANDLE err) {
    return start(program, args, pathDirs, fixtures, in, out, err, true);
}

bool attachConsole() {
    // A process has at most one console, so the old one is given up first or AllocConsole would
    // fail. The handler claims Ctrl+C alone; unlike the ignore state that a null handler sets, it
    // is not inherited by children. Later calls repeat the first answer.
    static const bool attached = [] {
        ::FreeConsole();
        return ::AllocConsole() &&
               ::SetConsoleCtrlHandler([](DWORD event) -> BOOL { return event == CTRL_C_EVENT; }, TRUE);
    }();
    return attached;
}

// Finds direct children only. An empty result can also mean that a query failed, and a child that
// cannot be opened is left out.
std::vector<Handle> childrenOf(HANDLE parent) {
    std::vector<Handle> children;
    FILETIME parentStart{}, unused{};
    if (!::GetProcessTimes(parent, &parentStart, &unused, &unused, &unused)) return children;
    const DWORD parentId = ::GetProcessId(parent);
    const Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.h == nullptr) return children;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.h, &entry); more; more = ::Process32NextW(snapshot.h, &entry)) {
        if (entry.th32ParentProcessID != parentId || entry.th32ProcessID == parentId) continue;
        Handle child(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                   entry.th32ProcessID));
        FILETIME childStart{};
        // A process older than `parent` was started by an earlier holder of
        // its id.
        if (child.h != nullptr && ::GetProcessTimes(child.h, &childStart, &unused, &unused, &unused) &&
            ::CompareFileTime(&childStart, &parentStart) >= 0)
            children.push_back(std::move(child));
    }
    return children;
}

bool heldSuspended(HANDLE process) {
    const DWORD id = ::GetProcessId(process);
    const Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    // Suspending the threads of this very process would stop the caller itself.
    if (snapshot.h == nullptr || id == ::GetCurrentProcessId()) return false;
    int threads = 0;
    int suspended = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot.h, &entry); more; more = ::Thread32Next(snapshot.h, &entry)) {
        if (entry.th32OwnerProcessID != id) continue;
        // Counted before the thread is opened, so one that cannot be opened or suspended makes the
        // answer false: 3 threads with 2 found suspended do not count as held.
        ++threads;
        // Suspending returns the count it found: above 0, the thread was
        // held suspended already.
        const Handle thread(::OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID));
        if (thread.h == nullptr) continue;
        const DWORD before = ::SuspendThread(thread.h);
        if (before == static_cast<DWORD>(-1)) continue;
        ::ResumeThread(thread.h);
        if (before > 0) ++suspended;
    }
    return threads > 0 && suspended == threads;
}

// TerminateProcess returns before the process is gone, so each child is waited for, up to 10
// seconds, before the next one is ended.
void endChildrenOf(HANDLE parent) {
    for (const Handle& child : childrenOf(parent)) {
        ::TerminateProcess(child.h, 1);
        ::WaitForSingleObject(child.h, 10000);
    }
}

}  // namespace testing_support::win
