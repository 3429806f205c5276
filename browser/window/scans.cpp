// The search run: Find Now, Find in List and Stop, the scans of the disk libraries of the search lists and of
// the open project's library. A scan runs inside one long operation: the window is disabled but Stop, the
// module reports itself busy, and events run at the yields only.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <functional>
#include <iterator>

#include "browser/data/errors.h"
#include "browser/data/library_file.h"
#include "browser/data/library_info.h"
#include "browser/data/maintenance.h"
#include "browser/window/frmO32_LibBrowser.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/compat/strings.h"
#include "platform/forms/runtime.h"
#include "platform/ui/interaction.h"
#include "shared/modal.h"

namespace oxl::browser {
namespace {

QString kernelText(const char* text) {
    return text ? compat::fromAnsi(text) : QString();
}

// Keeps the window's pointer to the running operation for exactly its life.
class OperationScope {
public:
    OperationScope(shared::LongOperation*& slot, shared::LongOperation& op) : slot_(slot) { slot_ = &op; }
    ~OperationScope() { slot_ = nullptr; }

private:
    shared::LongOperation*& slot_;
};

}  // namespace

void frmO32_LibBrowser::cmdFindNow_Click() {
    if (IsModuleBusy(s_, QString::fromLatin1(BrowserKey))) return;
    const int kind = tabBrowser->Tab();
    if (kind < 0 || kind > 3) return;
    AddSearchHistory(kind);
    ColourIndex[kind] =
        ColourIndex[kind] == static_cast<int>(ResultColours.size()) - 1 ? 0 : ColourIndex[kind] + 1;
    forms::O2kGrid* grid = optionGrid(kind);
    if (compat::Trim(grid->TextMatrix(1, 1)).isEmpty()) {
        ShowBrowserMessage(s_.ctx.message(QStringLiteral("Name Field Empty"), QStringLiteral("5051")));
        s_.ctx.ui().beep();
        return;
    }
    const int n = CriteriaCount(kind);
    Criteria c{QString()};
    for (int r = 1; r <= n; ++r) {
        QString v = compat::Trim(grid->TextMatrix(r, 1));
        if (!CaseSensitive) v = compat::UCase(v);
        c << v;
    }
    if (NumericSearch) c[1] = u'*' + NumericName(c[1]) + u'*';
    KindCriteria[kind] = c;
    cmdFindNow->hide();
    cmdStop->show();
    int32_t status = 0;
    switch (kind) {
        case 0:
            ScanPartLibraries(status);
            break;
        case 1:
            ScanSymbolLibraries(status);
            break;
        case 2:
            ScanPackageLibraries(status);
            break;
        default:
            ScanPadstackLibraries(status);
            break;
    }
    cmdFindNow->show();
    cmdStop->hide();
    finishPendingExit();
}

void frmO32_LibBrowser::cmdFindInList_Click() {
    FindInListMode = true;
    cmdFindNow_Click();
    FindInListMode = false;
}

void frmO32_LibBrowser::cmdStop_Click() {
    StopRequested = true;
    cmdFindNow->show();
    cmdStop->hide();
}

void frmO32_LibBrowser::raiseAfterResults(int kind) {
    if (s_.resultCount(kind) <= 0) return;
    const double target = std::nearbyint(0.5 * InitialHeight + InitialHeight);  // halves to even
    if (windowState() == forms::WindowState::Normal && height() < target)
        moveForm(left(), top(), width(), target);
}

template <class Result, class Build, class Match>
void frmO32_LibBrowser::scanLibraries(int kind, std::vector<Result>& results, Build build, Match match) {
    const NamePrefilter prefilter(kind, KindCriteria[static_cast<size_t>(kind)],
                                  SearchOptions{SearchAllConditions, CaseSensitive, NumericSearch});
    // A search that ends before the event loop turns leaves the window as it was: no event could reach it.
    shared::LongOperation op(s_.ctx, this, {cmdStop}, shared::LongOperation::Disable::BeforeEvents);
    OperationScope scope(operation_, op);
    auto refresh = [&] {
        FillResultList(kind);
        raiseAfterResults(kind);
    };
    // The window is seen only when the event loop turns: the list and the status bar are brought up to
    // date just before a turn and at the end, as they stand after the last library read (and with the
    // library being read named), instead of after every library. The first turn comes 50 ms after the
    // search began, the others at most every 50 ms, so that a short search runs without a repaint between.
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    bool refreshDue = false;
    QString scanning, scanningPath;  // the library being read, named on the status bar at a turn
    int scanningDone = 0, total = 0;
    auto present = [&] {
        if (refreshDue) {
            refreshDue = false;
            refresh();
        }
        if (!scanningPath.isEmpty())
            ShowBrowserMessage(scanning + scanningPath +
                               QStringLiteral("   (%1 / %2)").arg(scanningDone).arg(total));
    };
    // Growing the result array or the list's key table moves or places again all they hold, in one piece
    // that takes longer the more is listed: it comes just after a turn, with room for what the coming turns
    // add, so that it starts a stretch between turns instead of lengthening one.
    std::vector<Result> found;  // the records of the library being read
    size_t atLastTurn = 0;
    auto growAhead = [&] {
        const size_t held = results.size() + found.size(), added = held - std::min(held, atLastTurn);
        atLastTurn = held;
        const size_t needed = held + 2 * added;
        if (results.capacity() >= needed) return;
        const size_t room = std::max(needed, 2 * held);
        results.reserve(room);
        resultList(kind)->reserve(static_cast<int>(std::min<size_t>(room, INT_MAX)));
    };
    auto turn = [&] {
        if (sinceTurn.elapsed() < 50) return;
        present();
        op.yield();
        sinceTurn.restart();
        growAhead();
    };
    // After a library: its records are listed at the next turn, except the first rows of the list (they
    // size its columns) and a large batch (listed at once, as the next turn would hold the window longer).
    auto libraryDone = [&] {
        refreshDue = true;
        scanningPath.clear();
        const int listed = resultList(kind)->ItemCount(), unlisted = s_.resultCount(kind) - listed;
        if (unlisted > 0 && (listed == 0 || unlisted >= 1024)) present();
    };
    // Between the steps of a library's read: the event loop turns when due, and Stop ends the read.
    const std::function<bool()> between = [&] {
        turn();
        return !StopRequested;
    };
    // The records of a library's rows that pass, into found; false (found then partial) at a row whose
    // text is needed but was not read.
    auto scanRows = [&](const LibraryInfoRows& rows, const QString& entry) {
        const size_t count = rows.size();
        const std::string_view firsts = rows.firsts();
        const bool complete = rows.complete();
        // In blocks of entries: asking the clock every few entries is enough for a turn every 50 ms.
        // Within a block, the entries whose first name byte rules them out are passed over at once.
        for (size_t block = 0; block < count && !StopRequested; block += 256) {
            turn();
            const size_t end = std::min(count, block + 256);
            for (size_t j = prefilter.next(firsts, block, end); j < end && !StopRequested;
                 j = prefilter.next(firsts, j + 1, end)) {
                if (prefilter.rejects(rows.name(j))) continue;
                if (!complete && !rows.hasText(j)) return false;
                Result r = build(rows[j], entry);
                if (!match(r)) continue;
                r.Status = projectIndex.status(kind, r.Name);
                found.push_back(std::move(r));
            }
        }
        return true;
    };
    // The records of the library being read (found) join the results when it is done, so that a turn inside
    // it lists only the libraries before.
    try {
        if (FindInListMode) {
            ResultMark[kind] = 0;
            // One compaction of the kept rows (row 0 is no result): no shift per dropped row.
            size_t kept = 1;
            for (size_t i = 1; i < results.size(); ++i) {
                if (!match(results[i])) continue;
                if (kept != i) results[kept] = std::move(results[i]);
                ++kept;
            }
            if (!results.empty()) results.resize(kept);
            resultList(kind)->Clear();
        } else {
            ResultMark[kind] = static_cast<int>(results.size()) - 1;
            if (kind == 0) {
                // The names present before this search; none when there were none.
                PartPreviousNames = QStringList{QString()};
                for (size_t i = 1; i < s_.PartResults.size(); ++i)
                    PartPreviousNames << s_.PartResults[i].Name;
            }
            projectIndex.Build();
            const QString library = compat::UCase(compat::Trim(KindCriteria[kind].value(2)));
            if (library == u"[PROJECT LIBRARY]") {
                if (kind == 0) {
                    ScanProjectParts();
                } else if (kind == 1 || kind == 2) {
                    int32_t symbolKind = kind - 1;
                    ScanProjectSymbols(symbolKind);
                }
            }
            const QStringList& libs = s_.libraryList(kind);
            scanning = s_.ctx.message(QStringLiteral("Scanning: "), QStringLiteral("991148"));
            // Library names compare without regard to case, whatever Match Case says.
            auto selected = [&](int i) {
                return library == u"[ALL LIBRARIES]" || library == compat::UCase(compat::Trim(libs[i]));
            };
            int done = 0;
            for (int i = 1; i < libs.size(); ++i) total += selected(i) ? 1 : 0;
            for (int i = 1; i < libs.size() && !StopRequested; ++i) {
                if (!selected(i)) continue;
                const QString entry = compat::Trim(libs[i]);
                ++done;
                turn();
                if (StopRequested) break;
                const auto infoKind =
                    kind == 0 ? LibraryInfoCache::Kind::Parts : LibraryInfoCache::Kind::Symbols;
                // A library read before and unchanged since (a regular file, as its status just said) has
                // the header it had then; another one is checked and its header read in one opening of the
                // file. One kept under the entry's very name is found by the status alone: the file is there
                // under that name, which is then the path the name's resolution gives.
                const QString exact = LibraryPathAsWritten(s_.LibDir, entry);
                const LibraryInfoRows* rows = libraryInfo.kept(exact, infoKind);
                const QString path = rows ? exact : LibraryPath(s_.LibDir, entry);
                s_.CurrentFile = path;
                // The file is left out with the message its error gives; the search goes on.
                QString why;
                const auto refuse = [&](int error) {
                    present();
                    ShowBrowserError(s_, error, LibraryRefusal(path, why));
                    libraryDone();
                };
                if (!rows && path != exact) rows = libraryInfo.kept(path, infoKind);
                int32_t directory = 0, entries = 0;
                const int32_t opened =
                    rows ? CheckFileOpen(path, true) : OpenLibraryHeader(path, directory, entries, &why);
                if (opened == 1) {
                    refuse(200);
                    continue;
                }
                scanningPath = path;
                scanningDone = done;
                if (!rows) {
                    if (opened != 0) {
                        refuse(80);
                        continue;
                    }
                    // Read in steps with the event loop turning between them: a large library never
                    // freezes the window, and Stop ends the search within a step. A search by name reads
                    // the texts of the names it may list only.
                    rows = libraryInfo.rows(path, infoKind, entries, between, &prefilter);
                    if (!rows && StopRequested) break;
                    if (!rows) {
                        // The kernel refused the file (another kind of library, or a damaged one).
                        refuse(80);
                        continue;
                    }
                }
                // A library read before for another name may lack a text this search needs: it is then read
                // again whole and looked through from its start.
                if (!scanRows(*rows, entry) && !StopRequested) {
                    found.clear();
                    rows = libraryInfo.rows(path, infoKind, static_cast<int32_t>(rows->size()), between);
                    if (!rows && StopRequested) break;
                    if (!rows) {
                        refuse(80);
                        continue;
                    }
                    scanRows(*rows, entry);
                }
                // A turn that is due comes before this library's rows are listed, not after.
                if (!StopRequested) turn();
                std::move(found.begin(), found.end(), std::back_inserter(results));
                found.clear();
                libraryDone();
            }
        }
    } catch (const std::exception& e) {
        // A failure ends the search with its reason; the long operation gives the window back.
        present();
        std::move(found.begin(), found.end(), std::back_inserter(results));
        ShowBrowserMessage(QString());
        s_.ctx.ui().msgBox(QString::fromUtf8(e.what()), ui::mb::Exclamation, BrowserErrorTitle(s_));
    }
    refresh();
    StopRequested = false;
}

namespace {

SearchOptions optionsOf(int32_t all, bool caseSensitive, bool numeric) {
    SearchOptions o;
    o.SearchAllConditions = all;
    o.CaseSensitive = caseSensitive;
    o.NumericSearch = numeric;
    return o;
}

}  // namespace

void frmO32_LibBrowser::ScanPartLibraries(int32_t& lStatus) {
    lStatus = 0;
    const SearchOptions o = optionsOf(SearchAllConditions, CaseSensitive, NumericSearch);
    const Criteria& c = KindCriteria[0];
    PartTextFields reuse;
    scanLibraries(
        0, s_.PartResults,
        [&reuse](const LibraryInfoRow& info, const QString& library) {
            PartResult r;
            r.Name = compat::fromAnsi(info.name);
            r.Library = library;
            SetPartProperties(r, info.text, &reuse);
            return r;
        },
        [&](const PartResult& r) { return MatchPartCriteria(r, c, o); });
}

void frmO32_LibBrowser::ScanSymbolLibraries(int32_t& lStatus) {
    lStatus = 0;
    const SearchOptions o = optionsOf(SearchAllConditions, CaseSensitive, NumericSearch);
    const Criteria& c = KindCriteria[1];
    scanLibraries(
        1, s_.SymbolResults,
        [](const LibraryInfoRow& info, const QString& library) {
            SymbolResult r;
            r.Name = compat::fromAnsi(info.name);
            r.Library = library;
            SetSymbolProperties(r, compat::fromAnsi(info.text), false);
            return r;
        },
        [&](const SymbolResult& r) { return MatchSymbolCriteria(r, c, o); });
}

void frmO32_LibBrowser::ScanPackageLibraries(int32_t& lStatus) {
    lStatus = 0;
    const SearchOptions o = optionsOf(SearchAllConditions, CaseSensitive, NumericSearch);
    const Criteria& c = KindCriteria[2];
    scanLibraries(
        2, s_.PackageResults,
        [](const LibraryInfoRow& info, const QString& library) {
            PackageResult r;
            r.Name = compat::fromAnsi(info.name);
            r.Library = library;
            SetPackageProperties(r, compat::fromAnsi(info.text));
            return r;
        },
        [&](const PackageResult& r) { return MatchPackageCriteria(r, c, o); });
}

void frmO32_LibBrowser::ScanPadstackLibraries(int32_t& lStatus) {
    lStatus = 0;
    const SearchOptions o = optionsOf(SearchAllConditions, CaseSensitive, NumericSearch);
    const Criteria& c = KindCriteria[3];
    scanLibraries(
        3, s_.PadstackResults,
        [](const LibraryInfoRow& info, const QString& library) {
            PackageResult r;
            r.Name = compat::fromAnsi(info.name);
            r.Library = library;
            SetPackageProperties(r, compat::fromAnsi(info.text));
            return r;
        },
        [&](const PackageResult& r) { return MatchPadstackCriteria(r, c, o); });
}

void frmO32_LibBrowser::ScanProjectParts() {
    const SearchOptions o = optionsOf(SearchAllConditions, CaseSensitive, NumericSearch);
    const int32_t map = DB_DeviceMap();
    int32_t pos = OM_GetFirst(map);
    const int32_t limit = OM_GetCount(map) + 1;
    for (int32_t step = 0; step < limit; ++step) {
        const int32_t before = pos;
        const int32_t id = OM_SearchMask(DB_DeviceMap(), pos, 0, 0);
        if (StopRequested) break;
        if (id == 0 || pos == before) break;
        KDeviceRecord rec;
        if (id < 1 || !D_ReadDevice(id, rec)) continue;
        if (operation_) operation_->yield();
        PartResult r;
        r.Status = projectIndex.partUsed(id) ? 6 : 2;
        r.Name = compat::Trim(kernelText(rec.name));
        SetPartProperties(r, compat::Trim(kernelText(rec.thirdText)));
        if (MatchPartCriteria(r, KindCriteria[0], o)) s_.PartResults.push_back(std::move(r));
    }
}

void frmO32_LibBrowser::ScanProjectSymbols(int32_t& lSymbolKind) {
    const SearchOptions o = optionsOf(SearchAllConditions, CaseSensitive, NumericSearch);
    const int32_t kind = lSymbolKind;
    const int32_t value = kind == 0 ? 1 : kind == 1 ? 2 : 0, mask = kind == 0 ? 3 : kind == 1 ? 2 : 0;
    const int32_t map = DB_SymbMap();
    int32_t pos = OM_GetFirst(map);
    const int32_t limit = OM_GetCount(map) + 1;
    for (int32_t step = 0; step < limit; ++step) {
        const int32_t before = pos;
        const int32_t id = OM_SearchMask(DB_SymbMap(), pos, value, mask);
        if (StopRequested) break;
        if (id == 0 || pos == before) break;
        KSymbolRecord rec;
        if (id < 1 || !S_ReadSymbol(id, rec)) continue;
        if (operation_) operation_->yield();
        const QString name = compat::Trim(kernelText(rec.name));
        const QString text = compat::Trim(kernelText(rec.propertyText));
        if (kind == 0) {
            SymbolResult r;
            r.Status = projectIndex.symbolUsed(id) ? 6 : 2;
            r.Name = name;
            SetSymbolProperties(r, text, true);
            // Bullets are drawing aids of the schematic editor, never listed.
            if (MatchSymbolCriteria(r, KindCriteria[1], o) &&
                compat::UCase(compat::Trim(name).left(7)) != u"#BULLET")
                s_.SymbolResults.push_back(std::move(r));
        } else if (kind == 1) {
            PackageResult r;
            r.Status = projectIndex.packageUsed(id) ? 6 : 2;
            r.Name = name;
            SetPackageProperties(r, text);
            if (MatchPackageCriteria(r, KindCriteria[2], o)) s_.PackageResults.push_back(std::move(r));
        }
    }
}

}  // namespace oxl::browser
