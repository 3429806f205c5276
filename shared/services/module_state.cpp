/*
 * Shares what each application is doing through named kernel strings, and passes requests to other
 * applications through the main window. PublishModuleState packs the window, marker and dialog
 * values into one text; ReadAppState unpacks another module's text, and CheckAppsBusy and
 * ActivateOrStartApp decide by it. InitAppMessaging has to run before CheckAppsBusy, because it
 * fills the application list walked there, and it also connects the context's publishing hook. A
 * separate string marks the waveform viewer as busy and is best held through DiagramBusyGuard.
 */
#include "shared/services/module_state.h"

#include <QFile>
#include <QStringList>
#include <QWidget>

#include "oxlkrn/kernel.h"
#include "platform/com/module.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/os/platform.h"
#include "platform/ui/interaction.h"

namespace oxl::shared {

namespace {

constexpr char DiagramBusyName[] = "O2KDIAGR_BUSY";

int wholeNumber(const QString& field) {
    return compat::Nearest(compat::StrToNumber(field));
}

// Blanks are trimmed before the prefix is joined on and the whole is put in capitals: " o2ktherm "
// gives "MW_O2KTHERM".
QString loadedFlagName(const QString& name) {
    return (QStringLiteral("mw_") + name.trimmed()).toUpper();
}

// The main program has no loaded flag (the host flags only the modules it creates), yet it runs as long
// as anything in the process asks; its slot is never taken for the stale state of a module that has gone.
bool isMainProgram(const QString& name) {
    return name.trimmed() == MainProgramKey();
}

int windowStateNumber(const QWidget& w) {
    // Minimised is tested first because a window minimised from the maximised state can carry both
    // states in Qt; it is then reported as 1.
    if (w.isMinimized()) return 1;
    if (w.isMaximized()) return 2;
    return 0;
}

void showStop(ModuleContext& ctx, const char* english, const char* number, const QString& what) {
    ctx.ui().msgBox(Msg(ctx, english, number) + what,
                    ui::mb::OKOnly | ui::mb::Exclamation | ui::mb::SystemModal, QStringLiteral("Oxlen 2000"));
}

}  // namespace

// One pass over the original letters, so the "%" of an inserted code is not encoded again: "50%,
// A" becomes "50%25%2C A".
QString EncodeStateCaption(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (QChar c : caption) {
        if (c == QLatin1Char('%'))
            out += QStringLiteral("%25");
        else if (c == QLatin1Char(','))
            out += QStringLiteral("%2C");
        else
            out += c;
    }
    return out;
}

QString DecodeStateCaption(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Needs two letters after the "%"; a "%" near the end or before another code is copied as
        // it stands. A decoded code is stepped over whole, so "%252C" gives "%2C" and not ",".
        if (text[i] == QLatin1Char('%') && i + 2 < text.size()) {
            const QString code = text.mid(i + 1, 2).toUpper();
            if (code == QLatin1String("2C")) {
                out += QLatin1Char(',');
                i += 2;
                continue;
            }
            if (code == QLatin1String("25")) {
                out += QLatin1Char('%');
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Caption "A,B", maximised, marker 0, busy -1 and one dialog give "A%2CB, 2, 0,-1, 1". The order
// must match the field numbers in ParseModuleStateText.
QString ModuleStateText(const AppState& s) {
    return EncodeStateCaption(s.caption) + QLatin1Char(',') + compat::Str(double(s.windowState)) +
           QLatin1Char(',') + compat::Str(double(s.working)) + QLatin1Char(',') +
           compat::Str(double(s.busy)) + QLatin1Char(',') + compat::Str(double(s.dialogs));
}

bool ParseModuleStateText(const QString& text, AppState& state) {
    state = {};
    if (text.isEmpty()) return false;
    QStringList fields = text.split(QLatin1Char(','));
    // The numbers are the last four fields; what lies before them is the caption.
    QStringList numbers;
    // An unescaped caption with commas makes extra fields: "A,B, 0, 0,-1, 0" splits into six, the
    // last four are kept as numbers and "A" and "B" are joined again to "A,B".
    if (fields.size() > 5) {
        numbers = fields.mid(fields.size() - 4);
        fields = QStringList{fields.mid(0, fields.size() - 4).join(QLatin1Char(','))} + numbers;
    }
    state.caption = DecodeStateCaption(fields.value(0));
    // value() yields an empty string past the end of the list, so a text with too few fields does
    // not index outside it.
    state.windowState = wholeNumber(fields.value(1));
    state.working = wholeNumber(fields.value(2));
    state.busy = wholeNumber(fields.value(3));
    state.dialogs = wholeNumber(fields.value(4));
    return true;
}

QString KernelString(const QString& name, bool* exists) {
    const char* text = E_GetString(compat::toAnsi(name).constData());
    if (exists) *exists = text != nullptr;
    return text ? compat::fromAnsi(QByteArrayView(text)) : QString();
}

void SetKernelString(const QString& name, const QString& value) {
    E_SetString(compat::toAnsi(name).constData(), compat::toAnsi(value).constData());
}

// Pairs with SetKernelPath. Reading such a string with KernelString would run the file system's
// bytes through the 8-bit codec and could garble the folder name.
QString KernelPath(const QString& name) {
    return QFile::decodeName(E_GetString(compat::toAnsi(name).constData()));
}

void SetKernelPath(const QString& name, const QString& path) {
    E_SetString(compat::toAnsi(name).constData(), QFile::encodeName(path).constData());
}

void PublishModuleState(ModuleContext& ctx, int publish, int busy) {
    QString text;
    if (publish != 0) {
        AppState s;
        // Without a main window the caption stays empty but the numbers are still written, so the
        // slot is not empty and SendAppCommand still counts this module as running.
        if (ctx.mainWindow) {
            QWidget& w = ctx.mainWindow->window();
            s.caption = w.windowTitle();
            s.windowState = windowStateNumber(w);
        }
        s.working = ctx.workingMarker;
        s.busy = busy;
        s.dialogs = ctx.dialogCount;
        text = ModuleStateText(s);
    }
    SetKernelString(ctx.moduleKey(), text);
}

AppState ReadAppState(ModuleContext& ctx, const QString& name) {
    AppState state;
    const QString slot = name.trimmed();
    if (!isMainProgram(slot) && !IsModuleLoaded(ctx, slot)) {
        // SendAppCommand judges by the slot's text alone, so emptying the slot keeps it from
        // addressing a module that has gone.
        SetKernelString(slot, QString());
        return state;
    }
    ParseModuleStateText(KernelString(slot), state);
    return state;
}

void ReadAppState(ModuleContext& ctx, const QString& name, QString& caption, int& windowState, int& working,
                  int& busy, int& dialogs) {
    const AppState s = ReadAppState(ctx, name);
    caption = s.caption;
    windowState = s.windowState;
    working = s.working;
    busy = s.busy;
    dialogs = s.dialogs;
}

bool IsModuleLoaded(ModuleContext&, const QString& name) {
    return KernelString(loadedFlagName(name)).trimmed() == QLatin1String("1");
}

void CheckAppsBusy(ModuleContext& ctx, int& flag, QString& caption) {
    // Taken before the loop because flag is also the result and is overwritten below.
    const bool quiet = flag != 0;
    for (const QString& key : ctx.appList) {
        if (key == ctx.moduleKey()) continue;
        if (!isMainProgram(key) && !IsModuleLoaded(ctx, key)) {
            SetKernelString(key, QString());
            continue;
        }
        const AppState s = ReadAppState(ctx, key);
        // The search ends at the first busy application in list order. When none is busy, flag
        // becomes 0 and caption keeps what the caller passed in.
        if (!s.anyBusy()) continue;
        flag = 1;
        caption = s.caption;
        if (!quiet) ShowModuleBusy(ctx.ui(), Msg(ctx, "Finish current operation for: ", "99688"), s.caption);
        return;
    }
    flag = 0;
}

void ShowModuleBusy(ui::Interaction& ui, const QString& finishOperationFor, const QString& caption) {
    ui.msgBox(finishOperationFor + caption, ui::mb::OKOnly | ui::mb::Exclamation | ui::mb::SystemModal,
              QStringLiteral("Oxlen 2000"));
}

void ActivateOrStartApp(ModuleContext& ctx, const QString& name, int16_t windowState) {
    const AppState s = ReadAppState(ctx, name);
    // A minimised window is restored by the activation itself; no keystroke is sent to it.
    if (!s.caption.isEmpty() && ctx.platform().activateWindowByTitle(s.caption)) return;
    bool started = false;
    if (ctx.mainWindow) {
        try {
            ctx.mainWindow->AP_Shell(name, windowState);
            // Means only that AP_Shell returned without throwing, not that the application is up.
            started = true;
        } catch (...) {  // the start request could not be made: said below
            started = false;
        }
    }
    if (!started) showStop(ctx, "Can't start: ", "99385", name);
}

void SendAppCommand(ModuleContext& ctx, const QString& target, const QString& command) {
    if (target == ctx.moduleKey()) return;
    if (KernelString(target).isEmpty()) return;  // not running: no start request
    if (ctx.mainWindow) ctx.mainWindow->AP_SendCmd(target, target + QLatin1Char(',') + command);
}

void SendAppCommandAll(ModuleContext& ctx, const QString& command) {
    if (ctx.mainWindow) ctx.mainWindow->AP_SendCmdAll(QStringLiteral("All,") + command);
}

bool SetDiagramBusy(ModuleContext& ctx, int16_t on) {
    if (on != 0) {
        if (IsDiagramBusy(ctx)) return false;
        SetKernelString(QLatin1String(DiagramBusyName), QStringLiteral("1"));
        return true;
    }
    // The release does not check who holds the flag, so only the caller that took it may release
    // it; DiagramBusyGuard keeps to this through taken_.
    SetKernelString(QLatin1String(DiagramBusyName), QStringLiteral("0"));
    return true;
}

bool IsDiagramBusy(ModuleContext&) {
    return KernelString(QLatin1String(DiagramBusyName)).trimmed() == QLatin1String("1");
}

void InitAppMessaging(ModuleContext& ctx) {
    ctx.appList.clear();
    ctx.ownIndex = 0;
    ctx.windowMessage = ctx.platform().registerWindowMessage(MainProgramKey());
    const QString all = KernelString(QStringLiteral("AllAps"));
    if (!all.isEmpty()) {
        ctx.appList = all.split(QLatin1Char(','));
        // ownIndex counts from 1, and 0 means not listed: as second entry in "AllAps" this module
        // gets 2.
        for (int i = 0; i < ctx.appList.size(); ++i)
            if (ctx.appList[i] == ctx.moduleKey()) ctx.ownIndex = i + 1;
    }
    ctx.onPublishState = [](ModuleContext& c, int publish, int busy) {
        PublishModuleState(c, publish, busy);
    };
}

DiagramBusyGuard::DiagramBusyGuard(ModuleContext& ctx) : ctx_(ctx), taken_(SetDiagramBusy(ctx, -1)) {}

DiagramBusyGuard::~DiagramBusyGuard() {
    release();
}

void DiagramBusyGuard::release() {
    // A guard that did not get the flag must leave it alone, since it belongs to another holder.
    if (!taken_) return;
    // Cleared so that the destructor, after an early release, does not free a flag someone else
    // has taken since.
    taken_ = false;
    SetDiagramBusy(ctx_, 0);
}

}  // namespace oxl::shared
