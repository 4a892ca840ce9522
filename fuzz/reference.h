// Plain, slow reference readings that the fuzz targets hold the parsers to.
// Written apart from hardware/text.cpp, from the rules alone.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace ref {

// Stops the fuzzer with a message: a property did not hold.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}
inline void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

// One UTF-8 character read from the left, or one invalid piece: the lead
// byte and the continuation bytes that fit it before the sequence broke.
struct Token {
    std::size_t size;
    bool valid;
    char32_t code;
};

inline Token next(std::string_view s, std::size_t at) {
    const auto b = static_cast<unsigned char>(s[at]);
    if (b < 0x80) return {1, true, b};
    int more = 0;
    char32_t code = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        more = 1;
        code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        more = 2;
        code = b & 0x0F;
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        more = 3;
        code = b & 0x07;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return {1, false, 0};
    }
    std::size_t size = 1;
    for (int i = 0; i < more; ++i) {
        if (at + size >= s.size()) return {size, false, 0};
        const auto c = static_cast<unsigned char>(s[at + size]);
        if (c < low || c > high) return {size, false, 0};
        low = 0x80;
        high = 0xBF;
        code = (code << 6) | (c & 0x3F);
        ++size;
    }
    return {size, true, code};
}

inline bool isWhite(char32_t c) {
    static const char32_t kList[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                     0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                     0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                     0x2029, 0x202F, 0x205F, 0x3000};
    for (char32_t w : kList)
        if (w == c) return true;
    return false;
}

// The text read as characters from the left, white-space characters at both
// ends dropped.
inline std::string_view trim(std::string_view s) {
    std::vector<Token> tokens;
    for (std::size_t at = 0; at < s.size(); at += tokens.back().size) tokens.push_back(next(s, at));
    std::size_t first = 0, last = tokens.size();
    std::size_t begin = 0, end = s.size();
    while (first < last && tokens[first].valid && isWhite(tokens[first].code)) begin += tokens[first++].size;
    while (last > first && tokens[last - 1].valid && isWhite(tokens[last - 1].code)) end -= tokens[--last].size;
    return s.substr(begin, end - begin);
}

// Every white-space character, as UTF-8.
inline const std::vector<std::string>& whiteSpaces() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> list = {"\t", "\n", "\v", "\f", "\r", " ", "\xC2\x85", "\xC2\xA0",
                                         "\xE1\x9A\x80"};
        for (int c = 0x80; c <= 0x8A; ++c) list.push_back(std::string("\xE2\x80") + static_cast<char>(c));
        for (const char* w : {"\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"})
            list.push_back(w);
        return list;
    }();
    return all;
}

// The pieces of `s` between line feeds, empty ones included.
inline std::vector<std::string_view> lines(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t at = 0; at < s.size(); ++at) {
        if (s[at] == '\n') {
            out.push_back(s.substr(start, at - start));
            start = at + 1;
        }
    }
    out.push_back(s.substr(start));
    return out;
}

inline bool has(std::string_view line, std::string_view name) {
    return line.find(name) != std::string_view::npos;
}

// The generation name of a WMI memory-type code, by the table.
inline std::string generation(int code) {
    switch (code) {
        case 21: return "DDR2";
        case 22: return "DDR2 FB-DIMM";
        case 24: return "DDR3";
        case 26: return "DDR4";
        default: return "";
    }
}

// Whole GiB by the rules, in 128-bit arithmetic: an optional sign, digits;
// any other character gives 0 unless the digits before it already left the
// 64-bit range; out of range gives the nearest bound; then three truncating
// divisions by 1024.
inline std::int64_t wholeGiB(std::string_view v) {
    const __int128 max = static_cast<__int128>(INT64_MAX), min = -max - 1;
    bool negative = false;
    std::size_t at = 0;
    if (at < v.size() && (v[at] == '+' || v[at] == '-')) negative = v[at++] == '-';
    if (at == v.size()) return 0;
    __int128 value = 0;  // saturates far above the range
    bool out = false;
    for (; at < v.size(); ++at) {
        if (v[at] < '0' || v[at] > '9') {
            if (!out) return 0;
            break;
        }
        value = value * 10 + (v[at] - '0');
        if (value > max + 1) value = max + 2;
        if (negative ? value > max + 1 : value > max) out = true;
    }
    __int128 n = negative ? -value : value;
    if (n > max) n = max;
    if (n < min) n = min;
    for (int i = 0; i < 3; ++i) n /= 1024;
    return static_cast<std::int64_t>(n);
}

}  // namespace ref
