// For command_line_windows.cpp and its tests only.
#pragma once

#include <string>
#include <string_view>

namespace ps::win {

// `arg` written so that CommandLineToArgvW (and the C runtime's own split)
// give it back unchanged: an argument that is empty or holds a blank, tab,
// line feed, vertical tab or quote is put in quotes; inside them, N
// backslashes before a quote become 2N+1 and N backslashes at the end 2N.
std::wstring quoteArgument(std::wstring_view arg);

}  // namespace ps::win
