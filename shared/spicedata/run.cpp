#include "shared/spicedata/run.h"

#include <QFileInfo>

#include "platform/compat/file_errors.h"
#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"

namespace oxl::spicedata {

namespace {
// Far beyond the results of any run; the raw reader refuses more as well.
constexpr qint64 kMaxResultFileBytes = qint64(2) << 30;

// Only a regular file, opened without waiting: a FIFO would block and a device never end. A file that is
// there but refused is named; a missing one is the run's own failure, reported by the engine.
bool testOpen(const QString& path, const RunServices& s) {
    QString why;
    if (compat::CanReadFileBounded(path, kMaxResultFileBytes, &why)) return true;
    if (why != compat::file_errors::kFileNotFound && s.showMessage) {
        s.showMessage(
            QStringLiteral("Can't read file: %1 (%2)").arg(path, compat::ReadRefusalReason(path, why)));
    }
    return false;
}

// An all-analyses run keeps each result file under the analysis's own name; a name taken meanwhile by
// anything (a link, a FIFO) is never replaced.
int32_t keepResult(const QString& from, const QString& to, const RunServices& s) {
    QString why;
    if (compat::MoveFileSafely(from, to, compat::ExistingTarget::Keep, &why)) return 0;
    if (s.showMessage) {
        QString reason = why;
        if (const QString kind = compat::NonRegularKind(from); !kind.isEmpty())
            reason = from + QStringLiteral(" is ") + kind;
        else if (const QString kind = compat::NonRegularKind(to); !kind.isEmpty())
            reason = to + QStringLiteral(" is ") + kind;
        s.showMessage(QStringLiteral("Can't rename %1 to %2 (%3)").arg(from, to, reason));
    }
    return 1;
}
QString safeBase(QString base) {
    for (QChar& c : base)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 32) c = u'_';
    return base;
}
}  // namespace

QString UniqueResultName(const QString& folder, const QString& base, const QString& extension) {
    const QString b = safeBase(base);
    QString name = compat::paths::join(folder, b + extension);
    // A dangling link is a name taken as well.
    auto taken = [](const QString& n) {
        const QFileInfo info(n);
        return info.exists() || info.isSymLink();
    };
    for (int k = 2; taken(name); ++k)
        name = compat::paths::join(folder, b + u'_' + QString::number(k) + extension);
    return name;
}

void RunSimulationAndImport(int32_t& status, const RunVariables& run, EngineRunner& engine,
                            RunLineSink& statusList, RunLineSink& messageList, const RunServices& s) {
    auto text = [&](const char* english, const char* number) {
        return s.message ? s.message(english, number) : QString::fromUtf8(english);
    };
    auto say = [&](const char* english, const char* number) {
        if (s.statusText) s.statusText(text(english, number));
    };
    engine.runLines(run.EngineCommands, statusList, messageList);
    say("Simulation Completed", "34256");
    const QString raw = compat::paths::join(run.WorkFolder, QStringLiteral("RAWSPICE.RAW"));
    const QString out = compat::paths::join(run.WorkFolder, QStringLiteral("OXSPICE.OUT"));
    if (run.ResultsKind != 0) {
        status = testOpen(raw, s) ? 0 : 1;
        if (status == 0) {
            if (run.ResultsKind == 1 || run.ResultsKind == 2) {
                // Only a waveform import writes the viewer's data: only it claims the viewer.
                const bool claims = run.ResultsKind == 1 && s.setDiagramBusy;
                if (claims && !s.setDiagramBusy(true)) {
                    if (s.showMessage)
                        s.showMessage(text("Finish current operation for Waveform Viewer", "34387"));
                    status = 1;
                    return;
                }
                say("Importing Results", "34134");
                RawHandOff h = s.handOff;
                if (s.results) {
                    s.results->clear();
                    h.resultsTable = [&](const RawTables& t, int32_t) { BuildResultsTable(t, *s.results); };
                }
                RawTables tables;
                QString error;
                ReadRawFile(status, raw, RawReadOptions{run.ResultsKind, run.CurrentAnalysis}, h, tables,
                            &error);
                if (status != 0 && s.showMessage) s.showMessage(error);
                if (claims) s.setDiagramBusy(false);
            } else if (run.ResultsKind == 3) {
                if (run.AllAnalysesRun) {
                    status = keepResult(
                        raw, UniqueResultName(run.WorkFolder, run.DataSetName, QStringLiteral(".RAW")), s);
                } else if (s.viewTextFile) {
                    status = s.viewTextFile(raw);
                }
            }
        }
    }
    if (run.StandardOutputWanted != 0) {
        status = testOpen(out, s) ? 0 : 1;
        if (status == 0) {
            if (run.AllAnalysesRun)
                status = keepResult(
                    out, UniqueResultName(run.WorkFolder, run.DataSetName, QStringLiteral(".OUT")), s);
            else if (s.viewTextFile)
                status = s.viewTextFile(out);
        }
    }
    say("Completed", "99457");
}

}  // namespace oxl::spicedata
