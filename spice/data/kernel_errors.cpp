/*
 * Turns a numeric error code into a message box. The code is looked up in a fixed table whose rows
 * hold message ids, English texts, a form and an icon value; the row and the caller's extra text
 * go to the family's shared text builder, and the result is shown under a caption made from the
 * module's title and function set. The table is constant and no state is kept between calls, so a
 * code gives the same row each time. A code without a row ends in a general message, not in
 * silence.
 */
#include "spice/data/kernel_errors.h"

#include <algorithm>
#include <array>

#include "platform/ui/interaction.h"
#include "shared/module_context.h"
#include "spice/data/module.h"

namespace oxl::spice {

namespace {
// A row holds the code, a message id with its English text, a second id and text for messages in
// two pieces, the form and the icon value. Blanks and colons belong to the texts: code 4 has
// "Component: " and " already exists", leaving room for a name between them. Callers pass these
// codes, so renumbering a row changes what they report. Ids recur: 99196 goes with " already
// exists" in rows 4, 27, 63 and 77, so keep that text the same in all four.
const KernelErrorRow kRows[] = {
    {1, "99345", "Can't find Part: ", "", "", ErrorForm::Joined, 48},
    {2, "99364", "Can't read Part: ", "", "", ErrorForm::Joined, 48},
    {3, "99353", "Can't load Part: ", "", "", ErrorForm::Joined, 48},
    {4, "99472", "Component: ", "99196", " already exists", ErrorForm::Framed, 48},
    {5, "99357", "Can't load Symbol: ", "", "", ErrorForm::Joined, 48},
    {6, "99350", "Can't find Symbol: ", "", "", ErrorForm::Joined, 48},
    {7, "99699", "Format definition incomplete", "", "", ErrorForm::Alone, 48},
    {8, "99394", "Cant Read Menu Profile", "", "", ErrorForm::Alone, 16},
    {9, "99327", "Can't create Symbol: ", "", "", ErrorForm::Joined, 48},
    {10, "99308", "Can't create Item: ", "", "", ErrorForm::Joined, 48},
    {11, "99318", "Can't create Page Format: ", "", "", ErrorForm::Joined, 48},
    {12, "99286", "Can't assign Symbol: ", "", "", ErrorForm::Joined, 48},
    {13, "99285", "Can't assign Part: ", "", "", ErrorForm::Joined, 48},
    {14, "99891", "Missing group(s) in Part: ", "", "", ErrorForm::Joined, 48},
    {15, "99300", "Can't create Component: ", "", "", ErrorForm::Joined, 48},
    {16, "99890", "Missing group(s) in Component: ", "", "", ErrorForm::Joined, 48},
    {17, "99305", "Can't create group within Component: ", "", "", ErrorForm::Joined, 48},
    {18, "99366", "Can't read group in Part: ", "", "", ErrorForm::Joined, 48},
    {19, "99371", "Can't read pin in Part: ", "", "", ErrorForm::Joined, 48},
    {20, "99346", "Can't find entry in Symbol: ", "", "", ErrorForm::Joined, 48},
    {21, "99398", "Cant't read entry in Symbol: ", "", "", ErrorForm::Joined, 48},
    {22, "99395", "Cant't assign number to Prefix: ", "", "", ErrorForm::Joined, 48},
    {23, "99472", "Component: ", "99962", " not found", ErrorForm::Framed, 48},
    {24, "99931", "Net: ", "99962", " not found", ErrorForm::Framed, 48},
    {25, "99370", "Can't read Net: ", "", "", ErrorForm::Joined, 48},
    {26, "99369", "Can't read Net/Node: ", "", "", ErrorForm::Joined, 48},
    {27, "99931", "Net: ", "99196", " already exists", ErrorForm::Framed, 48},
    {28, "99349", "Can't find number for Net/Bus Name prefix: ", "", "", ErrorForm::Joined, 48},
    {29, "99560", "Part/Component incompatible: ", "", "", ErrorForm::Joined, 48},
    {30, "99929", "Net Text Edit - syntax error", "", "", ErrorForm::Alone, 48},
    {31, "99928", "Net Text Edit - Node included in Net: ", "", "", ErrorForm::Joined, 48},
    {32, "99927", "Net Text Edit - Component not found: ", "", "", ErrorForm::Joined, 48},
    {33, "99937", "Next Text Edit - Pin Not Found: ", "", "", ErrorForm::Joined, 0},
    {34, "99313", "Can't create node: ", "", "", ErrorForm::Joined, 48},
    {35, "99396", "Cant't create Net: ", "", "", ErrorForm::Joined, 48},
    {36, "991239", "Some nodes in Net: ", "99212", " are layout only - can't split", ErrorForm::Framed, 48},
    {40, "99315", "Can't create Pad Stack for Vias", "", "", ErrorForm::Alone, 48},
    {41, "99333", "Can't create Via Pad Stack Item", "", "", ErrorForm::Alone, 48},
    {50, "99297", "Can't create Branch", "", "", ErrorForm::Alone, 48},
    {51, "99298", "Can't Create Branch Segment", "", "", ErrorForm::Alone, 48},
    {52, "99332", "Can't Create Via", "", "", ErrorForm::Alone, 48},
    {53, "99299", "Can't Create Bus: ", "", "", ErrorForm::Joined, 48},
    {54, "99288", "Can't connect ", "", "", ErrorForm::Joined, 48},
    {55, "99287", "Can't change side of ", "", "", ErrorForm::Joined, 48},
    {56, "99294", "Can't create B-point", "", "", ErrorForm::Joined, 48},
    {57, "99358", "Can't merge Pwr/Gnd with bus member", "", "", ErrorForm::Alone, 48},
    {58, "99359", "Can't merge two bus members", "", "", ErrorForm::Alone, 48},
    {59, "99272 ", "Bus: ", "99962", " not found", ErrorForm::Framed, 48},
    {60, "99310", "Can't create more pages", "", "", ErrorForm::Alone, 48},
    {61, "99893", "Missing page: ", "", "", ErrorForm::Joined, 48},
    {62, "99311", "Can't create new page: ", "", "", ErrorForm::Joined, 48},
    {63, "991012", "Page: ", "99196", " already exists", ErrorForm::Framed, 48},
    {64, "99372", "Can't rename Page: ", "", "", ErrorForm::Joined, 48},
    {65, "99341", "Can't delete Page: ", "", "", ErrorForm::Joined, 48},
    {70, "991315", "This component cannot be packaged", "", "", ErrorForm::Alone, 48},
    {71, "991316", "This component is already packaged", "", "", ErrorForm::Alone, 48},
    {72, "991317", "This component is unpacked", "", "", ErrorForm::Alone, 48},
    {73, "99716", "Gate unpackaged - can't swap", "", "", ErrorForm::Alone, 48},
    {74, "99719", "Gates of different type - can't swap", "", "", ErrorForm::Alone, 48},
    {75, "99343", "Can't execute swap: - ", "", "", ErrorForm::Joined, 48},
    {76, "99993", "Packaged components - change reference in Layout Editor", "", "", ErrorForm::Alone, 48},
    {77, "99272 ", "Bus: ", "99196", " already exists", ErrorForm::Framed, 48},
    {78, "99384", "Can't split Bus Memeber: ", "", "", ErrorForm::Joined, 48},
    {80, "99381", "Can't save Temporary Backup: ", "", "", ErrorForm::Joined, 48},
    {81, "99397", "Cant't load Temporary Backup: ", "", "", ErrorForm::Joined, 48},
    {84, "991201", "Set Point(s) to define rotation.", "", "", ErrorForm::Alone, 48},
    {85, "99351", "Can't load ", "", "", ErrorForm::Joined, 48},
    {86, "991131", "Save of ", "99680", " failed", ErrorForm::Framed, 48},
    {90, "99306", "Can't create input for Clearance Check", "", "", ErrorForm::Alone, 48},
    {95, "99939", "No components with name prefix: ", "", "", ErrorForm::Joined, 48},
    {96, "99596", "Edit Comp. Relocate Error", "", "", ErrorForm::Joined, 48},
    {97, "99595", "Edit Comp. List Create Error", "", "", ErrorForm::Joined, 48},
    {100, "991254", "Start Main Oxlen 2000 Application", "", "", ErrorForm::Alone, 16},
    {101, "991047", "Pins Must be in the same gate: ", "", "", ErrorForm::Joined, 48},
    {102, "991272", "Swaplevels for selected pins does not match: ", "", "", ErrorForm::Joined, 48},
    {103, "991041", "Pin(s) cannot be swaped logically swaplevel = -1", "", "", ErrorForm::Alone, 48},
    {104, "991040", "Pin(s) are not nodes", "", "", ErrorForm::Alone, 48},
    {105, "99259", "Both componets must be either packaded or unpackaged", "", "", ErrorForm::Alone, 48},
    {111, "99701", "Format Outline undefined", "", "", ErrorForm::Alone, 48},
    {112, "13437", "Unable to create text, String is too long", "", "", ErrorForm::Alone, 48},
    {113, "99984", "Out of Range", "", "", ErrorForm::Joined, 48},
    {120, "99648", "Element Template File Invalid.", "", "", ErrorForm::NewLine, 48},
    {121, "99713", "Function Template File Invalid.", "", "", ErrorForm::NewLine, 48},
    {122, "99899", "Model Template File Invalid.", "", "", ErrorForm::NewLine, 48},
    {123, "99979", "Option Template File Invalid.", "", "", ErrorForm::NewLine, 48},
    {124, "99905", "Modifier Template File Invalid.", "", "", ErrorForm::NewLine, 48},
    {130, "99954", "Nodes assignment incomplete or invalid", "", "", ErrorForm::Alone, 48},
    {131, "99283", "Can't add Spice Parameters to this symbol", "", "", ErrorForm::Alone, 48},
    {140, "99279", "Can't add instance parameters to this component: ", "", "", ErrorForm::Joined, 48},
    {141, "99280", "Can't add model parameters to this component: ", "", "", ErrorForm::Joined, 48},
    {142, "99282", "Can't add source function to this component: ", "", "", ErrorForm::Joined, 48},
    {143, "99278", "Can't add expression to this component: ", "", "", ErrorForm::Joined, 48},
    {144, "99324", "Can't create Simulator Option Vector", "", "", ErrorForm::Alone, 48},
    {145, "99312", "Can't create Node Modifiers vector:", "", "", ErrorForm::Joined, 48},
    {146, "99281", "Can't add Polynomial parameters to this component: ", "", "", ErrorForm::Joined, 48},
    {147, "99284", "Can't add State File Name to this component: ", "", "", ErrorForm::Joined, 48},
    {148, "3465", "Can't add String type parameters to this component: ", "", "", ErrorForm::Joined, 48},
    {150, "99461", "Component: ", "99978", " only partially connected", ErrorForm::Framed, 48},
    {160, "99325", "Can't create Subcircuit Nodes Vector", "", "", ErrorForm::Alone, 48},
    {161, "991265", "Subcircuit Nodes Vector no set ", "", "", ErrorForm::Joined, 48},
    {162, "991410", "Wrong File Extension: ", "", "", ErrorForm::Joined, 48},
    {163, "991412", "Wrong Format of Subcircuit File: ", "", "", ErrorForm::Joined, 48},
    {164, "99919", "Nested Subcircuit: ", "", "", ErrorForm::Joined, 48},
    {165, "99277", "Can't access hierarchy: ", "", "", ErrorForm::Joined, 48},
    {166, "991264", "Subcircuit definition within hier: ", "99892", " missing or invalid", ErrorForm::Framed,
     0},
    {167, "34333 ", "Can't find or load subcircuit: ", "", "", ErrorForm::Joined, 0},
    {168, "34334", "Family Name Invalid ", "", "", ErrorForm::Joined, 0},
    {169, "34336", "Can't create Family Path: ", "", "", ErrorForm::Joined, 0},
    {170, "99784", " is 'GND' net", "", "", ErrorForm::ExtraFirst, 48},
    {171, "99789", " is Subcircuit I/O Node", "", "", ErrorForm::ExtraFirst, 48},
    {210, "99380", "Can't save Symbol: ", "", "", ErrorForm::Joined, 48},
    {211, "99309", "Can't create Model: ", "", "", ErrorForm::Joined, 48},
    {212, "99376", "Can't save Model: ", "", "", ErrorForm::Joined, 48},
    {213, "99290", "Can't copy Model: ", "", "", ErrorForm::Joined, 48},
    {214, "99355", "Can't load Model: ", "", "", ErrorForm::Joined, 48},
    {215, "99900", "Model type not applicable to this element: ", "", "", ErrorForm::Joined, 48},
    {216, "991242", "Specific Model variant not applicable to this element: ", "", "", ErrorForm::Joined, 48},
    {217, "99363", "Can't recreate Model: ", "", "", ErrorForm::Joined, 48},
    {218, "99347", "Can't find Model: ", "", "", ErrorForm::Joined, 48},
    {219, "99901", "Model Unknown or .MODEL Line Invalid", "", "", ErrorForm::Joined, 48},
    {220, "", "Can't delete Model: ", "", "", ErrorForm::Joined, 48},
    {280, "99361", "Can't open library: ", "", "", ErrorForm::Joined, 48},
    {300, "991305", "Testpoint Markers not set!", "", "", ErrorForm::Alone, 48},
    {301, "99943", "No Output Parameter selected for measurement", "", "", ErrorForm::Alone, 48},
    {302, "99946", "No Variables selected for Waveform", "", "", ErrorForm::Alone, 48},
    {310, "991110", "Return to Nominal Circuit Hierarchy: ", "", "", ErrorForm::Joined, 48},
    {311, "34344", "Incompatible Bridge to Input Node", "", "", ErrorForm::Joined, 48},
    {312, "34345", "Incompatible Bridge from Output Node", "", "", ErrorForm::Joined, 48},
    {313, "", "Can't save default bridges: ", "", "", ErrorForm::Joined, 48},
    {400, "34297", "To many samples in RawFile: ", "", "", ErrorForm::Joined, 48},
    {500, "991472", "Recursive Assignment! ", "", "", ErrorForm::Joined, 48},
    {501, "13457", "(Sub)circuit: ", "", "already assigned to other type of component",
     ErrorForm::FramedBlank, 48},
    {502, "13458", "Can't assign Circuit", "13459", " as Subcircuit", ErrorForm::Framed, 48},
};
// Stands outside the table and answers for codes without a row. Its own code is 0, not the one
// asked for, so a caller that wants to report the number must keep it. It shares icon value 16
// with rows 8 and 100; the other rows have 48, or 0 for 33 and 166 to 169.
const KernelErrorRow kUnknown{0, "991362", "Unknown Error", "", "", ErrorForm::Alone, 16};
}  // namespace

// Gives a usable row for any code, so callers need no null check. The reference points into kRows
// or at kUnknown, both of which last as long as the program. Code 23 gives the row with
// "Component: " and " not found"; code 37 has no row and gives kUnknown, as do 0 and negative
// codes.
const KernelErrorRow& KernelErrorRowOf(int code) {
    // A scan from the top, because the codes have gaps and cannot serve as an index: 40 comes
    // right after 36. The first match wins, so a second row with the same code would never be
    // reached. The scan does not depend on the ascending order.
    for (const KernelErrorRow& r : kRows)
        if (r.code == code) return r;
    // Returning a row here keeps error reporting working when a new code is used before it has an
    // entry in the table.
    return kUnknown;
}

// Gives the message without showing it, so it needs no SpiceModule. The caller's text, such as a
// component or net name, is passed on unchanged whatever the row's form is; how the pieces are
// joined is left to the shared builder. To reword a message, change its row, not this function.
QString KernelErrorText(shared::ModuleContext& ctx, int code, const QString& text) {
    return shared::ErrorRowText(ctx, KernelErrorRowOf(code), text);
}

// Reads the module at each call, so the caption follows later changes of title or function set.
// Title T and function set S give "Oxlen 2000 - T (S)"; with no function set it is "Oxlen 2000 - T
// ()". The fixed pieces are literals here and have no message id, unlike most of the error texts.
QString KernelErrorCaption(const SpiceModule& m) {
    // The brackets stay even before any function set is chosen.
    return QStringLiteral("Oxlen 2000 - ") + m.ModuleTitle + QStringLiteral(" (") + m.FunctionSetCaption +
           u')';
}

// Shows one box and hands nothing back, so the caller has to decide by itself whether to go on.
// The context supplies the user interface and goes into building the text; the module is read for
// the caption alone. SpiceHierTreeHost forwards the browser windows' errors here with its own
// context and module.
void ShowKernelError(shared::ModuleContext& ctx, const SpiceModule& m, int code, const QString& text) {
    // The row is needed here for its icon alone, as KernelErrorText looks the code up again. Both
    // searches run over the same constant table, so icon and text belong together, also for an
    // unknown code.
    const KernelErrorRow& r = KernelErrorRowOf(code);
    // 4096 is added to the icon value of every row: 48 gives 4144, 16 gives 4112, and 0 passes
    // 4096 by itself. Icon values in the table must therefore not include it already.
    ctx.ui().msgBox(KernelErrorText(ctx, code, text), r.icon + 4096, KernelErrorCaption(m));
}

}  // namespace oxl::spice
