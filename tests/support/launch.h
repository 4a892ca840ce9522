// Runs the built tool as a user meets it: a PATH of the test's choosing, a
// fixtures folder for the test-double `powershell`, and a plan for standard
// input. Implemented per platform (launch_posix.cpp, launch_windows.cpp).
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct ToolRun {
    std::string program;                 // the tool to run
    std::vector<std::string> args;       // arguments after the program name
    std::vector<std::string> pathDirs;   // PATH, in order (absolute folders)
    std::string fixtures;                // HWGLANCE_FIXTURES for the double

    enum class Input {
        Null,  // standard input at its end from the start
        Pipe,  // a pipe, written as `typing` says
        File,  // the file `inputFile`; how much the tool consumed is reported
    };
    struct Typing {
        int afterLines;     // written once this many stdout lines are out
        std::string bytes;
    };
    Input input = Input::Null;
    std::vector<Typing> typing;     // in order
    bool closeAfterTyping = false;  // close the pipe after the last typing
    std::string inputFile;
    bool closeOutput = false;  // the reader of standard output goes away at once
    int timeoutMs = 20000;     // the run is killed and reported after this
};

struct ToolResult {
    std::string out;
    std::string err;
    int status = -1;           // exit status; -1 when killed or timed out
    bool timedOut = false;
    long long inputOffset = -1;  // for Input::File: bytes the tool consumed
};

ToolResult runTool(const ToolRun& run);

}  // namespace testing_support
