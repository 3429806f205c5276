#include "shared/spicedata/run.h"

#include <QFile>
#include <QFileInfo>

#include "platform/compat/paths.h"

namespace oxl::spicedata {

namespace {
bool testOpen(const QString& path) {
    QFile f(path);
    // Only a regular file: opening a FIFO would block.
    return QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly);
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
    for (int k = 2; QFile::exists(name); ++k)
        name = compat::paths::join(folder, b + u'_' + QString::number(k) + extension);
    return name;
}

void RunSimulationAndImport(int32_t& status, const RunVariables& run, EngineRunner& engine,
                            RunLineSink& statusList, RunLineSink& messageList, const RunServices& s) {
    auto say = [&](const QString& t) {
        if (s.statusText) s.statusText(t);
    };
    engine.runLines(run.EngineCommands, statusList, messageList);
    say(QStringLiteral("Simulation Completed"));
    const QString raw = compat::paths::join(run.WorkFolder, QStringLiteral("RAWSPICE.RAW"));
    const QString out = compat::paths::join(run.WorkFolder, QStringLiteral("OXSPICE.OUT"));
    if (run.ResultsKind != 0) {
        status = testOpen(raw) ? 0 : 1;
        if (status == 0) {
            if (run.ResultsKind == 1 || run.ResultsKind == 2) {
                // Only a waveform import writes the viewer's data: only it claims the viewer.
                const bool claims = run.ResultsKind == 1 && s.setDiagramBusy;
                if (claims && !s.setDiagramBusy(true)) {
                    if (s.showMessage)
                        s.showMessage(QStringLiteral("Finish current operation for Waveform Viewer"));
                    status = 1;
                    return;
                }
                say(QStringLiteral("Importing Results"));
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
                    status = QFile::rename(raw, UniqueResultName(run.WorkFolder, run.DataSetName,
                                                                 QStringLiteral(".RAW")))
                                 ? 0
                                 : 1;
                } else if (s.viewTextFile) {
                    status = s.viewTextFile(raw);
                }
            }
        }
    }
    if (run.StandardOutputWanted != 0) {
        status = testOpen(out) ? 0 : 1;
        if (status == 0) {
            if (run.AllAnalysesRun)
                status = QFile::rename(
                             out, UniqueResultName(run.WorkFolder, run.DataSetName, QStringLiteral(".OUT")))
                             ? 0
                             : 1;
            else if (s.viewTextFile)
                status = s.viewTextFile(out);
        }
    }
    say(QStringLiteral("Completed"));
}

}  // namespace oxl::spicedata
