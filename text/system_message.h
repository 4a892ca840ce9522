// The system's words for an error code, for the messages of every layer.
// Windows only (system_message_windows.cpp).
#pragma once

#include <string>

namespace text {

// The system's message for the error `code` (a DWORD), with the code, as
// UTF-8: "There is not enough space on the disk (112)".
std::string systemMessage(unsigned long code);

}  // namespace text
