// UTF-8 to UTF-16 and back, for the Windows interfaces that take wide
// characters. Windows only (utf16_windows.cpp).
#pragma once

#include <string>
#include <string_view>

namespace text {

// `ok`, where given, is false for text that is not valid UTF-8; the wide
// text then holds U+FFFD in place of what is not.
std::wstring widen(std::string_view utf8, bool* ok = nullptr);

// Unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view utf16);

}  // namespace text
