// The pure half of starting a program on Windows: where to look for it and
// how to write its command line. No system calls; table-tested.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ps::win {

// The whole command line: `program` (a file path, which never holds a quote)
// always in quotes, then each argument written so that CommandLineToArgvW
// (and the C runtime's own split) give it back unchanged, one blank apart.
std::wstring commandLine(std::wstring_view program, const std::vector<std::wstring>& args);

// The files to try, in order, for the bare program name `program`: each
// absolute folder of `path` joined with the name and each extension of
// `pathext` that names a program file (.COM or .EXE, in PATHEXT's order;
// unset: ".COM;.EXE"). `path` is split at the semicolons outside double
// quotes, and the quotes are dropped. Relative and empty entries are passed
// over: only "X:\..." (or "X:/...") and "\\server\..." name a folder without
// help from the working directory or the current drive. Script extensions
// (.BAT, .CMD, .VBS, .JS, ...) are left out: Windows would run a batch file
// through cmd.exe, which reinterprets the arguments ("|" among them), and
// CreateProcessW starts no other script. A name that already ends in .COM or
// .EXE is tried as it is first. A name with a folder or drive in it gives no
// candidates.
std::vector<std::wstring> programCandidates(std::wstring_view program, std::wstring_view path,
                                            std::optional<std::wstring_view> pathext);

}  // namespace ps::win
