// The display options dialog.
#include "browser/dialogs/frmOptions.h"

#include <QFileInfo>

#include "browser/data/errors.h"
#include "browser/data/profiles.h"
#include "browser/dialogs/dialog_common.h"
#include "platform/compat/file_errors.h"
#include "platform/compat/safefile.h"
#include "platform/compat/strings.h"
#include "platform/forms/controls.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "platform/shr/settings.h"
#include "shared/services/help.h"
#include "shared/services/placement.h"

namespace oxl::browser {

namespace {

// A tab's English caption and message number, used when the tab is made and again in Form_Load for
// the message lookup.
struct Page {
    const char* caption;
    const char* number;
};
// The first four follow the kind order of lstOptions and DisplayOptions; the fifth page has no
// list.
constexpr Page kPages[5] = {{"Part", "99547"},
                            {"Symbol", "991150"},
                            {"Package", "99816"},
                            {"Padstack", "991448"},
                            {"General", "4838"}};

bool sameCaption(const QString& a, const QString& b) {
    return compat::Trim(a).compare(compat::Trim(b), Qt::CaseInsensitive) == 0;
}

// Gives the first line with the caption, ignoring case and outer blanks, or -1.
int findLine(const forms::ListBox& list, const QString& caption) {
    for (int j = 0; j < list.count(); ++j)
        if (sameCaption(LineText(list, j), caption)) return j;
    return -1;
}

}  // namespace

// An existing regular file answers by its own write permission, a missing one by its folder. `why`
// is filled only when the result is false. The file can still change before the save, so this is a
// check made beforehand and not a hold on the file.
bool SettingsFileWritable(const QString& path, QString& why) {
    // Looked at, never opened: opening a FIFO would wait and a device may act. The settings are written
    // only to a regular file, never through a link.
    if (const QString kind = compat::NonRegularKind(path); !kind.isEmpty()) {
        why = QStringLiteral("%1 (%2)").arg(compat::file_errors::kAccessError, kind);
        return false;
    }
    const QFileInfo info(path);
    if (info.exists()) {
        if (info.isWritable()) return true;
        why = compat::file_errors::kPermissionDenied;
        return false;
    }
    // Reached only when the file does not exist; a path whose folder is there but is no directory,
    // or is read-only, ends in the refusal below.
    const QFileInfo folder(info.absolutePath());
    if (folder.isDir() && folder.isWritable()) return true;
    // The default settings folder is made on the first write.
    if (!folder.exists()) return true;
    why = QStringLiteral("Permission denied");
    return false;
}

frmOptions::frmOptions(BrowserState& state, int32_t mode)
    : DialogForm(state.ctx, QStringLiteral("frmOptions")), Mode(mode), s_(state) {}

void frmOptions::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(4470), forms::twipsToPixels(5760));
    setBorderStyle(3);
    setCaption(QStringLiteral("Options"));
    setTag(QStringLiteral("11194"));
    tabOptions = makeControl<forms::TabbedDialog>(*this, nullptr, "tabOptions", {60, 0, 4365, 5265});
    tabOptions->setTabs(5);
    // Pages and controls get numbered object names ("lstOptions0", "lstOptions1"), since the four
    // lists are otherwise made under one name.
    for (int k = 0; k < 5; ++k) {
        QWidget* page = tabOptions->container(k);
        page->setObjectName(QStringLiteral("picOptions%1").arg(k));
        picOptions[k] = page;
        tabOptions->setTabCaption(k, QString::fromLatin1(kPages[k].caption),
                                  QString::fromLatin1(kPages[k].number));
        lblDisp[k] = makeControl<QLabel>(*this, page, "lblDisp", {90, 60, 4000, 255});
        lblDisp[k]->setObjectName(QStringLiteral("lblDisp%1").arg(k));
        // The General page gets a label but no list, which is why loops over lstOptions stop at 4.
        if (k < 4) {
            lstOptions[k] = makeControl<forms::ListBox>(*this, page, "lstOptions", {90, 360, 4035, 4335});
            lstOptions[k]->setObjectName(QStringLiteral("lstOptions%1").arg(k));
            // Needed for the customContextMenuRequested signal that connectHandlers listens to.
            lstOptions[k]->setContextMenuPolicy(Qt::CustomContextMenu);
        }
    }
    cmdOK = makeControl<QPushButton>(*this, nullptr, "cmdOK", {1710, 5340, 1275, 350},
                                     QStringLiteral("Accept"), "99177");
    cmdCancel = makeControl<QPushButton>(*this, nullptr, "cmdCancel", {3090, 5340, 1275, 350},
                                         QStringLiteral("Cancel"), "99388");
    for (QPushButton* b : {cmdOK.data(), cmdCancel.data()}) b->setAutoDefault(false);
    setCancelButton(cmdCancel);
    atvOptions = new forms::CommandBar(*this, QStringLiteral("atvOptions"));
    // Form_KeyDown has to see Ctrl+A and Ctrl+U while a list holds the focus.
    KeyPreview = true;
}

void frmOptions::connectHandlers() {
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(atvOptions, &forms::CommandBar::ToolClick, this,
            [this](forms::Tool* tool) { atvOptions_ToolClick(tool->name()); });
    // The signal carries no mouse button, so 2, the right one, is passed on for PopupCheckListMenu
    // to accept.
    for (int k = 0; k < 4; ++k)
        connect(lstOptions[k], &QWidget::customContextMenuRequested, this,
                [this, k](const QPoint&) { lstOptions_MouseUp(k, 2); });
}

void frmOptions::Form_Load() {
    shared::LocaliseFormFonts(s_.ctx, *this);
    // A form made without a mode shows the error and stays unfilled; cmdOK_Click refuses it in the
    // same way.
    if (Mode < 1) {
        ShowBrowserError(s_, 300, QString());
        return;
    }
    tabOptions->setTabEnabled(4, Mode == 2);
    for (QLabel* l : lblDisp) l->setText(QStringLiteral("Select Display Settings"));
    if (Mode == 1) {
        // Filling works from a copy, so the browser's own lists stay untouched until Accept.
        for (int k = 0; k < 4; ++k) WorkingOptions[k] = s_.DisplayOptions[k];
        for (int k = 0; k < 4; ++k) {
            forms::ListBox& list = *lstOptions[k];
            const std::vector<DisplayOption>& opts = WorkingOptions[k];
            // Entry 0 is a filler and gets no line: three options come from a vector of four
            // elements.
            for (size_t i = 1; i < opts.size(); ++i) AddCheckLine(list, opts[i].Caption, false);
            // Order and check the lines by the entries; a caption named twice keeps its first line.
            int p = 0;
            for (size_t i = 1; i < opts.size(); ++i) {
                const int j = findLine(list, opts[i].Caption);
                if (j < 0) continue;
                // Swaps the caption found at line j with the one at line p. Ticks are not swapped:
                // each line gets its own when p reaches it, from the entry placed there.
                const QString kept = LineText(list, p);
                SetLineText(list, p, opts[i].Caption);
                SetLineChecked(list, p, opts[i].Show != 0);
                SetLineText(list, j, kept);
                ++p;
            }
            // No line starts out selected.
            list.setCurrentRow(-1);
        }
    }
    AddCheckListMenu(*atvOptions);
    for (int k = 0; k < 5; ++k)
        tabOptions->setTabCaption(
            k, s_.ctx.message(QString::fromLatin1(kPages[k].caption), QString::fromLatin1(kPages[k].number)),
            QString::fromLatin1(kPages[k].number));
}

void frmOptions::Form_Activate() {
    shared::SetTopmost(s_.ctx, *this, true);
}

void frmOptions::atvOptions_ToolClick(const QString& toolName) {
    // The tool works on the visible page, whichever list opened the menu; on General it does
    // nothing.
    const int k = tabOptions->Tab();
    if (k >= 0 && k <= 3) RunCheckListTool(*lstOptions[k], toolName);
}

void frmOptions::lstOptions_MouseUp(int, int Button) {
    PopupCheckListMenu(*atvOptions, Button);
}

void frmOptions::Form_KeyDown(int& KeyCode, int& Shift) {
    const QString tool = CheckListShortcut(KeyCode, Shift);
    if (!tool.isEmpty()) atvOptions_ToolClick(tool);
}

void frmOptions::Form_KeyUp(int& KeyCode, int& Shift) {
    if (os::isCtrlF1(KeyCode, Shift)) shared::ShowHelpTopic(s_.ctx);
}

// Walks the browser's entries and the list lines in step, as Form_Load laid them out: p moves on
// only for an entry that has a line. It compares with the current DisplayOptions, so it must run
// before Accept replaces them.
bool frmOptions::HasOptionsChanged() const {
    for (int k = 0; k < 4; ++k) {
        const forms::ListBox& list = *lstOptions[k];
        const std::vector<DisplayOption>& opts = s_.DisplayOptions[k];
        int p = 0;
        for (size_t i = 1; i < opts.size(); ++i) {
            if (findLine(list, opts[i].Caption) < 0) continue;
            // A shown field is stored as -1 and a hidden one as 0, so an entry with Show 0 whose
            // line is now ticked compares -1 with 0 and counts as changed.
            const int shown = LineChecked(list, p) ? -1 : 0;
            if (shown != opts[i].Show) return true;
            ++p;
        }
    }
    return false;
}

void frmOptions::cmdOK_Click() {
    if (Mode < 1) {
        ShowBrowserError(s_, 300, QString());
        return;
    }
    // Nothing changes unless the set can be written: a failed write leaves the set and the columns as
    // they were, and the dialog open.
    const QString path = s_.ctx.settings().GetFileName();
    QString why;
    if (!SettingsFileWritable(path, why)) {
        // Recorded before the message is raised, so the browser state names the file that failed.
        s_.CurrentFile = path;
        ShowFileError(s_, path, why);
        return;
    }
    // Tested here because the loop below overwrites the set it is compared with.
    const bool changed = Mode == 1 && HasOptionsChanged();
    if (Mode == 1) {
        for (int k = 0; k < 4; ++k) {
            const forms::ListBox& list = *lstOptions[k];
            // Starts with the filler entry 0, so three lines give four elements and the options
            // again count from 1.
            std::vector<DisplayOption> fresh(1);
            for (int i = 0; i < list.count(); ++i)
                fresh.push_back(DisplayOption{LineChecked(list, i) ? -1 : 0, LineText(list, i)});
            s_.DisplayOptions[k] = std::move(fresh);
        }
        // The opener's flag is optional; when given, it receives false as well as true.
        if (OptionsChanged) *OptionsChanged = changed;
    }
    // Saved after the set is replaced, so the file gets the new choices; the form is unloaded last
    // and not used afterwards.
    SaveBrowserOptions(s_);
    s_.ctx.forms().unload(*this);
}

void frmOptions::cmdCancel_Click() {
    // The browser's lists were never written to by the pages, so there is nothing to put back and
    // the opener's flag keeps its value.
    s_.ctx.forms().unload(*this);
}

}  // namespace oxl::browser
