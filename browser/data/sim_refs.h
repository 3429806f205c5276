#pragma once
// The simulation references that parts and symbols can be searched by: the SPICE element codes of
// "elements.spc", the library subcircuits of the subcircuit folder ("SUBCIR.IDX", rebuilt from the ".SBC"
// files when it cannot be read) and the mixed-mode simulation functions. The browser only reads these files.
// One fill routine puts a list, filtered as the picker's boxes say, into a list view and the subcircuit
// families into a combo box; the window's start-up and the simulation-reference picker both use it.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "o2kbrwsr_export.h"

class QComboBox;

namespace oxl::forms {
class ListView;
}

namespace oxl::browser {

struct BrowserState;

struct SimFunctionInfo {
    int32_t Number = 0;  // negative analog, positive digital, never 0 in the list
    QString Text;
    int32_t ItemCount = 0;
    QString Items;     // the item texts joined with ","
    QString FileName;  // the data file that declares the function, without folder
    bool operator==(const SimFunctionInfo&) const = default;
};

struct ElementCodeInfo {
    QString Code, Description, Model, Variant;  // as read; readers trim
    int32_t ParamLines = 0, ExtraLines = 0;
    bool operator==(const ElementCodeInfo&) const = default;
};

struct SubcircuitInfo {
    QString Kind, Name, Source, Description, Family;
    int32_t NodeCount = 0;
    bool operator==(const SubcircuitInfo&) const = default;
};

// The picker's filter boxes: functions (analog, digital), element codes (standard elements, code models
// "A") and the subcircuit family ("ALL" or an upper-case family name).
struct SimulationFilters {
    int32_t Analog = 1, Digital = 1, StandardCkt = 1, CodeModel = 1;
    QString Family;
};

// Reads "elements.spc" into ElementCodes. status 0 when read whole; 1 when it cannot be opened (the read
// message names it) or a header or parameter line is short (error 120 with that line). The entries read
// before a fault stay.
O2KBRWSR_EXPORT void ParseElementProfiles(BrowserState& s, int32_t& status, const QString& path);
// Fills Subcircuits from "SUBCIR.IDX" of the subcircuit folder, or from the ".SBC" files of the folder and
// its immediate subfolders when the index cannot be read ("Can't read file" once).
O2KBRWSR_EXPORT void LoadSubcircuitReferences(BrowserState& s);
// The simulation functions of the "*.SFL" data files of the folder, sorted by number (equal numbers keep
// their scan order). Nothing is loaded or run.
O2KBRWSR_EXPORT void BuildMixedModeRefs(BrowserState& s, const QString& folder);

// The item text of a function number: "-" or "+" and the absolute value right-aligned in 7 characters.
O2KBRWSR_EXPORT QString SimFunctionText(int32_t number);
// Empties the combo box and, when the subcircuit references were built, fills it with "ALL" and the
// immediate subfolders of the subcircuit folder in upper case, "ALL" selected. Resets the filters to all
// boxes ticked and the combo box's text.
O2KBRWSR_EXPORT void ResetSimulationFilters(BrowserState& s, QComboBox* families, SimulationFilters& f);
// Fills the list view with the columns and the filtered rows of list `tab` (0 functions, 1 element codes,
// 2 subcircuits), sorted by its first column, and with selectFirst its first row selected. Other tabs
// change nothing.
O2KBRWSR_EXPORT void FillReferenceList(BrowserState& s, forms::ListView& list, int tab,
                                       const SimulationFilters& f, bool selectFirst = true);

}  // namespace oxl::browser
