// The result lists' commands: the pop-up menus' tool dispatcher, select all, save list, the deletes from
// the libraries and from the list, sending parts to the editors and the edit requests.

#include "browser/data/errors.h"

#include <QFile>

#include "browser/data/library_file.h"
#include "browser/data/maintenance.h"
#include "browser/window/frmO32_LibBrowser.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/compat/safefile.h"
#include "platform/compat/strings.h"
#include "platform/forms/runtime.h"
#include "platform/os/keys.h"
#include "platform/shr/tokenizer.h"
#include "platform/ui/interaction.h"
#include "shared/services/module_state.h"

namespace oxl::browser {

namespace {

// The tool-name stem of each kind's pop-up band ("ATB_" + stem + "SelectAll").
const char* const kToolStem[4] = {"Part", "Sym", "Pkg", "Pad"};

// Hourglass while a command runs; the pointer and the list's input come back on every path, and the
// keyboard focus with them when the list had it (disabling the list hands the focus on, so the next
// Shift+Delete went elsewhere).
struct BusyList {
    explicit BusyList(QWidget* list, bool disable) : list_(disable ? list : nullptr) {
        if (!list_) return;
        hadFocus_ = list_->hasFocus();
        list_->setEnabled(false);
    }
    ~BusyList() {
        forms::ScreenPointer::set(forms::ScreenPointer::Default);
        if (!list_) return;
        list_->setEnabled(true);
        if (hadFocus_) list_->setFocus(Qt::OtherFocusReason);
    }
    QWidget* list_;
    bool hadFocus_ = false;
};

// The kernel deletes one object from a symbol, package or padstack library file; failed 0 only when it did.
void DeleteFromSymbolLibrary(int32_t& failed, const QString& path, const QString& name) {
    failed = 1;
    const int32_t lib = E_OpenLibrary(QFile::encodeName(path).constData(), "OxlenSLL20", -1);
    if (lib <= 0) return;
    const QByteArray n = compat::toAnsi(name);
    if (E_OpenLibToRead(lib, n.constData()) > 0 && E_DeleteLibObject(lib, n.constData()) != 0) failed = 0;
    E_CloseLibrary(lib);
}

template <class Vec>
void eraseAt(Vec& v, int i) {
    v.erase(v.begin() + i);
}

}  // namespace

void frmO32_LibBrowser::RunBrowserTool(forms::Tool* tool) {
    if (!tool) return;
    // A tool of the symbol sub-menu views the symbol its caption names.
    if (compat::UCase(tool->name()) == u"ATB_PARTVIEWSYMBOLGROUPS") {
        if (!IsModuleBusy(s_, QString::fromLatin1(BrowserKey))) ViewObject(0, compat::Trim(tool->caption()));
        return;
    }
    RunBrowserTool(tool->name());
}

void frmO32_LibBrowser::RunBrowserTool(const QString& toolName) {
    const QString key = compat::UCase(toolName);
    for (int k = 0; k < 4; ++k) {
        const QString stem = QStringLiteral("ATB_") + compat::UCase(QString::fromLatin1(kToolStem[k]));
        forms::ListView* list = resultList(k);
        if (key == stem + QStringLiteral("DELETE")) return DeleteFromLib(list, k);
        if (key == stem + QStringLiteral("DELETEFROMLIST")) return DeleteFromList(list, k);
        if (key == stem + QStringLiteral("SAVELIST")) return SaveList(list, k);
        if (key == stem + QStringLiteral("SELECTALL")) return SelectAll(list, k);
        if (key == stem + QStringLiteral("PROPERTIES")) return;
    }
    forms::ListView* parts = ogrdPartSearchResults;
    if (key == u"ATB_PARTSENDTOSCH" || key == u"ATB_PARTSENDTOLAY") {
        if (parts->ItemCount() < 1) return;
        BuildUploadList(0);
        OLESetDropData();
        if (key == u"ATB_PARTSENDTOSCH")
            shared::SendAppCommand(s_.ctx, QStringLiteral("O2KSCHED"), QStringLiteral("SENDTO"));
        else
            AP_SendCmd(QStringLiteral("O2KLAYED"), QStringLiteral("O2KLAYED,SENDTO"));
        return;
    }
    if (key == u"ATB_EDITPART" || key == u"ATB_EDITPAD") {
        const int kind = key == u"ATB_EDITPART" ? 0 : 3;
        if (resultList(kind)->ItemCount() < 1) return;
        BuildUploadList(kind);
        OLESetDropData();
        emit NotifyClass(QString::fromLatin1(BrowserKey),
                         kind == 0 ? QStringLiteral("PART") : QStringLiteral("PAD"));
        return;
    }
    if (key == u"ATB_PARTVIEWSYMBOL") return ViewFromRow(0, 0, false);
    if (key == u"ATB_PARTVIEWPACKAGE") return ViewFromRow(0, 1, true);
    if (key == u"ATB_SYMVIEWSYMBOL") return ViewFromRow(1, 0, false);
    if (key == u"ATB_PKGVIEWPACKAGE") return ViewFromRow(2, 1, false);
    if (key == u"ATB_PADVIEWPADSTACK") return ViewFromRow(3, 2, false);
    if (key == u"ATB_PARTFINDALIAS") return RunAliasTool(0, false);
    if (key == u"ATB_ALLLIB" || key == u"ATB_NAMEDLIB")
        return RunAliasTool(tabBrowser->Tab(), key == u"ATB_NAMEDLIB");
}

void frmO32_LibBrowser::SearchResults_KeyDown(int kind, int& KeyCode, int& Shift) {
    if (IsModuleBusy(s_, QString::fromLatin1(BrowserKey))) return;
    forms::ListView* list = resultList(kind);
    if (!list || list->ItemCount() < 1) return;
    const QString stem = QStringLiteral("ATB_") + QString::fromLatin1(kToolStem[kind]);
    const bool ctrl = (Shift & os::shift::Ctrl) != 0;
    if (KeyCode == 'A' && ctrl)
        RunBrowserTool(stem + QStringLiteral("SelectAll"));
    else if (KeyCode == 'S' && ctrl)
        RunBrowserTool(stem + QStringLiteral("SaveList"));
    else if (KeyCode == os::vk::Delete && (Shift & os::shift::Shift) != 0)
        RunBrowserTool(stem + QStringLiteral("Delete"));
    else if (KeyCode == os::vk::Delete)
        RunBrowserTool(stem + QStringLiteral("DeleteFromList"));
    else if (KeyCode == os::vk::F4)
        RunBrowserTool(stem + QStringLiteral("Properties"));
}

void frmO32_LibBrowser::SelectAll(forms::ListView* oList, int Mode) {
    if (Mode < 0 || Mode > 3 || !oList || oList->ItemCount() < 1) return;
    forms::ScreenPointer::set(forms::ScreenPointer::Hourglass);
    const int rows = oList->ItemCount();
    for (int i = 1; i <= rows; ++i) {
        oList->ItemAt(i)->setSelected(true);
        if (i <= s_.resultCount(Mode)) {
            switch (Mode) {
                case 0:
                    s_.PartResults[i].Kind |= 1;
                    break;
                case 1:
                    s_.SymbolResults[i].Kind |= 1;
                    break;
                case 2:
                    s_.PackageResults[i].Kind |= 1;
                    break;
                default:
                    s_.PadstackResults[i].Kind |= 1;
                    break;
            }
        }
    }
    forms::ScreenPointer::set(forms::ScreenPointer::Default);
    const char* texts[4][2] = {{"Part(s) Selected", "5035"},
                               {"Symbol(s) Selected", "5050"},
                               {"Package(s) Selected", "5024"},
                               {"Padstack(s) Selected", "5027"}};
    ShowBrowserMessage(
        compat::Str(static_cast<double>(rows)) + u' ' +
        s_.ctx.message(QString::fromLatin1(texts[Mode][0]), QString::fromLatin1(texts[Mode][1])));
}

void frmO32_LibBrowser::SaveList(forms::ListView* oList, int Mode) {
    if (Mode < 0 || Mode > 3 || !oList || oList->ItemCount() < 1) return;
    const char* titles[4][3] = {{"Save Part Search List", "5019", "Partlst.txt"},
                                {"Save Symbol Search List", "5020", "Symblst.txt"},
                                {"Save Package Search List", "5021", "Pkglst.txt"},
                                {"Save Padstack Search List", "5022", "Padlst.txt"}};
    ui::FileDialogRequest req;
    req.kind = ui::FileDialogRequest::Kind::Save;
    req.defaultExt = QStringLiteral("txt");
    req.filter = QStringLiteral("Text (*.txt)|*.txt");
    // A list is saved under a new name as often as over an old one: no must-exist flag.
    req.flags = ui::cdl::OverwritePrompt | ui::cdl::HideReadOnly;
    req.title = s_.ctx.message(QString::fromLatin1(titles[Mode][0]), QString::fromLatin1(titles[Mode][1]));
    req.fileName = QString::fromLatin1(titles[Mode][2]);
    const std::optional<QString> chosen = s_.ctx.ui().fileDialog(req);
    if (!chosen || compat::Trim(*chosen).isEmpty()) return;
    const QString path = compat::Trim(*chosen);

    BusyList busy(nullptr, false);
    forms::ScreenPointer::set(forms::ScreenPointer::Hourglass);
    QByteArray text;
    const int rows = oList->ItemCount();
    for (int i = 1; i <= rows; ++i) {
        forms::ListView::Item* row = oList->ItemAt(i);
        QString entry = compat::Str(static_cast<double>(i)) + QStringLiteral(")  ") + row->Text();
        for (int j = 1; j < oList->columnCount(); ++j) entry += u'\t' + row->SubItems(j);
        // The entry's own CR LF, then the print's line end: an empty line between entries.
        text += compat::toAnsi(entry) + "\r\n\r\n";
    }
    // Written whole to a temporary file and renamed: a failed write leaves no partial list.
    QString error;
    if (!compat::WriteFileSafely(path, text, &error)) ShowFileError(s_, path, error);
}

void frmO32_LibBrowser::DeleteFromList(forms::ListView* oList, int Mode) {
    if (Mode < 0 || Mode > 3 || !oList || oList->ItemCount() < 1) return;
    BusyList busy(nullptr, false);
    forms::ScreenPointer::set(forms::ScreenPointer::Hourglass);
    const int top = s_.resultCount(Mode);
    // One pass over the rows, then one compaction of the records: no shift per removed row.
    std::vector<char> gone(static_cast<size_t>(top) + 1, 0);
    bool any = false;
    for (int i = 1; i <= oList->ItemCount(); ++i) {
        forms::ListView::Item* row = oList->ItemAt(i);
        shr::CommandTokenizer t;
        t.Parse(row->Key(), u"|");
        const int n = compat::Nearest(t.TokenValue(3));
        if (row->Selected() && n >= 1 && n <= top) gone[static_cast<size_t>(n)] = any = true;
    }
    if (!any) return;
    int& mark = ResultMark[static_cast<size_t>(Mode)];
    int removedBelowMark = 0;
    auto compact = [&](auto& results) {
        size_t w = 1;
        for (size_t r = 1; r < results.size(); ++r) {
            if (gone[r]) {
                if (static_cast<int>(r) <= mark) ++removedBelowMark;
                continue;
            }
            if (w != r) results[w] = std::move(results[r]);
            ++w;
        }
        results.resize(w);
    };
    switch (Mode) {
        case 0:
            compact(s_.PartResults);
            break;
        case 1:
            compact(s_.SymbolResults);
            break;
        case 2:
            compact(s_.PackageResults);
            break;
        default:
            compact(s_.PadstackResults);
            break;
    }
    // The mark follows the removed rows, so the found count stays that of the last search's rows.
    mark -= removedBelowMark;
    oList->Clear();
    FillResultList(Mode);
}

void frmO32_LibBrowser::DeleteFromLib(forms::ListView* oList, int Mode) {
    if (Mode < 0 || Mode > 3 || !oList || oList->ItemCount() < 1 || oList->selectedCount() < 1) return;
    BusyList busy(oList, true);
    const char* questions[4][2] = {{"Permanently Delete Selected Part(s)?", "508"},
                                   {"Permanently Delete Selected Symbol(s)?", "509"},
                                   {"Permanently Delete Selected Package(s)?", "5010"},
                                   {"Permanently Delete Selected Padstack(s)?", "5049"}};
    const QString q =
        s_.ctx.message(QString::fromLatin1(questions[Mode][0]), QString::fromLatin1(questions[Mode][1]));
    if (s_.ctx.ui().msgBox(q, ui::mb::YesNo | ui::mb::Question, QString()) != ui::Answer::Yes) return;
    forms::ScreenPointer::set(forms::ScreenPointer::Hourglass);

    // Deletes the selected objects; only rows whose object went are selected afterwards, so that a failed
    // or declined delete keeps its row, and the list delete takes the rest.
    std::vector<forms::ListView::Item*> selected;
    for (int i = 1; i <= oList->ItemCount(); ++i)
        if (oList->ItemAt(i)->Selected()) selected.push_back(oList->ItemAt(i));
    for (forms::ListView::Item* row : selected) {
        shr::CommandTokenizer t;
        t.Parse(row->Key(), u"|");
        const int n = compat::Nearest(t.TokenValue(3));
        QString name, library;
        auto take = [&](const auto& results) {
            if (n < 1 || n >= static_cast<int>(results.size())) return;
            name = results[static_cast<size_t>(n)].Name;
            library = results[static_cast<size_t>(n)].Library;
        };
        switch (Mode) {
            case 0:
                take(s_.PartResults);
                break;
            case 1:
                take(s_.SymbolResults);
                break;
            case 2:
                take(s_.PackageResults);
                break;
            default:
                take(s_.PadstackResults);
                break;
        }
        int32_t status = 1;
        if (!name.isEmpty()) {
            const QString lib = compat::UCase(compat::Trim(library));
            if (lib.isEmpty() || lib == u"PROJECT LIBRARY") {
                if (Mode == 0) DeleteProjectPart(s_, status, name);
                // Padstacks live only in disk libraries: a project row has nothing to delete here.
                else if (Mode != 3)
                    DeleteProjectSymbol(s_, status, Mode - 1, name);
            } else {
                const QString path = LibraryPath(s_.LibDir, compat::Trim(library));
                if (Mode == 0)
                    DeleteFromPartLibrary(status, path, name);
                else
                    DeleteFromSymbolLibrary(status, path, name);
                if (status != 0) {
                    forms::ScreenPointer::set(forms::ScreenPointer::Default);
                    ShowBrowserError(s_, Mode == 0 ? 18 : 21, name);
                    forms::ScreenPointer::set(forms::ScreenPointer::Hourglass);
                }
            }
        }
        row->setSelected(status == 0);
    }
    const int before = s_.resultCount(Mode);
    DeleteFromList(oList, Mode);
    // Every row stayed (failed or kept by the user) and is no longer selected: the status line and the
    // selection flags say so rather than the count of the press that started the delete.
    if (s_.resultCount(Mode) == before) ShowSelectedCount(Mode);
}

}  // namespace oxl::browser
