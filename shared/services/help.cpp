/*
 * Turns a position in the menus and tools into a help topic number and shows that topic in the
 * help window. ShowContextHelp checks the four numbers, stores the topic in ctx.helpContext, then
 * shows it at once or once the owner window is on the screen. Each display is followed by a macro
 * that places the help window.
 */
#include "shared/services/help.h"

#include <QFile>
#include <QPointer>
#include <QWidget>
#include <limits>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/com/module.h"
#include "platform/forms/mapped.h"
#include "platform/os/platform.h"
#include "platform/ui/interaction.h"

namespace oxl::shared {

// Gathers the complaints into one message box. Only upper limits are tested; they match the block
// sizes in HelpContextNumber, so raising one alone would make topic numbers overlap.
bool CheckHelpNumbers(ModuleContext& ctx, int menu, int subMenu, int tool, int subTool) {
    QString text;
    if (menu > 11) text = QStringLiteral("Menu No: exceeds 11");
    if (subMenu > 100) text += QStringLiteral(" SubMenu No. exceeds 100");
    if (tool > 11) text += QStringLiteral(" Tool No: exceeds 11");
    if (subTool > 11) text += QStringLiteral(" SubTool No: exceeds 11");
    if (text.isEmpty()) return true;
    ctx.ui().msgBox(text, ui::mb::OKOnly, ctx.libraryName());
    return false;
}

// Numbers the tree depth first, each node before its children: a tool takes 1 + 11 = 12 numbers, a
// submenu 1 + 11 * 12 = 133, a menu 1 + 100 * 133 = 13301. So 2, 3, 4, 5 gives 13301 + 266 + 36 +
// 5 + 3 = 13611. A zero above a used level gives 0.
int32_t HelpContextNumber(int menu, int subMenu, int tool, int subTool) {
    const int64_t m = menu, s = subMenu, t = tool, u = subTool;
    int64_t n = 0;
    if (u != 0) {
        if (m == 0 || s == 0 || t == 0) return 0;
        n = (m - 1) * 13301 + (s - 1) * 133 + (t - 1) * 12 + u + 3;
    } else if (t != 0) {
        if (m == 0 || s == 0) return 0;
        n = (m - 1) * 13301 + (s - 1) * 133 + (t - 1) * 12 + 3;
    } else if (s != 0) {
        if (m == 0) return 0;
        n = (m - 1) * 13301 + (s - 1) * 133 + 2;
    } else if (m != 0) {
        n = (m - 1) * 13301 + 1;
    }
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int32_t>(n);
}

int32_t AutoHelpFlag() {
    int32_t flag = 0;
    // Without the table the flag stays 0, and ShowContextHelp then shows nothing unless forced.
    if (uint8_t* table = E_SysTable(12)) E_MemCopy(&flag, table + 2044, 4);
    return flag;
}

QWidget* HelpOwner(ModuleContext& ctx) {
    return ctx.mainWindow ? &ctx.mainWindow->window() : nullptr;
}

void ShowContextHelp(ModuleContext& ctx, int menu, int subMenu, int tool, int subTool, bool force) {
    const int32_t flag = force ? 1 : AutoHelpFlag();
    if (!CheckHelpNumbers(ctx, menu, subMenu, tool, subTool)) return;
    // Stored before the flag is tested, so a later ShowHelpTopic finds this topic even when
    // nothing is shown now.
    ctx.helpContext = HelpContextNumber(menu, subMenu, tool, subTool);
    if (flag == 0) return;
    QWidget* owner = HelpOwner(ctx);
    if (!owner || owner->isMinimized() || forms::isMapped(*owner)) {
        ShowHelpTopic(ctx);
        return;
    }
    // A window starting up is taken in by the window manager only after it showed: the help shown before
    // then would be stacked under it. It waits until its owner is on the screen (the owner's window is made
    // now, so that one still to be shown is waited for too).
    QWidget& window = *owner->window();
    window.winId();
    // Topic and file are copied because the context may change before the callback runs; ctx
    // itself is held by reference and must outlive the wait.
    const int32_t topic = ctx.helpContext;
    const QString file = ctx.helpFile;
    forms::whenMapped(window, window, [&ctx, owner = QPointer<QWidget>(owner), topic, file] {
        if (!owner) return;
        H_DispTopic(owner, QFile::encodeName(file).constData(), topic);
        PositionHelpWindow(ctx, owner, file);
    });
}

void ShowHelpTopic(ModuleContext& ctx) {
    QWidget* owner = HelpOwner(ctx);
    H_DispTopic(owner, QFile::encodeName(ctx.helpFile).constData(), ctx.helpContext);
    PositionHelpWindow(ctx, owner, ctx.helpFile);
}

void PositionHelpWindow(ModuleContext& ctx, QWidget* owner, const QString& helpFile) {
    const QString macro = QStringLiteral("PositionWindow(600, 150, 400, 800, 1, \"main\")").trimmed();
    ctx.platform().help().runMacro(owner, helpFile, macro);
}

void PositionMainHelpWindow(ModuleContext& ctx, QWidget* owner, const QString& helpFile) {
    ctx.platform().help().runMacro(owner, helpFile,
                                   QStringLiteral("PositionWindow(0, 85, 1025, 935, 1, \"main\")"));
}

void CloseHelp(ModuleContext& ctx, QWidget* owner, const QString& helpFile) {
    ctx.platform().help().quit(owner, helpFile);
}

}  // namespace oxl::shared
