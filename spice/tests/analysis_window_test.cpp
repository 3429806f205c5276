// The analysis entries of the SPICE editor's menus through the program's real start-up: the console, the
// temperature dialog and the analysis dialog open from the menus; the dialog keeps the editing menus off
// while it is open.
#include <QDir>
#include <QFile>
#include <QTest>

#include "oxlkrn/kernel.h"
#include "platform/forms/registry.h"
#include "platform/outside/waveform_viewer.h"
#include "platform/testkit/planted.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"
#include "spice/analysis/SPICANAL.h"
#include "spice/analysis/SPICEXES.h"
#include "spice/analysis/SPICIPRD.h"
#include "spice/tests/fixtures/spice_window_fixture.h"
#include "spice/window/SPICMAIN.h"

namespace oxl::spice::testing {
namespace {

class AnalysisWindowTest : public SpiceProgramTest {
protected:
    static bool enabled(SPICMAIN& w, const char* menu) {
        return w.atvOXLSpice->findTool(QString::fromLatin1(menu))->enabled();
    }
    // The editor on the sample page and its console, shown from the Simulation menu; null when either does
    // not come up.
    SPICEXES* openConsole(SPICMAIN*& w) {
        w = openSamplePage();
        if (!w) return nullptr;
        w->MenuClick(QStringLiteral("M_Sim"));
        return w->context().forms().find<SPICEXES>();
    }
};

TEST_F(AnalysisWindowTest, MenusOpenTheConsoleTheTemperaturesAndTheAnalysisDialog) {
    // Simulation: the console, idle, nothing run.
    SPICMAIN* w = nullptr;
    SPICEXES* console = openConsole(w);
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(console->isVisible());
    EXPECT_EQ(console->caption(), QStringLiteral("OxSpice Idle"));
    EXPECT_EQ(console->F_SimStatus->count(), 0);
    // Temperatures: typed, accepted, stored in the circuit.
    bool shown = false;
    script.onModalForm(QStringLiteral("SPICTEMP"), [&](QWidget& d) {
        shown = true;
        auto* box = d.findChild<QLineEdit*>(QStringLiteral("F_NodeDesc"));
        ASSERT_NE(box, nullptr);
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("27,50"));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->text(), QStringLiteral("27, 50"));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("F_Accept")), Qt::LeftButton);
    });
    w->MenuClick(QStringLiteral("M_Temps"));
    EXPECT_TRUE(shown);
    std::vector<double> temps;
    int32_t status = 1;
    spicedata::ReadTemperatures(status, temps);
    EXPECT_EQ(temps, (std::vector<double>{27, 50}));
    // The list emptied with the Delete key and accepted: no temperature stays stored.
    script.onModalForm(QStringLiteral("SPICTEMP"), [&](QWidget& d) {
        auto* box = d.findChild<QLineEdit*>(QStringLiteral("F_NodeDesc"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("27, 50"));
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("F_Accept")), Qt::LeftButton);
    });
    w->MenuClick(QStringLiteral("M_Temps"));
    spicedata::ReadTemperatures(status, temps);
    EXPECT_TRUE(temps.empty());
    // Analysis: modeless and on top; the editing menus wait until it closes.
    w->MenuClick(QStringLiteral("M_Analysis"));
    SPICANAL* dialog = w->context().forms().find<SPICANAL>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(enabled(*w, "M_Sim"));
    EXPECT_FALSE(enabled(*w, "M_File"));
    // Only the pages with net or source cells take schematic picks; the transient's leaves clicks to the
    // editor.
    dialog->tvAnalysis_NodeClick(QStringLiteral("TRANAN"));
    EXPECT_EQ(dialog->SchematicPickMode(), 10);
    const struct {
        const char* key;
        int mode;
    } picks[] = {{"SMACAN", 10}, {"DISTAN", 10}, {"OPERAN", 10}, {"DCTRFN", 2},
                 {"DCACSE", 2},  {"NOISAN", 4},  {"TRFNAN", 4},  {"PLZRAN", 1}};
    for (const auto& p : picks) {
        dialog->tvAnalysis_NodeClick(QString::fromLatin1(p.key));
        EXPECT_EQ(dialog->SchematicPickMode(), p.mode) << p.key;
    }
    // The options page lists the installed option profile; the output pages pick nets.
    dialog->tvAnalysis_NodeClick(QStringLiteral("SIMVAR"));
    EXPECT_GT(dialog->optionRow(QStringLiteral("RELTOL=")), 0);
    EXPECT_EQ(dialog->SchematicPickMode(), 10);
    dialog->tvAnalysis_NodeClick(QStringLiteral("TRPRNT"));
    EXPECT_EQ(dialog->SchematicPickMode(), 3);
    QTest::mouseClick(dialog->cmdAncancel, Qt::LeftButton);
    settle();
    EXPECT_EQ(w->context().forms().find<SPICANAL>(), nullptr);
    EXPECT_TRUE(enabled(*w, "M_Sim"));
    EXPECT_TRUE(enabled(*w, "M_File"));
}

TEST_F(AnalysisWindowTest, MeasuredOutputsToolOpensTheMeasureDialogAndAsksForItsTransient) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    const int32_t q1 = build.components["Q1"];
    spicedata::SpiceDefinition def;
    std::vector<spicedata::NodeDefinition> nodes;
    ASSERT_EQ(spicedata::ReadComponentSpiceDef(q1, def, nodes), 0);
    // The tool measures elements whose instance parameters are set.
    int32_t status = 1;
    std::vector<spicedata::ParamValueRow> rows;
    spicedata::ReadElementParams(status, q1, spicedata::ProfileTables(), def.ParamCount, def.FirstParam,
                                 rows);
    if (status != 0) {
        ASSERT_EQ(rows.size(), size_t(def.ParamCount));
        spicedata::SaveParams(status, q1, 0, rows);
        ASSERT_EQ(status, 0);
    }
    QString caption;
    script.onModalForm(QStringLiteral("SPICIPRD"), [&](QWidget& form) {
        auto* d = qobject_cast<SPICIPRD*>(&form);
        ASSERT_NE(d, nullptr);
        caption = d->caption();
        d->F_Params_CellClick(d->measureRow(QStringLiteral("ic")));
        d->typeTranValue(0, QStringLiteral("10u"));
        d->typeTranValue(1, QStringLiteral("1m"));
        QTest::mouseClick(d->F_Accept[0], Qt::LeftButton);
    });
    selectTool(*w, 4);
    click(*w, 150 * kMm, 100 * kMm);
    settle();
    EXPECT_EQ(caption, QStringLiteral("Measure Parameters - Q%1 [Q1]").arg(q1));
    // After the dialog the editor ran the transient that saves exactly the ticked quantity.
    SPICEXES* console = w->context().forms().find<SPICEXES>();
    ASSERT_NE(console, nullptr);
    ASSERT_NE(console->runState, nullptr);
    EXPECT_TRUE(console->runState->EngineCommands.contains(QStringLiteral("save @q%1[ic]").arg(q1)))
        << console->runState->EngineCommands.join(u'|').toStdString();
    EXPECT_FALSE(console->runState->RunRequested);
}

// A raw file exported from the console goes to the waveform viewer as the analysis of the page last chosen in
// the analysis dialog.
TEST_F(AnalysisWindowTest, ConsoleExportTellsTheViewerTheAnalysisOfThePageLastChosen) {
    SPICMAIN* w = openSamplePage();
    ASSERT_NE(w, nullptr);
    const QString file = home() + QStringLiteral("/KEPT.RAW");
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write(
        "Title: kept\r\nPlotname: Transient Analysis\r\nFlags: real\r\nNo. Variables: 2\r\n"
        "No. Points: 2\r\nVariables:\r\n\t0\ttime\ttime\r\n\t1\tv(1)\tvoltage\r\nValues:\r\n"
        " 0\t0\r\n\t1\r\n\r\n 1\t0.001\r\n\t2\r\n\r\n");
    raw.close();
    const struct {
        const char* page;
        int32_t type;
    } pages[] = {{"SMACAN", 1}, {"TRANAN", 6}, {"OPERAN", 0}, {"NOISAN", 4}, {"DISTAN", 3}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        w->MenuClick(QStringLiteral("M_Analysis"));
        SPICANAL* dialog = w->context().forms().find<SPICANAL>();
        ASSERT_NE(dialog, nullptr);
        dialog->tvAnalysis_NodeClick(QString::fromLatin1(p.page));
        QTest::mouseClick(dialog->cmdAncancel, Qt::LeftButton);
        settle();
        w->MenuClick(QStringLiteral("M_Sim"));
        SPICEXES* console = w->context().forms().find<SPICEXES>();
        ASSERT_NE(console, nullptr);
        script.onFileDialog().answer(file);
        QTest::mouseClick(console->CmdViewRawfile, Qt::LeftButton);
        settle();
        auto viewer = std::dynamic_pointer_cast<outside::WaveformViewerStandIn>(
            window().moduleHost().moduleOf(QStringLiteral("O2KDIAGR")));
        ASSERT_TRUE(viewer);
        ASSERT_FALSE(viewer->diagrams().empty());
        EXPECT_EQ(viewer->diagrams().back().name, QStringLiteral("KEPT"));
        EXPECT_EQ(viewer->diagrams().back().analysisType, p.type);
    }
}

// Lines typed into the console: a FIFO named by "load" or "write" is refused at once, before the engine
// would open it on the window's thread and wait there for good; a deck with thousands of missing includes
// lists every one of its messages.
TEST_F(AnalysisWindowTest, ConsoleRefusesAFifoAtOnceAndListsEveryMessageOfADeck) {
    SPICMAIN* w = nullptr;
    SPICEXES* console = openConsole(w);
    ASSERT_NE(console, nullptr);
    auto run = [&](const QStringList& typed) {
        console->F_Commands->clear();
        console->F_Commands->setFocus();
        for (qsizetype i = 0; i < typed.size(); ++i) {
            if (i > 0) QTest::keyClick(console->F_Commands, Qt::Key_Return);
            testkit::typeKeys(console->F_Commands, typed[i]);
        }
        QTest::mouseClick(console->cmdRuncommand, Qt::LeftButton);
        QStringList messages;
        for (int i = 0; i < console->F_SimMessage->count(); ++i)
            messages << console->F_SimMessage->item(i)->text();
        return messages;
    };
    // The console sends its lines in lower case: the files lie in a folder named so.
    const QString folder =
        QDir::tempPath() + QStringLiteral("/oxl-console-%1").arg(QCoreApplication::applicationPid());
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = folder + QStringLiteral("/pipe.raw");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    {
        const testkit::FifoRelease release(fifo.toStdString());
        const QStringList messages = run({QStringLiteral("let x = 1"), QStringLiteral("load ") + fifo,
                                          QStringLiteral("write %1 x").arg(fifo)});
        EXPECT_TRUE(messages.contains(QStringLiteral("load: %1 is a FIFO, not a regular file").arg(fifo)))
            << messages.join(u'\n').toStdString();
        EXPECT_TRUE(messages.contains(QStringLiteral("write: %1 is a FIFO, not a regular file").arg(fifo)))
            << messages.join(u'\n').toStdString();
        EXPECT_FALSE(release.released()) << "the engine opened the FIFO";
    }
    EXPECT_EQ(console->caption(), QStringLiteral("OxSpice Simulation failed"));

    // 3,000 includes that are not there: each is named, in the deck's order.
    const int includes = 3000;
    QFile deck(folder + QStringLiteral("/many includes.cir"));
    ASSERT_TRUE(deck.open(QIODevice::WriteOnly));
    deck.write("many includes\n");
    for (int i = 0; i < includes; ++i)
        deck.write(QStringLiteral(".include missing%1.inc\n").arg(i).toLatin1());
    deck.write("r1 1 0 1k\nv1 1 0 1\n.end\n");
    deck.close();
    const QStringList messages = run({QStringLiteral("source ") + deck.fileName()});
    QStringList named;
    for (const QString& m : messages)
        if (m.startsWith(QStringLiteral("Include file not found: "))) named << m.mid(24);
    QStringList expected;
    for (int i = 0; i < includes; ++i) expected << QStringLiteral("missing%1.inc").arg(i);
    EXPECT_EQ(named, expected) << messages.mid(0, 5).join(u'\n').toStdString();
    QDir(folder).removeRecursively();
}

}  // namespace
}  // namespace oxl::spice::testing
