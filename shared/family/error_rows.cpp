/*
 * Builds the caption and the text of a module's kernel error boxes: a row's one or two message
 * pairs go through ctx.message, and the row's form decides where the caller's own text stands.
 */
#include "shared/family/error_rows.h"

#include "shared/family/family_module.h"

#include "shared/module_context.h"

namespace oxl::shared {

QString ErrorBoxCaption(const FamilyModule& m) {
    return QStringLiteral("Oxlen 2000 - ") + m.ModuleTitle + QStringLiteral(" (") + m.FunctionSetCaption +
           u')';
}

QString ErrorRowText(ModuleContext& ctx, const KernelErrorRow& r, const QString& text) {
    const QString first = ctx.message(QString::fromUtf8(r.english), QString::fromLatin1(r.number));
    // The second message is fetched when either of its two strings is non-empty, so both pointers
    // must point to text and never be null.
    const QString second = *r.english2 || *r.number2
                               ? ctx.message(QString::fromUtf8(r.english2), QString::fromLatin1(r.number2))
                               : QString();
    switch (r.form) {
        case ErrorForm::Joined:
            return first + text;
        case ErrorForm::Alone:
            return first;
        case ErrorForm::NewLine:
            return first + QStringLiteral("\r\n") + text;
        case ErrorForm::ExtraFirst:
            return text + first;
        case ErrorForm::Framed:
            return first + text + second;
        case ErrorForm::FramedBlank:
            return first + text + u' ' + second;
    }
    return first;
}

}  // namespace oxl::shared
