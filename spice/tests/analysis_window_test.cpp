// The analysis entries of the SPICE editor's menus through the program's real start-up: the console, the
// temperature dialog and the analysis dialog open from the menus; the dialog keeps the editing menus off
// while it is open.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/engines/ngspice/session.h"
#include "platform/forms/registry.h"
#include "platform/outside/waveform_viewer.h"
#include "platform/testkit/input.h"
#include "platform/testkit/ngspice_alone.h"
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
    // Types the lines into the console, one per line, and runs them with its button; the messages then
    // listed.
    static QStringList typeAndRun(SPICEXES& console, const QStringList& typed) {
        console.F_Commands->clear();
        console.F_Commands->setFocus();
        for (qsizetype i = 0; i < typed.size(); ++i) {
            if (i > 0) QTest::keyClick(console.F_Commands, Qt::Key_Return);
            testkit::typeKeys(console.F_Commands, typed[i]);
        }
        QTest::mouseClick(console.cmdRuncommand, Qt::LeftButton);
        QStringList messages;
        for (int i = 0; i < console.F_SimMessage->count(); ++i)
            messages << console.F_SimMessage->item(i)->text();
        return messages;
    }
    static QByteArray bytesOf(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A result file without the line that dates it.
    static QByteArray undated(const QString& file) {
        QByteArray bytes = bytesOf(file);
        const qsizetype date = bytes.indexOf("\nDate: ");
        if (date >= 0) bytes.remove(date + 1, bytes.indexOf('\n', date + 1) - date);
        return bytes;
    }
};

// The deck of the console's tests: 10 V over 1k and 3k with 1 uF at the lower node.
constexpr const char* kDividerDeck =
    "Console deck\nV1 1 0 DC 10 AC 1 PULSE(0 10 0 1n 1n 1 2)\nR1 1 2 1k\nR2 2 0 3k\nC1 2 0 1u\n.end\n";

// Every file name of a typed line keeps its case, relative ones in the work folder, absolute ones as typed,
// in a folder named with a capital and a letter beyond ASCII: each file is written where ngspice alone writes
// it, with the same contents, and "load" reads it back. The console lower-cased the whole line, so these
// lines wrote nothing ("ergebnisse-\u00fc/out-c.txt: No such file or directory").
TEST_F(AnalysisWindowTest, TypedFileNamesKeepTheirCaseAsNgspiceAloneWritesThem) {
    SPICMAIN* w = nullptr;
    SPICEXES* console = openConsole(w);
    ASSERT_NE(console, nullptr);
    const QString folder = console->workFolder;
    const QString results = QStringLiteral("Ergebnisse-\u00fc");
    ASSERT_TRUE(QDir().mkpath(folder + u'/' + results));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Mit Leer-\u00dc")));
    {
        QFile deck(folder + u'/' + results + QStringLiteral("/RC-Deck.CIR"));
        ASSERT_TRUE(deck.open(QIODevice::WriteOnly));
        deck.write(kDividerDeck);
    }
    const QString alone = home() + QStringLiteral("/Allein");
    ASSERT_TRUE(QDir().mkpath(alone + u'/' + results));
    // Each line as typed, as ngspice alone is given it (its batch reader lower-cases a control block's
    // "set" and "option" lines, which "setcs" is there to avoid; typed at its prompt they keep the case), and
    // the file it writes.
    struct Row {
        QString typed, alone, written, aloneWritten;
    };
    const Row rows[] = {
        {"op", {}, {}, {}},
        {"print v(2) > %R/Printed-OP.txt", {}, "%R/Printed-OP.txt", {}},
        {"tran 10u 3m", {}, {}, {}},
        {"wrdata %R/Out-C.txt v(2)", {}, "%R/Out-C.txt", {}},
        {"WRDATA %R/Out-Upper.TXT V(2)", {}, "%R/Out-Upper.TXT", {}},
        {"write %R/RC-Tran.raw v(2)", {}, "%R/RC-Tran.raw", {}},
        {"set rawfile=%R/Raw-Set.raw", "setcs rawfile=%R/Raw-Set.raw", {}, {}},
        {"write", {}, "%R/Raw-Set.raw", {}},
        {"option rawfile = %R/Raw-Option.raw", "setcs rawfile=%R/Raw-Option.raw", {}, {}},
        {"write", {}, "%R/Raw-Option.raw", {}},
        {"setcs rawfile=%R/Raw-Setcs.raw", {}, {}, {}},
        {"write", {}, "%R/Raw-Setcs.raw", {}},
        {"wrdata %A/%R/Out-Absolute.txt v(2)", {}, "%R/Out-Absolute.txt", {}},
        // A name with a blank, quoted as the engine's command line takes it (its batch reader would keep
        // the quotes: ngspice alone writes the same data under a plain name).
        {"wrdata 'Mit Leer-\u00dc/Out C.txt' v(2)", "wrdata %R/Out-Quoted.txt v(2)",
         "Mit Leer-\u00dc/Out C.txt", "%R/Out-Quoted.txt"},
        {"destroy all", {}, {}, {}},
        {"load %R/RC-Tran.raw", {}, {}, {}},
        {"print v(2)[5]", {}, {}, {}},
    };
    auto spelt = [&](QString line, const QString& absolute) {
        return line.replace(QStringLiteral("%R"), results).replace(QStringLiteral("%A"), absolute);
    };
    QStringList typed{QStringLiteral("source ") + results + QStringLiteral("/RC-Deck.CIR")}, reference;
    for (const Row& r : rows) {
        typed << spelt(r.typed, folder);
        reference << spelt(r.alone.isEmpty() ? r.typed : r.alone, alone);
    }
    const QStringList messages = typeAndRun(*console, typed);
    EXPECT_EQ(console->caption(), QStringLiteral("OxSpice Simulation completed"))
        << messages.join(u'\n').toStdString();
    const QString output = testkit::NgspiceAlone(QString::fromLatin1(kDividerDeck), reference, alone);
    ASSERT_FALSE(output.isEmpty()) << "ngspice alone did not answer";
    for (const Row& r : rows) {
        if (r.written.isEmpty()) continue;
        const QString name = spelt(r.written, {});
        const QString aloneName = spelt(r.aloneWritten.isEmpty() ? r.written : r.aloneWritten, {});
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(QFileInfo(alone + u'/' + aloneName).isFile()) << output.toStdString();
        EXPECT_TRUE(QFileInfo(folder + u'/' + name).isFile()) << messages.join(u'\n').toStdString();
        EXPECT_EQ(undated(folder + u'/' + name), undated(alone + u'/' + aloneName));
    }
    EXPECT_FALSE(QFileInfo::exists(folder + u'/' + results.toLower()));
    // What "load" read back answers as in ngspice alone.
    const QStringList expected = testkit::NamedValues(output);
    ASSERT_EQ(expected.size(), 1) << output.toStdString();
    EXPECT_EQ(testkit::NamedValues(messages.join(u'\n')), expected) << messages.join(u'\n').toStdString();
}

// A typed run is stopped from the console itself: its Stop clicked, F12 pressed where the focus is, and F12
// in the "Simulation running" window alike; the run ends stopped, and its plot stays with the points computed
// so far for the lines typed next. The running window held the console's input as every other window's, so
// the console's own Stop and F12 did nothing.
TEST_F(AnalysisWindowTest, TheConsolesStopAndF12EndATypedRun) {
    SPICMAIN* w = nullptr;
    SPICEXES* console = openConsole(w);
    ASSERT_NE(console, nullptr);
    {
        QFile deck(console->workFolder + QStringLiteral("/Long RC.cir"));
        ASSERT_TRUE(deck.open(QIODevice::WriteOnly));
        deck.write("Long transient\nV1 1 0 SIN(0 1 1k)\nR1 1 2 1k\nC1 2 0 1u\n.end\n");
    }
    enum class How { StopButton, F12InTheConsole, F12InTheRunWindow };
    for (const How how : {How::StopButton, How::F12InTheConsole, How::F12InTheRunWindow}) {
        SCOPED_TRACE(int(how));
        struct Seen {
            bool acted = false, fallback = false, consoleHadFocus = false;
        } seen;
        QObject scope;  // its timers end with the case
        QTimer look;
        look.setInterval(50);
        QObject::connect(&look, &QTimer::timeout, &scope, [&] {
            QWidget* box = testkit::shownWindow(QStringLiteral("SimulationRunning"));
            const int lines = console->F_SimStatus->count();
            const QString last = lines ? console->F_SimStatus->item(lines - 1)->text() : QString();
            // Acted on once the running window has come to the front, as a person sees it.
            if (!box || QApplication::activeWindow() != box || !last.startsWith(u"tran") ||
                !last.endsWith(u'%'))
                return;
            look.stop();
            seen.acted = true;
            switch (how) {
                case How::StopButton:
                    testkit::pressThroughWindow(console->cmdStop);
                    break;
                case How::F12InTheConsole:
                    console->windowHandle()->requestActivate();
                    QApplication::setActiveWindow(console);
                    console->F_Commands->setFocus();
                    seen.consoleHadFocus = QApplication::focusWidget() == console->F_Commands.get();
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
                    break;
                case How::F12InTheRunWindow:
                    box->windowHandle()->requestActivate();
                    QApplication::setActiveWindow(box);
                    QTest::keyClick(box, Qt::Key_F12);
                    break;
            }
        });
        look.start();
        // A stop that did not work must not leave the run going for hours.
        QTimer::singleShot(30000, &scope, [&] {
            if (!ngs::Session::instance().running()) return;
            seen.fallback = true;
            ngs::Session::instance().stop();
        });
        typeAndRun(*console, {QStringLiteral("source Long RC.cir"), QStringLiteral("tran 1u 10 0 1u")});
        look.stop();
        ASSERT_TRUE(seen.acted) << "the typed run never showed its progress";
        if (how == How::F12InTheConsole) {
            EXPECT_TRUE(seen.consoleHadFocus);
        }
        EXPECT_FALSE(seen.fallback) << "the run went on";
        EXPECT_EQ(console->caption(), QStringLiteral("OxSpice Simulation stopped"));
        // The stopped run's plot is there for what is typed next.
        const QStringList messages =
            typeAndRun(*console, {QStringLiteral("let n = length(time)"), QStringLiteral("print n")});
        const QStringList values = testkit::NamedValues(messages.join(u'\n'));
        ASSERT_EQ(values.size(), 1) << messages.join(u'\n').toStdString();
        EXPECT_GT(values.front().mid(2).toDouble(), 2) << values.front().toStdString();
    }
}

// A typed run is the editor's run: closed by the window system meanwhile, the editor stays and says so in the
// main window's box naming it, and the main window's close names it and asks "Exit Anyway" (No keeps all).
// The editor's close took the running console with it, and the program fell over at the run's next report.
TEST_F(AnalysisWindowTest, ClosingTheEditorDuringATypedRunSaysItIsBusy) {
    SPICMAIN* w = nullptr;
    SPICEXES* console = openConsole(w);
    ASSERT_NE(console, nullptr);
    {
        QFile deck(console->workFolder + QStringLiteral("/Long RC.cir"));
        ASSERT_TRUE(deck.open(QIODevice::WriteOnly));
        deck.write("Long transient\nV1 1 0 SIN(0 1 1k)\nR1 1 2 1k\nC1 2 0 1u\n.end\n");
    }
    struct Seen {
        bool acted = false, editorClosed = true, editorAsked = false, mainClosed = true, mainAsked = false;
    } seen;
    QWidget& main = window().widget();
    QObject scope;
    QTimer look;
    look.setInterval(50);
    QObject::connect(&look, &QTimer::timeout, &scope, [&] {
        const int lines = console->F_SimStatus->count();
        const QString last = lines ? console->F_SimStatus->item(lines - 1)->text() : QString();
        QWidget* box = testkit::shownWindow(QStringLiteral("SimulationRunning"));
        if (!box || QApplication::activeWindow() != box || !last.startsWith(u"tran") || !last.endsWith(u'%'))
            return;
        look.stop();
        seen.acted = true;
        script.onMessageBox(ui::containing(QStringLiteral("Finish current operation for: ") + w->caption()))
            .answer(ui::Answer::OK);
        seen.editorClosed = testkit::closeBox(&w->widget());
        seen.editorAsked = script.pending().isEmpty();
        script.onMessageBox(ui::containing(QStringLiteral("Finish current operation for: ") + w->caption()))
            .answer(ui::Answer::OK);
        script.onMessageBox(ui::containing(QStringLiteral("Exit Anyway"))).answer(ui::Answer::No);
        seen.mainClosed = testkit::closeBox(&main);
        seen.mainAsked = script.pending().isEmpty();
        testkit::pressThroughWindow(console->cmdStop);
    });
    look.start();
    QTimer::singleShot(30000, &scope, [] { ngs::Session::instance().stop(); });
    typeAndRun(*console, {QStringLiteral("source Long RC.cir"), QStringLiteral("tran 1u 10 0 1u")});
    settle();
    ASSERT_TRUE(seen.acted) << "the typed run never showed its progress";
    EXPECT_FALSE(seen.editorClosed);
    EXPECT_TRUE(seen.editorAsked) << script.pending().join(u' ').toStdString();
    EXPECT_FALSE(seen.mainClosed);
    EXPECT_TRUE(seen.mainAsked) << script.pending().join(u' ').toStdString();
    EXPECT_EQ(console->caption(), QStringLiteral("OxSpice Simulation stopped"));
    // The editor is there and free again, and the console answers the next line.
    EXPECT_TRUE(w->widget().isVisible());
    EXPECT_TRUE(w->widget().isEnabled());
    EXPECT_FALSE(w->RunBusy);
    const QStringList messages = typeAndRun(*console, {QStringLiteral("print length(time)")});
    EXPECT_EQ(testkit::NamedValues(messages.join(u'\n')).size(), 1) << messages.join(u'\n').toStdString();
}

// A deck written in Windows-1252 (as Save as Circuit writes "pr\u00fcfung") shows its title in the console
// as written; it showed "pr\uFFFDfung".
TEST_F(AnalysisWindowTest, ADeckInWindows1252ShowsItsTitleAsWritten) {
    SPICMAIN* w = nullptr;
    SPICEXES* console = openConsole(w);
    ASSERT_NE(console, nullptr);
    {
        QFile deck(console->workFolder + QStringLiteral("/Pruefung.cir"));
        ASSERT_TRUE(deck.open(QIODevice::WriteOnly));
        deck.write(compat::toAnsi(QStringLiteral(
            "Pr\u00fcfung der Stufe\n* Kommentar f\u00fcr die Pr\u00fcfung\nV1 1 0 1\nR1 1 0 1k\n.end\n")));
    }
    const QStringList messages =
        typeAndRun(*console, {QStringLiteral("source Pruefung.cir"), QStringLiteral("op")});
    EXPECT_TRUE(messages.contains(QStringLiteral("Circuit: pr\u00fcfung der stufe")))
        << messages.join(u'\n').toStdString();
    for (const QString& m : messages) EXPECT_FALSE(m.contains(QChar(0xFFFD))) << m.toStdString();
}

// The Simulation menu's console entry brings a minimised console back, in front and with the keyboard.
TEST_F(AnalysisWindowTest, TheConsoleEntryBringsAMinimisedConsoleBack) {
    SPICMAIN* w = nullptr;
    SPICEXES* console = openConsole(w);
    ASSERT_NE(console, nullptr);
    console->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return console->isMinimized(); }));
    w->MenuClick(QStringLiteral("M_Sim"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !console->isMinimized(); }));
    EXPECT_TRUE(console->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == console; }));
}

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
