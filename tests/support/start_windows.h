// Starting the built tool on Windows for a test, as the runner starts
// PowerShell (its three standard handles inherited and no other handle, no
// window), and finding the children it leaves behind.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "powershell/process_windows.h"

namespace testing_support::win {

using ps::win::Handle;

struct StartedTool {
    Handle process;     // empty on failure
    DWORD id = 0;
    std::string error;  // empty on success
};

// Starts `program` with `args`, PATH set to `pathDirs` and HWGLANCE_FIXTURES
// to `fixtures` in this process's environment for the start alone (so one
// thread at a time). Whatever this test program starts, down to its
// grandchildren, belongs to one kill-on-close job from its first instant:
// when the test program ends, however it ends, none of them outlives it.
StartedTool startTool(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& pathDirs, const std::string& fixtures, HANDLE in, HANDLE out,
                      HANDLE err);

// As startTool, but the tool shares this program's console (attachConsole),
// so that a console control event reaches it as it reaches this program.
StartedTool startToolInConsole(const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::string>& pathDirs, const std::string& fixtures, HANDLE in,
                               HANDLE out, HANDLE err);

// Gives this program a console of its own, a new one (under Wine a test has
// none it could use), in which Ctrl+C ends no process of this program's
// own. False where there is none to be had.
bool attachConsole();

// The processes that `parent` started and that are still there. Their
// handles keep their ids from going to other processes.
std::vector<Handle> childrenOf(HANDLE parent);

// Whether every thread of `process` is suspended: a child whose start was
// cut off before its first thread was let run, which nothing resumes.
bool heldSuspended(HANDLE process);

// Ends the processes that `parent` started. One ended in the middle of
// starting a child of its own leaves that child suspended, to be ended with
// the job: ending such a child here can bring down Wine's server.
void endChildrenOf(HANDLE parent);

}  // namespace testing_support::win
