#pragma once
// Case rules of the simulation-function files and the translation: names and keys are ASCII and compared
// without case, whatever the process locale says.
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

}  // namespace oxl::mm::text
