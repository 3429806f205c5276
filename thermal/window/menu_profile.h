#pragma once
// The thermal window's menu profile "THMFSI.MEN": tool sets of function tools (and their option tools)
// with captions, descriptions, pressed states and shortcut keys.
#include <QString>
#include <array>

#include "o2ktherm_export.h"

namespace oxl::thermal {

struct OptionToolEntry {
    int group = 0, visible = 0, pressed = 0;
    QString caption, description;
};

struct FunctionToolEntry {
    int visible = 0, pressed = 0, optionPictureBase = 0;
    std::array<OptionToolEntry, 11> options{};
    QString shortcut;  // two characters: a letter and a blank; the window compares the first
    int keyCode = 0, keyMode = 0;
    QString caption, description;
};

struct FunctionToolRow {
    int pictureBase = 0, currentTool = 0;
    std::array<FunctionToolEntry, 11> tools{};
    QString title, prompt;
};

struct FunctionToolTable {
    std::array<FunctionToolRow, 12> rows{};
};

// Reads the profile; false with a reason (file, line) when it is missing, a record is short, a number is
// out of its range or ENDMENU is missing.
O2KTHERM_EXPORT bool ReadMenuProfile(const QString& path, FunctionToolTable& table, QString& reason);

}  // namespace oxl::thermal
