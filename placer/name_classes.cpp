/*
 * Fills pattern slots and finds a name's class by scanning the classes in order, keeping the best
 * prefix match so far and returning at once on an exact one.
 */
#include "placer/name_classes.h"

namespace oxl::placer {

bool addPattern(std::vector<std::string>& patternSlots, const std::string& text) {
    if (patternSlots.size() >= std::size_t(kPatternsPerClass)) return false;
    // A slot holds the first eight characters of the text.
    patternSlots.push_back(text.substr(0, kPatternLength));
    return true;
}

int classify(const std::string& name, const PatternFamily& family) {
    int result = 0;
    std::size_t longestPrefix = 0;  // 0: no prefix has matched yet
    for (std::size_t c = 0; c < family.classes.size(); ++c) {
        for (const std::string& pattern : family.classes[c]) {
            if (pattern.empty()) {
                // Ends this class alone; the classes after it are still searched.
                if (family.emptySlotEndsClass) break;
                continue;
            }
            if (pattern.back() != '*') {
                if (pattern == name) return int(c);
                continue;
            }
            const std::size_t prefix = pattern.size() - 1;
            if (prefix == 0) {
                // Counts until a real prefix matches, so of several lone "*" patterns the last
                // class wins, and a matching "R*" found later replaces it.
                if (longestPrefix == 0) result = int(c);
            } else if (prefix > longestPrefix && name.size() >= prefix &&
                       name.compare(0, prefix, pattern, 0, prefix) == 0) {
                result = int(c);
                longestPrefix = prefix;
            }
        }
    }
    return result;
}

}  // namespace oxl::placer
