#pragma once
// Parts of C++17's <charconv> that Emscripten 3.1.6's libc++ lacks: floating-point to_chars
// (shortest text that reads back the same) and from_chars. Force-included by the web build only.
#include <charconv>
#include <unistd.h>  // glibc's headers bring it in where the code relies on it

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace std {

namespace ss_web_detail {

template <class T>
inline to_chars_result shortest(char* first, char* last, T v, int maxDigits) {
    char buf[64];
    int n = 0;
    for (int digits = 1; digits <= maxDigits; ++digits) {
        n = std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        T back = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(buf, nullptr))
                                            : static_cast<T>(std::strtod(buf, nullptr));
        if (back == v) break;
    }
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    std::memcpy(first, buf, static_cast<size_t>(n));
    return {first + n, errc{}};
}

inline from_chars_result parse(const char* first, const char* last, double& value, chars_format fmt) {
    // from_chars takes no leading blanks, '+' or "0x"; strtod would.
    if (first == last || *first == ' ' || *first == '\t' || *first == '+' || *first == '\n')
        return {first, errc::invalid_argument};
    std::string text(first, last);
    const char* digits = text.c_str() + (text[0] == '-' ? 1 : 0);
    if (fmt != chars_format::hex && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        // "0x1" reads as 0 followed by text, as from_chars does.
        value = text[0] == '-' ? -0.0 : 0.0;
        return {first + (digits - text.c_str()) + 1, errc{}};
    }
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, errc::invalid_argument};
    const char* ptr = first + (end - text.c_str());
    if (errno == ERANGE) return {ptr, errc::result_out_of_range};
    value = v;
    return {ptr, errc{}};
}

}  // namespace ss_web_detail

inline to_chars_result to_chars(char* first, char* last, float v) { return ss_web_detail::shortest(first, last, v, 9); }
inline to_chars_result to_chars(char* first, char* last, double v) {
    return ss_web_detail::shortest(first, last, v, 17);
}

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format fmt = chars_format::general) {
    return ss_web_detail::parse(first, last, value, fmt);
}

inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format fmt = chars_format::general) {
    double d = 0;
    auto r = ss_web_detail::parse(first, last, d, fmt);
    if (r.ec == errc{}) value = static_cast<float>(d);
    return r;
}

}  // namespace std
