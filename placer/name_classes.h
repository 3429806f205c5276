// Name-pattern classes: the side A groups, side B groups and component types typed into the parameter symbol.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace oxl::placer {

constexpr int kPatternsPerClass = 32;
constexpr std::size_t kPatternLength = 8;

// The pattern patternSlots of one family of classes. A slot holds a pattern or "" (an empty slot).
struct PatternFamily {
    std::vector<std::vector<std::string>> classes;
    // Side A passes over an empty slot; side B and the types stop a class's patterns at the first one.
    bool emptySlotEndsClass = false;
};

struct PatternClasses {
    PatternFamily sideA{std::vector<std::vector<std::string>>(4), false};
    PatternFamily sideB{std::vector<std::vector<std::string>>(4), true};
    PatternFamily types{std::vector<std::vector<std::string>>(7), true};
};

// Puts a text into the next slot of a class. Texts longer than a slot are refused rather than cut: a cut
// "RESISTOR*" would become the exact name "RESISTOR". Returns false when the text takes no slot.
bool addPattern(std::vector<std::string>& patternSlots, const std::string& text);

// The class of a name: an exact pattern decides at once; otherwise the longest matching prefix pattern
// ("R1*" over "R*"), the earlier class on equal length; "*" alone counts while no prefix matched. Class 0
// when nothing matches. Case-sensitive, byte for byte.
int classify(const std::string& name, const PatternFamily& family);

}  // namespace oxl::placer
