#pragma once
// The explorer profile "TASKEXP.MEN": node kinds of the explorer, task groups and tasks, read into three
// tables in file order. A line that cannot be read stops the load with the file, the line number and the
// reason, and leaves all three tables empty.
#include <QString>
#include <cstdint>
#include <vector>

#include "oxlen_main_export.h"

namespace oxl::main {

struct ExplorerKindRecord {
    QString kind;      // field 1 as written
    QString nodeKind;  // "OX1" ... "OX7"
    QString text;
    int16_t n4 = 0, n5 = 0;
    QString group;  // position of a "TG" record, read as a number when used
    QString objectName;
    int16_t picture = 0;  // 1 to 11
    bool t9 = false, t10 = false;
};

struct TaskGroupRecord {
    QString kind;
    QString name;
    int16_t count = 0;
    std::vector<int16_t> members;  // positions of "TSK" records, 1 for the first
};

struct TaskRecord {
    QString kind;
    int16_t number = 0;
    QString caption;
    int16_t n4 = 0;
    QString text5;
    int16_t picture = 0;  // 1 to 121
    bool enabled = false;
    bool listed = false;
    QString taskId;  // "TSK,24"
};

struct OXLEN_MAIN_EXPORT ExplorerProfile {
    std::vector<ExplorerKindRecord> kinds;
    std::vector<TaskGroupRecord> groups;
    std::vector<TaskRecord> tasks;

    void clear();
    // The first record of a node kind (letter case counts); nullptr when there is none.
    const ExplorerKindRecord* kindOf(const QString& nodeKind) const;
    // The listed tasks of a node kind's group in group order; empty for an unknown kind.
    std::vector<const TaskRecord*> listedTasksOf(const QString& nodeKind) const;
};

struct OXLEN_MAIN_EXPORT ProfileError {
    QString file;
    int line = 0;  // 0: the file itself
    QString reason;
    QString text() const;
};

// Reads the profile; false with the error filled when the file cannot be read, a line cannot be read, or
// the "END" line is missing. The tables are emptied first and stay empty on failure.
OXLEN_MAIN_EXPORT bool ReadExplorerProfile(const QString& path, ExplorerProfile& profile,
                                           ProfileError& error);

// The field conversions of the profile; false when the text is no such value.
OXLEN_MAIN_EXPORT bool ProfileInt16(const QString& text, int16_t& value);
OXLEN_MAIN_EXPORT bool ProfileTruth(const QString& text, bool& value);

}  // namespace oxl::main
