#pragma once
// Text helpers the session and the netlist preparation share: the engine's texts and decks compare without
// case.
#include <algorithm>
#include <cctype>
#include <string_view>

namespace oxl::ngs {

// Whether `text` holds `what` in any letter case.
inline bool containsNoCase(std::string_view text, std::string_view what) {
    auto it = std::search(text.begin(), text.end(), what.begin(), what.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

}  // namespace oxl::ngs
