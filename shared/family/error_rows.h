#pragma once
// The family's kernel error boxes: each module keeps one table of rows (code, message numbers and English
// texts, how the caller's extra text joins them, icon); the text of a row is made here.
#include <QString>

#include "oxlfamily_export.h"

namespace oxl::shared {

class ModuleContext;
struct FamilyModule;

// How the shown text is made from the localised text(s) and the extra text.
enum class ErrorForm { Joined, Alone, NewLine, ExtraFirst, Framed, FramedBlank };

struct KernelErrorRow {
    int code;
    const char* number;
    const char* english;
    const char* number2;
    const char* english2;
    ErrorForm form;
    int icon;  // 48 exclamation, 16 stop, 0 none
};

// The text of a row with the caller's extra text.
OXLFAMILY_EXPORT QString ErrorRowText(ModuleContext& ctx, const KernelErrorRow& row, const QString& text);
// The title of the module's error boxes: the brackets name the function set chosen last and stay, empty,
// before any choice.
OXLFAMILY_EXPORT QString ErrorBoxCaption(const FamilyModule& m);

}  // namespace oxl::shared
