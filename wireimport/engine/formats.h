#pragma once
// The two text formats the importer reads: the suite's wire list (".WRL") and the OrCad PCB II netlist
// (".NET"). The readers only parse: they turn a file into the records below, each with the line it came
// from, so a builder can report any later failure with file and line too.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "o2kwrimp_export.h"

namespace oxl::wireimport {

// Run status shared by readers and the import: 0 done, 1 failed (reported), 2 cancelled.
enum RunStatus : int32_t { RunDone = 0, RunFailed = 1, RunCancelled = 2 };

// Error codes of the importer; the English texts come from ImportErrorText.
enum ImportErrorCode : int32_t {
    ErrRead = 0,
    ErrInvalidRecord = 1,
    ErrSequence = 3,
    ErrCreateDatabase = 4,
    ErrPartLoad = 5,
    ErrPackageLoad = 6,
    ErrSymbolLoad = 7,
    ErrGroupRead = 8,
    ErrNetExists = 9,
    ErrCreateNet = 10,
    ErrNoComponent = 11,
    ErrPinInOtherNet = 12,
    ErrPinPastPackage = 13,
    ErrBusMemberExists = 14,
    ErrCreateBus = 15,
    ErrBusMember = 16,
    ErrCoordinates = 17,
    ErrRotation = 18,
    ErrBoardOutline = 19,
    ErrBoardCorners = 20,
    ErrPageOutline = 21,
    ErrPageCorners = 22,
    ErrUnresolved = 23,
    ErrUnknownPin = 24,
    // Import messages: 100 plus the message's own code. Each is shown at once in a box of its own.
    MsgSymbolPackage = 106,
    MsgCreateComponent = 115,
    MsgCreateGate = 117,
    MsgReadGroup = 118,
    MsgReadPin = 119,
    MsgFindEntry = 120,
    MsgUnassignedPin = 129,  // logged too; the import goes on
    MsgCreateNode = 134,
};

// "Invalid record", "Disk Error", ...: the English text of an error code (empty for codes without one).
O2KWRIMP_EXPORT QString ImportErrorText(int32_t code);
// The message number under which the settings-and-message service holds that text ("" without one).
O2KWRIMP_EXPORT const char* ImportErrorNumber(int32_t code);
inline bool IsImportMessage(int32_t code) {
    return code > 100;
}
// A text in the user's language: the service's message of that number, the English text by default.
using LocaliseFn = std::function<QString(const QString& english, const char* number)>;

// Where and why a run stopped, or one logged problem: the file and its line (0 when no line applies).
struct O2KWRIMP_EXPORT ImportError {
    int32_t code = ErrRead;
    QString argument;
    QString file;
    int line = 0;
    // The error's text, the argument, then "File: <name>, line <n>" so the user can find the place.
    QString describe() const;
    // The same with the texts in the user's language.
    QString describe(const LocaliseFn& localise) const;
    // Why, on one line for a status line: the error's text, the line and the argument ("Invalid record
    // (line 1): (PATH,a/b() - the project name is no name: it holds a folder separator").
    QString summary(const LocaliseFn& localise) const;
};

// A name dictionary: pairs {suite name, other system's name}; element 0 is empty.
using NameDictionary = std::vector<std::pair<QString, QString>>;
// Reads a *.OXD / *.OXS file; false when it cannot be read (the dictionary is left as it was), with why
// (may be null): the reader's reason, "Line too long (line 3)" for a line no dictionary holds.
O2KWRIMP_EXPORT bool ReadNameDictionary(const QString& path, NameDictionary& dictionary,
                                        QString* why = nullptr);
// The suite's name of `name` (looked up in the second column), or the name unchanged.
O2KWRIMP_EXPORT QString LookupImportName(const NameDictionary& dictionary, const QString& name);

// The comma splitter of the importer: fields separated by ","; a field that starts with a double quote and
// has a closing one is the text between them and may hold commas; any other quote is part of its field.
O2KWRIMP_EXPORT std::vector<QString> SplitCsvLine(const QString& line);

// Called once per line read: the line number, the share of the file read (-1 when the file is too small
// for a percentage) and the line's text (while the design is built: empty, or at line 0 the step it begins).
// Returning false cancels.
using LineProgress = std::function<bool(int line, int percent, const QString& text)>;

struct WrlComponent {
    QString reference, name;
    bool packageOnly = false;  // "*" & package name
    int line = 0;
};
struct WrlPoint {
    double x = 0, y = 0;
    int line = 0;
};
struct WrlOutline {
    bool metric = false;
    bool hasWidth = false;  // the board header's width and gap are numbers
    double width = 0, gap = 0;
    std::vector<WrlPoint> corners;
};
struct WrlPosition {
    QString reference;
    double x = 0, y = 0, angle = 0;
    bool relative = false, metric = false;
    int line = 0;
    QString text;  // the line, for messages
};
struct WrlNode {
    QString reference, pin;
    int line = 0;
    QString text;
};
struct WrlNet {
    QString name;
    bool busMember = false;
    int busIndex = 0;
    QString busName;
    std::vector<WrlNode> nodes;
    int line = 0;
};
// One section of the file, in the order the file gives them.
struct WrlSection {
    enum Kind { Components, Values, Board, Page, Positions, Nodes } kind = Components;
    int line = 0;
    std::vector<WrlComponent> components;
    WrlOutline outline;
    std::vector<WrlPosition> positions;
    std::vector<WrlNet> nets;
};
struct WireList {
    QString project;
    std::vector<WrlSection> sections;
};

// Parses a whole wire list. Blanks are removed from every line; names are kept whole. Part and package
// names are mapped through the dictionaries (second column to first).
O2KWRIMP_EXPORT RunStatus ParseWireList(const QByteArray& data, const QString& file,
                                        const NameDictionary& parts, const NameDictionary& packages,
                                        WireList& out, ImportError& error, const LineProgress& progress = {});

struct NetPin {
    QString pin, net;
    int line = 0;
};
struct NetComponent {
    QString reference, part;
    std::vector<NetPin> pins;
    int line = 0;
};
struct OrcadNetlist {
    std::vector<NetComponent> components;
};
// Parses an OrCad PCB II netlist: comments in braces, one record per component; words are split at blanks
// and parentheses; the last two head words are the reference and the part (value).
O2KWRIMP_EXPORT RunStatus ParseOrcadNet(const QByteArray& data, const QString& file,
                                        const NameDictionary& parts, OrcadNetlist& out, ImportError& error,
                                        const LineProgress& progress = {});

}  // namespace oxl::wireimport
