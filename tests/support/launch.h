// Runs the built tool as a user meets it: a PATH of the test's choosing, a
// fixtures folder for the test-double `powershell`, and a plan for standard
// input. Implemented per platform (launch_posix.cpp, launch_windows.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

struct ToolRun {
    std::string program;                 // the tool to run
    std::vector<std::string> args;       // arguments after the program name
    std::vector<std::string> pathDirs;   // PATH, in order (absolute folders)
    std::string fixtures;                // HWGLANCE_FIXTURES for the double
    // More of the tool's environment, as NAME=value, each in place of this
    // process's variable of that name (POSIX).
    std::vector<std::string> environment;

    enum class Input {
        Null,  // standard input at its end from the start
        Pipe,  // a pipe, written as `typing` says
        File,  // the file `inputFile`; how much the tool consumed is reported
        Terminal,  // a pseudo-terminal, the tool's controlling one, typed into as `typing` says (POSIX)
    };
    struct Typing {
        int afterLines;     // written once this many stdout lines are out
        std::string bytes;
        std::size_t afterBytes = 0;  // and this many stdout bytes (POSIX)
        int afterMs = 0;             // and this long after both of those held (POSIX)
        std::vector<std::string> afterFilled = {};  // and once each of these files holds a byte (POSIX)
        int signal = 0;  // sent to the tool then, after the bytes (POSIX)
    };
    Input input = Input::Null;
    std::vector<Typing> typing;     // in order
    // Events for the test double (its <name>.after files): each file is made,
    // empty, once this many lines are out on standard output.
    struct Mark {
        int afterLines;
        std::string file;
    };
    std::vector<Mark> marks;
    bool closeAfterTyping = false;  // close the pipe after the last typing
    std::string inputFile;
    bool closeOutput = false;  // the reader of standard output is gone before the start
    std::size_t closeOutputAfterBytes = 0;  // and once this many bytes are in (0: never; POSIX)
    std::string outputFile;    // standard output is this file, written from its start, not a pipe (POSIX)
    int timeoutMs = 20000;     // the run is killed and reported after this

    // The state the tool's parent leaves it in. By default a clean one:
    // every signal at its default disposition, none blocked, blocking
    // pipes, no limits, standard input, output and error open. Each field
    // sets one hostile part of it alone. POSIX; other launchers ignore them.
    std::vector<int> ignoredSignals;     // left ignored
    bool nonBlockingInput = false;       // O_NONBLOCK on standard input's pipe end
    bool nonBlockingOutput = false;      // O_NONBLOCK on standard output's pipe end
    int outputFullForMs = 0;             // standard output's pipe starts full and is read only after this
    std::vector<int> closedDescriptors;  // of 0, 1 and 2
    std::vector<int> strayDescriptors;   // above 2, left open to /dev/null without close-on-exec
    long long addressSpaceLimit = 0;     // RLIMIT_AS in bytes; 0 for none
    int peekAfterMs = -1;                // when ToolResult::descriptors is taken at the latest; typing waits for it
    int peekOnceNull = -1;               // taken earlier, once this descriptor leads to /dev/null
    bool rawTerminal = false;            // Input::Terminal left in raw mode (no line editing, no echo)
    // Input::Terminal: typed before the tool starts, while a shell's line
    // editor has the terminal in raw mode (Enter a carriage return), which
    // then gives it back in canonical mode (POSIX).
    std::string typedAhead;
    long long stackLimit = 0;            // RLIMIT_STACK in bytes; 0 for none
    long long processLimit = 0;          // RLIMIT_NPROC; 0 for none
    long long descriptorLimit = 0;       // RLIMIT_NOFILE, with only 0, 1 and 2 open; 0 for none
    long long fileSizeLimit = 0;         // RLIMIT_FSIZE in bytes; 0 for none
    // A seccomp filter refuses clone a child in the tool's memory that is
    // neither its thread nor a vfork child, as some sandboxes do (POSIX).
    bool childInTheToolsMemoryRefused = false;
    long long userId = -1;               // the user the tool runs as (and its group); -1: this process's
    // Other processes of that user (root only), running before the tool
    // starts and ending this long after its first line is out.
    int otherProcesses = 0;
    int otherProcessesEndAfterMs = 0;
    // Standard output is read no further once this many bytes are in
    // (0: never stalls), until this long after the tool has taken all that
    // was typed.
    std::size_t stallOutputAfterBytes = 0;
    int readOnAfterInputTakenMs = 0;
};

struct ToolResult {
    std::string out;
    std::string err;
    int status = -1;           // exit status; -1 when killed or timed out
    bool timedOut = false;
    long long inputOffset = -1;  // for Input::File: bytes the tool consumed
    // Where the tool's descriptors 0, 1 and 2 led at the peek (ToolRun::
    // peekAfterMs, peekOnceNull; "" for a closed one); empty when not taken.
    std::vector<std::string> descriptors;
    long long terminalInputLeft = -1;  // for Input::Terminal: bytes still queued once the tool has ended
};

ToolResult runTool(const ToolRun& run);

}  // namespace testing_support
