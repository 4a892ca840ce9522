// runTool on Windows: the tool is started by startTool (start_windows.h),
// and its standard output and error are read by polling the pipes, so one
// thread can also type into standard input and watch the clock.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <windows.h>

#include "support/launch.h"
#include "support/start_windows.h"
#include "text/utf16.h"

namespace testing_support {

namespace {

using win::Handle;

// Takes what `pipe` holds now into `sink`, without waiting. False once the
// pipe is at its end (or broken).
bool takeAvailable(HANDLE pipe, std::string& sink) {
    DWORD available = 0;
    if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available == 0) return true;
    std::string buffer(available, '\0');
    DWORD n = 0;
    if (!::ReadFile(pipe, buffer.data(), available, &n, nullptr)) return false;
    sink.append(buffer, 0, n);
    return true;
}

}  // namespace

ToolResult runTool(const ToolRun& run) {
    ToolResult result;
    Handle outRead, outWrite, errRead, errWrite, inRead, inWrite, input;
    if (!::CreatePipe(&outRead.h, &outWrite.h, nullptr, 0) || !::CreatePipe(&errRead.h, &errWrite.h, nullptr, 0)) {
        result.err = ps::win::lastError("CreatePipe");
        return result;
    }
    if (run.input == ToolRun::Input::Pipe) {
        if (!::CreatePipe(&inRead.h, &inWrite.h, nullptr, 0)) {
            result.err = ps::win::lastError("CreatePipe");
            return result;
        }
        input = std::move(inRead);
    } else {
        // A file stays open here: the tool shares its offset, which shows
        // how much of it the tool consumed.
        const std::wstring name = run.input == ToolRun::Input::File ? text::widen(run.inputFile) : L"NUL";
        input = Handle(::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (input.h == nullptr) {
            result.err = ps::win::lastError("open input");
            return result;
        }
    }

    win::StartedTool tool =
        win::startTool(run.program, run.args, run.pathDirs, run.fixtures, input.h, outWrite.h, errWrite.h);
    outWrite.reset();
    errWrite.reset();
    if (run.input != ToolRun::Input::File) input.reset();
    if (tool.process.h == nullptr) {
        result.err = tool.error;
        return result;
    }
    const Handle& process = tool.process;
    if (run.closeOutput) outRead.reset();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(run.timeoutMs);
    std::size_t nextTyping = 0;
    auto typeIfDue = [&] {
        if (inWrite.h == nullptr) return;
        const long linesOut = static_cast<long>(std::count(result.out.begin(), result.out.end(), '\n'));
        for (; nextTyping < run.typing.size() && run.typing[nextTyping].afterLines <= linesOut; ++nextTyping) {
            const std::string& bytes = run.typing[nextTyping].bytes;
            DWORD n = 0;  // the tool may have ended: that is no error here
            if (!bytes.empty()) ::WriteFile(inWrite.h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
        }
        if (nextTyping == run.typing.size() && run.closeAfterTyping) inWrite.reset();
    };

    std::size_t nextMark = 0;
    auto markIfDue = [&] {
        if (nextMark == run.marks.size()) return;
        const long linesOut = static_cast<long>(std::count(result.out.begin(), result.out.end(), '\n'));
        for (; nextMark < run.marks.size() && run.marks[nextMark].afterLines <= linesOut; ++nextMark)
            std::ofstream(std::filesystem::path(text::widen(run.marks[nextMark].file))).flush();
    };

    // Until both pipes are at their end: the tool's children hold neither,
    // so that is when the tool has ended.
    typeIfDue();
    while (outRead.h != nullptr || errRead.h != nullptr) {
        if (std::chrono::steady_clock::now() >= deadline) {
            result.timedOut = true;
            ::TerminateProcess(process.h, 1);
            break;
        }
        const std::size_t before = result.out.size() + result.err.size();
        if (outRead.h != nullptr && !takeAvailable(outRead.h, result.out)) outRead.reset();
        if (errRead.h != nullptr && !takeAvailable(errRead.h, result.err)) errRead.reset();
        markIfDue();
        typeIfDue();
        if (result.out.size() + result.err.size() == before) ::Sleep(2);
    }

    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!result.timedOut &&
        ::WaitForSingleObject(process.h, static_cast<DWORD>(std::max<long long>(left.count(), 0))) != WAIT_OBJECT_0) {
        result.timedOut = true;
        ::TerminateProcess(process.h, 1);
    }
    ::WaitForSingleObject(process.h, INFINITE);
    DWORD status = 0;
    if (!result.timedOut && ::GetExitCodeProcess(process.h, &status)) result.status = static_cast<int>(status);
    // The tool's job ends its children with it; any it could not put there
    // go with the run, so that none outlives its test.
    win::endChildrenOf(process.h);
    if (run.input == ToolRun::Input::File) {
        LARGE_INTEGER offset{};
        if (::SetFilePointerEx(input.h, LARGE_INTEGER{}, &offset, FILE_CURRENT)) result.inputOffset = offset.QuadPart;
    }
    return result;
}

}  // namespace testing_support
