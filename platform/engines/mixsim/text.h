#pragma once
// Case rules of the simulation-function files and the translation: names and keys are ASCII and compared
// without case, whatever the process locale says.
#include <charconv>
#include <string>
#include <string_view>

namespace oxl::mm::text {

inline char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

inline std::string upper(std::string s) {
    for (char& c : s) c = upperAscii(c);
    return s;
}

// As upper(a) == upper(b), without making either: asked per pin and parameter of every component.
inline bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    return true;
}

// Six significant digits, or as many more (up to nine) as it takes for the text to read back as the same
// single precision number: the set-up records hold singles, and a value typed with seven digits reaches the
// engine and the design with all of them. Written with "." whatever the process locale says.
inline std::string singleText(double v) {
    char buf[48];
    std::to_chars_result r{};
    for (int digits = 6; digits <= 9; ++digits) {
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
        double back = 0;
        if (std::from_chars(buf, r.ptr, back).ec == std::errc() &&
            static_cast<float>(back) == static_cast<float>(v))
            break;
    }
    return std::string(buf, r.ptr);
}

}  // namespace oxl::mm::text
