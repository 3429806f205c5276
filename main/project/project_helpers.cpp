/*
 * Bridges the kernel's 8-bit names, integer results and drawing calls to the Qt side of the
 * program. Names pass through one pair of conversions, KernelText inwards and Ansi outwards, so
 * lookups and display agree on the encoding. Failures the user must see go through
 * ShowProjectMessage or a box of their own, and the caller gets a status as well. The preview
 * functions set colour and draw mode on the drawing context before the calls that depend on them.
 */
#include "main/project/project_helpers.h"

#include <QFile>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/ui/interaction.h"
#include "shared/module_context.h"

namespace oxl::main {

QString KernelText(const char* text) {
    return text ? compat::fromAnsi(QByteArrayView(text)) : QString();
}

// Object 0 means no object, and O_GetName isn't asked about it; the result is then an empty text.
QString ObjectName(int32_t object) {
    return KernelText(object ? O_GetName(object) : nullptr);
}

QByteArray Ansi(const QString& text) {
    return compat::toAnsi(text);
}

// The name is compared in its 8-bit form. Id 0 is the kernel's "not found", so status and id can't
// disagree.
void FindObjectByName(int32_t& status, int32_t map, int32_t& id, const QString& name) {
    id = OM_FindName(map, Ansi(name).constData());
    status = id == 0 ? 1 : 0;
}

// The empty first element makes the indices 1-based: "P_3_12" gives "", "P", "3", "12". Doubled
// underscores yield an empty part, which keeps the later positions in place.
QStringList UnpackUnderscore(const QString& text) {
    QStringList parts = text.split(u'_');
    parts.prepend(QString());
    return parts;
}

QString ProjectMessageTitle(shared::ModuleContext& ctx, const QString& productName,
                            const QString& msgBoxTitle) {
    (void)ctx;
    // The product is named once: "Oxlen 2000 - Open Project"; a title that already begins with it
    // ("Oxlen 2000 Import") stands alone.
    const QString product =
        productName.trimmed().isEmpty() ? QStringLiteral("Oxlen 2000") : productName.trimmed();
    const QString what = msgBoxTitle.trimmed();
    if (what.isEmpty()) return product;
    if (what.startsWith(product, Qt::CaseInsensitive)) return what;
    return product + QStringLiteral(" - ") + what;
}

int32_t CheckDrivePath(shared::ModuleContext& ctx, const QString& path) {
    // The stored form is converted for the test, while the message shows the path as it was given.
    if (compat::paths::isUsableFolder(compat::paths::fromStored(path))) return 0;
    ctx.ui().msgBox(shared::Msg(ctx, "Path: ", "991019") + path + shared::Msg(ctx, " not available", "99961"),
                    ui::mb::Exclamation | ui::mb::SystemModal, QStringLiteral("Path not found"));
    return 1;
}

bool LoadVectorFont(shared::ModuleContext& ctx, const QString& folder, const QString& productName,
                    const QString& msgBoxTitle) {
    // The name is matched without regard to case, since the file may be spelt differently on a
    // case-sensitive disk. Without a match the plain name is still passed on, so a missing file
    // ends in the same message as a refused one.
    QString path = compat::paths::findNoCase(folder.trimmed(), QStringLiteral("OXL32VFONT.OXF"));
    if (path.isEmpty()) path = compat::paths::join(folder.trimmed(), QStringLiteral("OXL32VFONT.OXF"));
    if (G_VectorFontLoad(QFile::encodeName(path.trimmed()).constData()) != 0) return true;
    ShowProjectMessage(ctx, 22, QString(), productName, msgBoxTitle);
    return false;
}

void ShowProjectMessage(shared::ModuleContext& ctx, int code, const QString& text, const QString& productName,
                        const QString& msgBoxTitle) {
    QString message;
    int style = ui::mb::Exclamation | ui::mb::SystemModal;
    switch (code) {
        case 1:
            message = shared::Msg(ctx, "Can't load project: ", "99352") + text;
            break;
        case 2:
            message = shared::Msg(ctx, "Can't save project", "99374") + text;
            break;
        case 4:
            message = shared::Msg(ctx, "Can't find project file: ", "1099") + text;
            break;
        case 21:
            message = shared::Msg(ctx, "Range Error: ", "991089") + text;
            break;
        case 22:
            message = shared::Msg(ctx, "Can't load local vector font, default assumed.", "10294") + text;
            break;
        case 101:
            // The text stands between two translated pieces here, unlike the other codes, where it
            // follows the message.
            message = shared::Msg(ctx, "Part/Symbol: ", "99561") + text +
                      shared::Msg(ctx, " already exists", "99196");
            break;
        default:
            style = ui::mb::SystemModal;
            break;
    }
    ctx.ui().msgBox(message, style, ProjectMessageTitle(ctx, productName, msgBoxTitle));
}

namespace {
// Turns a kernel rectangle into a frame. With r at 0 or below the rectangle is ignored and the
// frame stays zero throughout, so callers should test Found before dividing by Width or Height. X1
// = 100 and X2 = 350 give Width 250.
DesignFrame frameOf(int32_t r, const KRect& k) {
    DesignFrame f;
    if (r > 0) {
        f.Found = -1;
        f.X1 = k.x1;
        f.Y1 = k.y1;
        f.X2 = k.x2;
        f.Y2 = k.y2;
    }
    f.Width = f.X2 - f.X1;
    f.Height = f.Y2 - f.Y1;
    return f;
}
}  // namespace

DesignFrame FrameTraceLines() {
    KRect k{};
    const int32_t r = T_FrameTraceLines(-1, 63, k);
    return frameOf(r, k);
}

DesignFrame FrameBranchLines(int32_t pageOutlineBranch) {
    KRect k{};
    const int32_t r = B_FrameBranchLines(pageOutlineBranch, 63, k);
    return frameOf(r, k);
}

// The page outline is drawn first in its own colour and mode. The draw mode stays with the
// context, so it is set back to 0 before the components, branches and junctions.
void DrawSchematicPreview(int32_t dc, int32_t pageOutlineBranch) {
    G_SetStyle(dc, 0);
    G_SetColor(dc, 61);
    G_SetDrawMode(dc, 8);
    B_DrawAllRecords(dc, pageOutlineBranch, 1);
    G_SetDrawMode(dc, 0);
    C_DrawAllComponents(dc, 1);
    B_DrawAllBranchMask(dc, 1, 1, 1);
    J_DrawAllJunctions(dc, 1);
}

// Trace -1 is the board outline, as in FrameTraceLines. It is drawn in mode 44, the rest in mode
// 36.
void DrawLayoutPreview(int32_t dc) {
    G_SetDrawMode(dc, 44);
    G_SetColor(dc, 93);
    T_DrawAllRecords(dc, -1, 1);
    G_SetDrawMode(dc, 36);
    L_DrawAllComponents(dc, 1);
    T_DrawAllTraceMask(dc, 1, 1);
    V_DrawAllVias(dc, 1);
    T_DrawLayoutAllTexts(dc, 1);
}

}  // namespace oxl::main
