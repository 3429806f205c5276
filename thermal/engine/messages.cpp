// The message table of the thermal module.
#include "thermal/engine/messages.h"

#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/design_helpers.h"

namespace oxl::thermal {

namespace {

// Turns an error code into a message text, an icon value and a box title, and shows them.
// ShowThermalError is the way in: it gets the text from ThermalErrorMessage, which searches a
// constant table, and the title from ThermalErrorTitle. A row supplies one or two texts, each
// passed with its key through the settings service, and says where the caller's own text goes
// between them. Codes from 10001 up are engine codes with 10000 added by the callers. A code
// without a row still gives a message, which shows the number.
enum Place { None, After, Before };  // where the caller's text goes

// One message of the table. The literals are read as Latin-1, so a character outside that set
// would come out wrong.
struct Row {
    // The table is searched from the top and the first equal code is used. Gaps are allowed and
    // the order has no effect on the result, but a second row with the same code would never be
    // reached.
    int32_t code;
    // Handed to the settings service together with text1.
    const char* key1;
    const char* text1;
    // With None the caller's text is dropped, so a row whose callers pass a name needs After or
    // Before.
    Place place;
    // Null when the row has a single text. This pointer alone decides whether text2 is looked at,
    // so the two must be set or left null together.
    const char* key2;
    const char* text2;
    // Passed on in the result and combined with 4096 when the box is shown.
    int icon;
};

// Short names for the icon values, to keep the rows narrow. The engine rows from 10001 on use N,
// so their boxes get no icon bits, while an unknown code gets 16, the same value as C.
constexpr int X = 48, C = 16, N = 0;

// clang-format off
constexpr Row kRows[] = {
    {1, "99345", "Can't find Part: ", After, nullptr, nullptr, X},
    {2, "99364", "Can't read Part: ", After, nullptr, nullptr, X},
    {3, "99353", "Can't load Part: ", After, nullptr, nullptr, X},
    {4, "99472", "Component: ", After, "99196", " already exists", X},
    {5, "99357", "Can't load Package: ", After, nullptr, nullptr, X},
    {6, "99350", "Can't find Package: ", After, nullptr, nullptr, X},
    {7, "99254", "Board outline definition incomplete", None, nullptr, nullptr, X},
    {8, "99394", "Cant Read Menu Profile", None, nullptr, nullptr, C},
    {9, "99327", "Can't create Package: ", After, nullptr, nullptr, X},
    {10, "99308", "Can't create Item: ", After, nullptr, nullptr, X},
    {11, "99296", "Can't create Board Outline: ", After, nullptr, nullptr, X},
    {12, "99286", "Can't assign Package: ", After, nullptr, nullptr, X},
    {13, "99285", "Can't assign Part: ", After, nullptr, nullptr, X},
    {14, "99891", "Missing group(s) in Part: ", After, nullptr, nullptr, X},
    {15, "99300", "Can't create Component: ", After, nullptr, nullptr, X},
    {16, "99889", "Missing gates(s) in Component: ", After, nullptr, nullptr, X},
    {17, "99303", "Can't create gate within Component: ", After, nullptr, nullptr, X},
    {18, "99366", "Can't read group in Part: ", After, nullptr, nullptr, X},
    {19, "99371", "Can't read pin in Part: ", After, nullptr, nullptr, X},
    {20, "99346", "Can't find entry in Package: ", After, nullptr, nullptr, X},
    {21, "99398", "Cant't read entry in Package: ", After, nullptr, nullptr, X},
    {22, "99395", "Cant't assign number to Prefix: ", After, nullptr, nullptr, X},
    {23, "99472", "Component: ", After, "99962", " not found", X},
    {24, "99930", "Net/Bus: ", After, "99962", " not found", X},
    {25, "99368", "Can't read Net/Bus: ", After, nullptr, nullptr, X},
    {26, "99369", "Can't read Net/Node: ", After, nullptr, nullptr, X},
    {27, "99931", "Net: ", After, "99196", " already exists", X},
    {28, "99348", "Can't find number for Net Name prefix: ", After, nullptr, nullptr, X},
    {29, "991156", "Schematic entry for this Pin is unassigned in Part:", After, nullptr, nullptr, X},
    {30, "99929", "Net Text Edit - syntax error", None, nullptr, nullptr, X},
    {31, "99928", "Net Text Edit - Node included in Net: ", After, nullptr, nullptr, X},
    {32, "99927", "Net Text Edit - Component not found: ", After, nullptr, nullptr, X},
    {33, "99937", "Next Text Edit - Pin Not Found: ", After, nullptr, nullptr, N},
    {34, "99313", "Can't create node: ", After, nullptr, nullptr, X},
    {35, "99396", "Cant't create Net: ", After, nullptr, nullptr, X},
    {36, "991239", "Some nodes in Net: ", After, "99213", " are schematic only - can't split", X},
    {40, "99315", "Can't create Pad Stack for Vias", None, nullptr, nullptr, X},
    {41, "99333", "Can't create Via Pad Stack Item", None, nullptr, nullptr, X},
    {50, "99329", "Can't create Trace", None, nullptr, nullptr, X},
    {51, "99331", "Can't Create Trace Segment", None, nullptr, nullptr, X},
    {52, "99332", "Can't Create Via", None, nullptr, nullptr, X},
    {53, "99787", " is Not Trace Layer!", Before, nullptr, nullptr, X},
    {54, "99288", "Can't connect ", After, nullptr, nullptr, X},
    {55, "99287", "Can't change side of ", After, nullptr, nullptr, X},
    {56, "99294", "Can't create B-point", After, nullptr, nullptr, X},
    {57, "99358", "Can't merge Pwr/Gnd with bus member", None, nullptr, nullptr, X},
    {58, "99359", "Can't merge two bus members", None, nullptr, nullptr, X},
    {59, "99272", "Bus: ", After, "99962", "not found", X},
    {70, "99262", "Buried Vias not found", None, nullptr, nullptr, X},
    {75, "991271", "Swap error: ", After, nullptr, nullptr, X},
    {78, "99383", "Can't split Bus Member", None, nullptr, nullptr, X},
    {80, "99381", "Can't save Temporary Backup: ", After, nullptr, nullptr, X},
    {81, "99397", "Cant't load Temporary Backup: ", After, nullptr, nullptr, X},
    {86, "99596", "Edit Comp. Relocate Error", After, nullptr, nullptr, X},
    {87, "99595", "Edit Comp. List Create Error", After, nullptr, nullptr, X},
    {90, "99306", "Can't create input for Clearance Check", None, nullptr, nullptr, X},
    {95, "99939", "No components with name prefix: ", After, nullptr, nullptr, X},
    {100, "991254", "Start Main Oxlen 2000 Application", None, nullptr, nullptr, C},
    {101, "991048", "Pins not in the same gate", After, nullptr, nullptr, X},
    {102, "991272", "Swaplevels for selected pins does not match: ", After, nullptr, nullptr, X},
    {103, "991041", "Pin(s) cannot be swaped logically swaplevel = -1", None, nullptr, nullptr, X},
    {104, "991040", "Pin(s) are not nodes", None, nullptr, nullptr, X},
    {105, "99386", "Can't swap - schematic components not on the same page", None, nullptr, nullptr, X},
    {113, "99984", "Out of Range", After, nullptr, nullptr, X},
    {3003, "3962", "Library already selected", None, nullptr, nullptr, X},
    {4000, "3924", "Can't buildt thermo database", None, nullptr, nullptr, C},
    {4001, "39123", "Fan speed should be a non-zero value", None, nullptr, nullptr, X},
    {4002, "39124", "Thermal resistance of Heatsink should be a non-zero value", None, nullptr, nullptr, X},
    {4003, "39125", "Thermal resistance of Interface material should be a non-zero value", None, nullptr, nullptr, X},
    {10001, "3949", "Insufficient memory (GlobalAlloc)", None, nullptr, nullptr, N},
    {10002, "3950", "Insufficient memory (GlobalLock)", None, nullptr, nullptr, N},
    {10003, "39103", "Too big board", None, nullptr, nullptr, N},
    {10004, "3926", "Cannot find Oxlen 2000's kernel", None, nullptr, nullptr, N},
    {10005, "3918", "Board is not loaded", None, nullptr, nullptr, N},
    {10006, "39108", "Too complex board shape (More than 100 bending points)", None, nullptr, nullptr, N},
    {10007, "3951", "Insufficient memory (GlobalReAlloc - Windows function)", None, nullptr, nullptr, N},
    {10008, "3957", "L_ReadComponent (Oxlen 2000's kernel)", None, nullptr, nullptr, N},
    {10009, "3940", "D_ReadDevice (Oxlen 2000's kernel)", None, nullptr, nullptr, N},
    {10010, "3958", "L_ReadSymbol (Oxlen 2000's kernel)", None, nullptr, nullptr, N},
    {10011, "39104", "Too big index of component", None, nullptr, nullptr, N},
    {10012, "39109", "Too many components", None, nullptr, nullptr, N},
    {10013, "39107", "Too big string of part name", None, nullptr, nullptr, N},
    {10015, "39105", "Too big index of Package", None, nullptr, nullptr, N},
    {10016, "39112", "Too many packages", None, nullptr, nullptr, N},
    {10017, "39111", "Too many Package's primitives\"", None, nullptr, nullptr, N},
    {10018, "39106", "Too big string in Package's primitive", None, nullptr, nullptr, N},
    {10019, "39113", "Too many text strings in Package's primitives", None, nullptr, nullptr, N},
    {10020, "3947", "I_ReadItem (Oxlen 2000's kernel)", None, nullptr, nullptr, N},
};
// clang-format on

// A number as the runtime's text conversion writes it: a leading blank unless negative.
QString numberText(int32_t v) {
    // So 7 becomes " 7" and -7 stays "-7". The blank separates a positive number from the text put
    // before it.
    return v >= 0 ? QStringLiteral(" ") + QString::number(v) : QString::number(v);
}

}  // namespace

// Always returns a message: a match leaves from inside the loop, and both 10000 and a code without
// a row reach the last line.
ThermalMessage ThermalErrorMessage(shared::ModuleContext& ctx, int32_t code, const QString& text) {
    shr::SettingsService& svc = ctx.settings();
    // Engine code 0 (10000) has no text of its own: it is an unknown error, not an empty box.
    if (code != 10000) {
        // Engine code 14, for example, arrives as 10014, finds no row between 10013 and 10015, and
        // ends as an unknown error.
        for (const Row& r : kRows) {
            if (r.code != code) continue;
            const QString first = svc.Message(QString::fromLatin1(r.text1), QString::fromLatin1(r.key1));
            // Without a second key this is an empty string, which the joins below can add without
            // effect.
            const QString second =
                r.key2 ? svc.Message(QString::fromLatin1(r.text2), QString::fromLatin1(r.key2)) : QString();
            QString message;
            switch (r.place) {
                case None:
                    message = first;
                    break;
                // For code 4 and the text R5 this joins the component text, R5 and "already
                // exists". If the second text comes back without its leading blank, the name and
                // the word after it would run together, so the check after the switch builds the
                // message again with a blank between them.
                case After:
                    message = first + text + second;
                    break;
                case Before:
                    // Code 53 is the one row of this kind, with the layer's name leading the
                    // sentence. The rebuilding after the switch uses the order of After whatever
                    // the place, so a Before or None row must not be given a second text that
                    // begins with a blank.
                    message = text + first + second;
                    break;
            }
            // Message trims its result; the second texts of these rows begin with a blank.
            if (r.key2 && QString::fromLatin1(r.text2).startsWith(u' ') && !second.startsWith(u' '))
                message = first + text + QStringLiteral(" ") + second;
            return {message, r.icon};
        }
    }
    // The number shown is the code as passed in, so an engine error appears with its 10000
    // included: engine code 0 shows as 10000. The caller's text is not part of this message.
    return {svc.Message(QStringLiteral("Unknown Error: "), QStringLiteral("39116")) + numberText(code), 16};
}

// The module title and the current function are read from the state at the time of the call, so
// the title names the function that was active when the error came up. With no function name set,
// it ends in an empty pair of brackets.
QString ThermalErrorTitle(shared::ModuleContext& ctx, const ThermalModuleState& st) {
    const QString head =
        ctx.settings().Message(QStringLiteral("Oxlen 2000 - "), QStringLiteral("99607")) + st.ModuleTitle;
    return head + QStringLiteral(" (") + st.CurrentFunctionName + QStringLiteral(")");
}

// Only reads the state. A caller reporting an engine error has to store EngineErrorCode and
// EngineErrorFunc itself before the call, and has to add the 10000.
void ShowThermalError(shared::ModuleContext& ctx, const ThermalModuleState& st, int32_t code,
                      const QString& text) {
    const ThermalMessage m = ThermalErrorMessage(ctx, code, text);
    // The icon values don't overlap with 4096, so the bitwise or acts as a sum: 48 gives 4144, 16
    // gives 4112 and 0 leaves 4096. A new icon value must keep clear of that bit.
    ctx.ui().msgBox(shared::CopyName(m.text), m.icon | 4096, ThermalErrorTitle(ctx, st));
}

}  // namespace oxl::thermal
