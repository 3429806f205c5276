#pragma once
// The SPICE netlist of a design: components resolved through their SPICE tags and the profiles, element and
// .MODEL lines, hierarchical subcircuits (sub-sheets with an "!SSN" node list) and library subcircuits copied
// from their ".SBC" files. Lines go to a sink; nothing here shows a message: failures come back with the
// kernel error code and text for the editor's message box.
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "o2kspcdata_export.h"
#include "shared/spicedata/records.h"

namespace oxl::spicedata {

struct SpiceDefinition {
    QString Kind, TypeName, Source, Description, Family;
    int32_t TerminalCount = 0, ParamCount = 0, FirstTerminal = 0, FirstParam = 0;
    QString InputBridge, OutputBridge;
};
struct NodeDefinition {
    int32_t Entry = 0;
    QString Name;
    int32_t Direction = 0, Vector = 0, Digital = 0;
    QString Bridge;
    int32_t UserDefined = 0;
    QString UserNodeType;
    QString PortPrefix;
    int32_t Inverted = 0;
};

// The module's profile tables and SPICE folders (no trailing separator).
O2KSPCDATA_EXPORT Profiles& ProfileTables();
struct SpiceFolders {
    QString Work, CodeModels, UserNodes, Models, Subcircuits;
};
O2KSPCDATA_EXPORT SpiceFolders& Folders();

// The SPICE tag text of a component: a component text (mask 32, no link) that names a subcircuit ("X" and at
// least three fields), else its symbol's. `items` receives the item array the tag came from (for the node
// numbering texts); `fromComponent` whether it was the component's. False when neither has one.
O2KSPCDATA_EXPORT bool ReadSpiceTag(int32_t component, QString& tag, bool& fromComponent, int32_t& items);

// The description, terminal and parameter rows and bridges of an element kind of the profiles, into def.
O2KSPCDATA_EXPORT void TakeElementKind(const spicemodels::ElementKindRec& k, SpiceDefinition& def);
// The node definition of a row (from 1) of the element node table; empty when there is no such row.
O2KSPCDATA_EXPORT NodeDefinition ElementNodeDefinition(int32_t defRow);
// Resolves a component. 0 resolved; 1 no tag or no matching element kind or subcircuit.
O2KSPCDATA_EXPORT int32_t ReadComponentSpiceDef(int32_t component, SpiceDefinition& def,
                                                std::vector<NodeDefinition>& nodes);
// What one pass over many components reads once: the ".SBC" header of each library subcircuit (by family and
// name as the tags give them), the node count of each circuit used as a subcircuit and the element kind row
// of each (kind, type name, source).
struct SbcHeaderCache {
    struct Header {
        QString Path, Family, Description;
        int32_t Count = -1;
        std::vector<NodeDefinition> Rows;  // the nodes 1..Count as the header or the circuit names them
    };
    QHash<QString, Header> Library;
    QHash<int32_t, Header> Circuits;
    QHash<QString, int32_t> Kinds;
    // Set for a pass that wants the definition without its node rows (nodes is then left as it is).
    bool KindOnly = false;
};
// As above, reading headers through `cache` (nullptr: read every time).
O2KSPCDATA_EXPORT int32_t ReadComponentSpiceDef(int32_t component, SpiceDefinition& def,
                                                std::vector<NodeDefinition>& nodes, SbcHeaderCache* cache);
// The element kind row (from 1) of (kind, type name, family), 0 when none.
O2KSPCDATA_EXPORT int32_t FindElementKind(const QString& kind, const QString& typeName,
                                          const QString& family);
// 0 found (model filled), 1 not.
O2KSPCDATA_EXPORT int32_t FindModelKind(const SpiceDefinition& def, ModelRecord& model);

// The ground net of the current circuit: the net of the branch carrying the GND node tag, else the net
// "SPL0", else 0.
O2KSPCDATA_EXPORT int32_t FindGroundNet();
O2KSPCDATA_EXPORT int32_t& GroundNet();
// True when the net's status has the digital kind only.
O2KSPCDATA_EXPORT bool IsDigitalNet(int32_t net);

// Value texts of netlist lines (engineering values and blanks: spice::FormatNetlistValue and
// spice::NormalizeSpiceValue).
// At most 15 significant digits, one leading blank when not negative.
O2KSPCDATA_EXPORT QString PlainNumber(double value);
// A text of the design or a library made safe for one netlist line: control characters removed.
O2KSPCDATA_EXPORT QString CleanNetlistText(const QString& text);
// A subcircuit name in upper case as the engine compares names: it folds the ASCII letters only, so every
// other letter stays as written (an a-umlaut stays small), and the name still finds the file's own.
O2KSPCDATA_EXPORT QString SubcircuitNameUpper(const QString& name);

struct NetlistRequest {
    QString Title;
    bool SubcircuitMode = false;
    QString SubcircuitName;
    bool PrintWanted = false, PlotWanted = false;
    int32_t OutputAnalysis = 0;
    // The .PRINT / .PLOT statement of the output analysis (kind 1 print, 2 plot), "" for none.
    std::function<QString(int32_t kind)> printPlotStatement;
    // The circuit written: the one at the top of the editor's hierarchy stack (NominalCircuit) for a run
    // and the netlist view, else the current one.
    bool FromStackTop = false;
};
struct NetlistError {
    NetlistError() = default;
    NetlistError(int32_t code, QString text, QString fileError = {})
        : Code(code), Text(std::move(text)), FileError(std::move(fileError)) {}
    int32_t Code = 0;  // kernel error code: 150, 161, 164, 167, 169, 500, ...
    QString Text;
    // Why the file itself could not be written ("a FIFO, not a regular file", "Permission denied"); Text
    // then names the file.
    QString FileError;
};
// The netlist of the current circuit (or of the stack's top, FromStackTop) as the file's bytes (each text in
// the ANSI code page followed by CR LF), into one buffer. status 0 written, 1 failed (`error` set); a library
// subcircuit whose file is missing is reported in `error` (167, the first one missing) with status 0, the
// netlist written without it and with every other library subcircuit. The current circuit, its ground net and
// the node view are as they were afterwards.
O2KSPCDATA_EXPORT void WriteSpiceNetlistText(int32_t& status, NetlistRequest& request, std::string& bytes,
                                             NetlistError& error);
// Writes the netlist into a file (CR LF lines); a failed netlist leaves no file.
O2KSPCDATA_EXPORT void WriteSpiceNetlistFile(int32_t& status, NetlistRequest& request, const QString& path,
                                             NetlistError& error);

// The ".SBC" file of a library subcircuit: in the family folder `family` below the subcircuit folder, else
// in the subcircuit folder itself or the first of its family folders that holds it (`foundFamily` "" for the
// folder itself). Names are never taken as path parts unchecked. "" when none.
O2KSPCDATA_EXPORT QString FindSbcFile(const QString& name, const QString& family,
                                      QString* foundFamily = nullptr);
// The ".SUBCKT" blocks of a file: name (ASCII letters in upper case) → lines from ".SUBCKT" to ".ENDS"
// inclusive.
struct SubcircuitBlock {
    QString Name;
    QStringList Lines;
};
O2KSPCDATA_EXPORT bool ReadSubcircuitBlocks(const QString& path, std::vector<SubcircuitBlock>& blocks);

}  // namespace oxl::spicedata
