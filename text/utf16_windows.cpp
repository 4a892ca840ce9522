/*
 * Converts in two passes, one that measures the result and one that fills a string of that size.
 */
#include "text/utf16.h"

#include <windows.h>

namespace text {

std::wstring widen(std::string_view utf8, bool* ok) {
    if (ok != nullptr) *ok = true;
    // The conversion fails for a length of 0, which would be taken for invalid UTF-8 below.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    // The filling call must use the flags that gave `n`, or the size might not fit.
    DWORD flags = MB_ERR_INVALID_CHARS;
    if (n == 0) {
        if (ok != nullptr) *ok = false;
        flags = 0;  // with U+FFFD for what is not UTF-8
        n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    }
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, wide.data(), n);
    return wide;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace text
