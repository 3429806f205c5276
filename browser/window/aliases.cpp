// The alias search: the parts of the part libraries that could take the place of a selected part (same
// package, same symbols), or that use a selected symbol or package. It runs in the slices of a search:
// the window disabled but Stop, the module busy, the progress in the status bar.
#include <QElapsedTimer>
#include <exception>
#include <string_view>

#include "browser/data/errors.h"
#include "browser/data/library_file.h"
#include "browser/data/library_info.h"
#include "browser/data/maintenance.h"
#include "browser/window/frmO32_LibBrowser.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/compat/strings.h"
#include "platform/shr/tokenizer.h"
#include "shared/modal.h"

namespace oxl::browser {
namespace {

// The selected row: the current one when it is selected, else the first selected one.
forms::ListView::Item* firstSelected(forms::ListView* list) {
    forms::ListView::Item* row = list->SelectedItem();
    if (row && row->Selected()) return row;
    for (int i = 1; i <= list->ItemCount(); ++i)
        if (list->ItemAt(i)->Selected()) return list->ItemAt(i);
    return nullptr;
}

}  // namespace

void frmO32_LibBrowser::RunAliasTool(int iKind, bool bNamedLibrary) {
    if (IsModuleBusy(s_, QString::fromLatin1(BrowserKey))) return;
    ColourIndex[0] = ColourIndex[0] == static_cast<int>(ResultColours.size()) - 1 ? 0 : ColourIndex[0] + 1;
    cmdFindNow->hide();
    cmdStop->show();
    FindPartAliases(iKind, bNamedLibrary);
    cmdFindNow->show();
    cmdStop->hide();
    // The aliases are shown on the Part tab; the count stays in the status bar.
    const QString found = staMessage->panel(QStringLiteral("MSG1"))->Text();
    tabBrowser->setTab(0);
    ShowBrowserMessage(found);
    finishPendingExit();
}

void frmO32_LibBrowser::FindPartAliases(int iKind, bool bNamedLibrary) {
    // Several selected parts name no one part to find aliases of: the search does not run.
    if (iKind == 0 && ogrdPartSearchResults->selectedCount() > 1) {
        ShowBrowserMessage(QStringLiteral("Select one part to find its aliases"));
        StopRequested = false;
        return;
    }
    Criteria& keys = KindCriteria[0];
    while (keys.size() < CriteriaCount(0) + 1) keys << QString();
    switch (iKind) {
        case 0: {
            forms::ListView::Item* row = firstSelected(ogrdPartSearchResults);
            if (!row) {
                StopRequested = false;
                return;
            }
            shr::CommandTokenizer t;
            t.Parse(row->Key(), u"|");
            const int n = compat::Nearest(t.TokenValue(3));
            if (n < 1 || n >= static_cast<int>(s_.PartResults.size())) {
                StopRequested = false;
                return;
            }
            const PartResult& r = s_.PartResults[static_cast<size_t>(n)];
            keys[1] = compat::Trim(row->Text());
            keys[2] = compat::Trim(r.Library);
            keys[4] = compat::Trim(r.Symbols);
            keys[5] = compat::Trim(r.Package);
            break;
        }
        case 1:
        case 2: {
            forms::ListView::Item* row = firstSelected(resultList(iKind));
            if (!row) {
                StopRequested = false;
                return;
            }
            keys[1].clear();
            keys[4] = iKind == 1 ? compat::Trim(row->Text()) : QString();
            keys[5] = iKind == 2 ? compat::Trim(row->Text()) : QString();
            break;
        }
        default:
            break;
    }
    const QString countText = s_.ctx.message(QStringLiteral(" Part Alias(s) found "), QStringLiteral("5085"));
    const int base = s_.resultCount(0);
    const QString nameKey = keys[1], symbolKey = keys[4], packageKey = keys[5];

    // A package key without wildcards can only be met by a part whose package text holds its bytes: such
    // parts are passed over before their record is built.
    QByteArray packageBytes;
    if ((iKind == 0 || iKind == 2) && !packageKey.isEmpty() && !packageKey.contains(u',') &&
        !packageKey.contains(u'*') && !packageKey.contains(u'?') && !packageKey.contains(u'#') &&
        !packageKey.contains(u'['))
        packageBytes = compat::toAnsi(compat::Trim(packageKey));
    const std::string_view packageNeedle(packageBytes.constData(), static_cast<size_t>(packageBytes.size()));
    // The look-ups split once for every part compared.
    const MultiTypeMatcher packages(packageKey), symbols(symbolKey);

    // As the disk scans: the window is disabled just before events next run, and the event loop first turns
    // 50 ms in and then at most every 50 ms, the status bar brought up to date just before each turn.
    shared::LongOperation op(s_.ctx, this, {cmdStop}, shared::LongOperation::Disable::BeforeEvents);
    struct Scope {
        shared::LongOperation*& slot;
        ~Scope() { slot = nullptr; }
    } scope{operation_};
    operation_ = &op;
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    QString shown;  // the status text due at the next turn; empty when there is none
    auto present = [&] {
        if (shown.isEmpty()) return;
        ShowBrowserMessage(shown);
        shown.clear();
    };
    auto turn = [&] {
        if (sinceTurn.elapsed() < 50) return;
        present();
        op.yield();
        sinceTurn.restart();
    };
    bool completed = true;
    try {
        projectIndex.Build();
        const QStringList& libs = s_.DevLibs;
        const QString scanning = s_.ctx.message(QStringLiteral("Scanning: "), QStringLiteral("991148"));
        const int total = bNamedLibrary ? 1 : static_cast<int>(libs.size()) - 1;
        for (int i = 1; i < libs.size() && !StopRequested; ++i) {
            turn();
            if (StopRequested) break;
            QString library = compat::Trim(libs[i]);
            if (bNamedLibrary) library = compat::Trim(ogrdPartSearchOptions->TextMatrix(2, 1));
            const QString path = LibraryPath(s_.LibDir, library);
            s_.CurrentFile = path;
            // A library read before and unchanged since has the header it had then.
            const LibraryInfoRows* rows = libraryInfo.kept(path, LibraryInfoCache::Kind::Parts);
            // One read for a search by name lacks the texts of other names: it is read again whole.
            if (rows && !rows->complete()) rows = nullptr;
            int32_t directory = 0, count = 0;
            QString why;
            const int32_t opened =
                rows ? CheckFileOpen(path) : OpenLibraryHeader(path, directory, count, &why);
            if (opened == 1) {
                present();
                ShowBrowserError(s_, 200, path);
            } else if (opened != 0) {
                present();
                ShowBrowserError(s_, 80, LibraryRefusal(path, why));
            } else if (rows ? rows->size() > 0 : count > 0) {
                shown =
                    scanning + path + QStringLiteral("   (%1 / %2)").arg(bNamedLibrary ? 1 : i).arg(total);
                if (!rows) rows = libraryInfo.rows(path, LibraryInfoCache::Kind::Parts, count);
                if (!rows) {
                    present();
                    ShowBrowserError(s_, 80, path);
                } else {
                    // One part: its record built, compared, and kept when it passes.
                    auto consider = [&](size_t j) {
                        const LibraryInfoRow info = (*rows)[j];
                        PartResult r;
                        r.Name = compat::fromAnsi(info.name);
                        // The selected part itself, and any part of its name, is never its own alias.
                        if (r.Name == nameKey) return;
                        r.Library = library;
                        SetPartProperties(r, info.text);
                        const bool pass = iKind == 0
                                              ? packages.matches(r.Package) && symbols.matches(r.Symbols)
                                          : iKind == 1 ? symbols.matches(r.Symbols)
                                          : iKind == 2 ? packages.matches(r.Package)
                                                       : false;
                        if (!pass) return;
                        r.Status = projectIndex.status(0, r.Name);
                        s_.PartResults.push_back(std::move(r));
                    };
                    if (packageNeedle.empty()) {
                        for (size_t j = 0; j < rows->size() && !StopRequested; ++j) {
                            // Asking the clock every few entries is enough for a turn every 50 ms.
                            if ((j & 255) == 0) turn();
                            if (!StopRequested) consider(j);
                        }
                    } else {
                        // Only the parts whose package holds the needle, in their order: the needle is
                        // looked for in the library's packages laid end to end, a find that spans two
                        // packages passed over.
                        const std::string_view all = rows->packages();
                        size_t looks = 0;
                        for (size_t at = all.find(packageNeedle);
                             at != std::string_view::npos && !StopRequested;) {
                            if ((looks++ & 255) == 0) turn();
                            if (StopRequested) break;
                            const size_t j = rows->packageRow(at), end = rows->packageEnd(j);
                            if (at + packageNeedle.size() > end) {
                                at = all.find(packageNeedle, at + 1);
                                continue;
                            }
                            consider(j);
                            at = all.find(packageNeedle, end);
                        }
                    }
                }
            }
            if (bNamedLibrary) break;
        }
    } catch (const std::exception&) {
        // A failure ends the search; the parts found so far stay in the results, unlisted.
        completed = false;
    }
    if (completed) {
        const int found = s_.resultCount(0) - base;
        FillResultList(0);
        ShowBrowserMessage(compat::Str(static_cast<double>(found)) + countText);
        if (found > 0) raiseAfterResults(0);
    }
    StopRequested = false;
}

}  // namespace oxl::browser
