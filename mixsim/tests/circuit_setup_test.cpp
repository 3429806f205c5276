// The component parameter window driven through the parameter tool's hook: typed values reach the
// engine and, accepted, the simulated circuit; a cancel or a value that is no number changes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "mixsim/circuit/frmSimSetup.h"
#include "mixsim/circuit/sim_preprocess.h"
#include "mixsim/tests/circuit_fixture.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/mixsim/params.h"
#include "platform/engines/spice/models/modelsymbol.h"
#include "platform/engines/spice/models/profiles.h"
#include "platform/forms/controls/tests/control_input.h"
#include "platform/shr/settings.h"
#include "platform/testkit/input.h"
#include "shared/helpers/design_helpers.h"

using namespace oxl::mixsim;
using oxl::mixsim::testing::CircuitTest;
namespace mm = oxl::mm;

namespace {

class SetupTest : public CircuitTest {
protected:
    // V1 10 V, R1 1k (the function's default) from IN to OUT, R2 3k from OUT to ground.
    void divider() {
        newDesign();
        const int32_t v1 = comp("V1", -10, {{"P", "IN"}, {"N", "SPL0"}});
        r1 = comp("R1", -1, {{"A", "IN"}, {"B", "OUT"}});
        const int32_t r2 = comp("R2", -1, {{"A", "OUT"}, {"B", "SPL0"}});
        work(OM_Object(DB_SchCompMap(), v1), "OXMMW 1\nFUNC=-10\nP.VDC=10\n");
        work(OM_Object(DB_SchCompMap(), r2), "OXMMW 1\nFUNC=-1\nP.R=3k\n");
        saveAndReopen();
        ASSERT_TRUE(RunCircuitPreprocess(window)) << SimCircuit().PreprocessMessage;
        window.module().cpDCid = r1;
        window.module().ProbeRecord.component = r1;
    }
    // The bias point at OUT as the engine reports it.
    std::string biasAtOut() {
        EXPECT_TRUE(RunCircuitPreprocess(window)) << SimCircuit().PreprocessMessage;
        mm::ProbeRecord tp;
        tp.kind = 0x4080;
        tp.net = nets.at({mainHier, "OUT"});
        EXPECT_EQ(mm::MM_AddTp(tp), 1);
        EXPECT_EQ(mm::MM_BPSimulation(), 1);
        const auto text = mm::MM_SaveTp(tp);
        mm::MM_DeleteAllTp();
        return text ? *text : std::string("<none>");
    }
    static int rowOf(frmSimSetup& f, const QString& name) {
        for (int r = 1; r < f.ogrdPrimlist->Rows(); ++r)
            if (f.ogrdPrimlist->TextMatrix(r, 0) == name) return r;
        return -1;
    }
    static void type(frmSimSetup& f, int row, const QString& text) {
        f.ogrdPrimlist->setTextMatrix(row, 1, text);
        emit f.ogrdPrimlist->EditEnd(1, row);
    }
    void openAndDrive(const std::function<void(frmSimSetup&)>& drive) {
        script.onModalForm(QStringLiteral("frmSimSetup"),
                           [drive](QWidget& w) { drive(static_cast<frmSimSetup&>(w)); });
        SimHooks hooks;
        InstallSimHooks(hooks);
        ASSERT_TRUE(hooks.ShowParameterSetup);
        hooks.ShowParameterSetup(window);
    }
    int beeps() const {
        int n = 0;
        for (const auto& s : script.record()) n += s.kind == oxl::ui::Shown::Kind::Beep;
        return n;
    }
    // A SPICE model library holding one diode model "D#TEST" (saturation current 2.5 nA).
    static void diodeLibrary(const QString& library) {
        using namespace oxl::spicemodels;
        const QString sys = QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS");
        mm::setSpiceProfileFolder(sys.toStdString());
        Profiles tables;
        int32_t status = 1;
        ParseModelProfile(status, sys + QStringLiteral("/models.spc"), tables);
        ASSERT_EQ(status, 0);
        LibraryModel model;
        model.Description = "Test diode";
        model.Model = ModelRecordOf(tables, FindModelKindRow(tables, "D", "", true));
        model.Rows = BuildModelRows(tables, model.Model);
        ASSERT_TRUE(MatchModelValue(model.Rows, tables, "Saturation current", 0, 2.5e-9, kMarkAlwaysWrite));
        WriteLibraryModel(status, library, "D#TEST", model);
        ASSERT_EQ(status, 0);
    }
    static QStringList listed(const QListWidget& list) {
        QStringList names;
        for (int i = 0; i < list.count(); ++i) names << list.item(i)->text();
        return names;
    }
    int32_t r1 = 0;
};

TEST_F(SetupTest, AcceptedValueChangesTheBiasPoint) {
    divider();
    EXPECT_EQ(biasAtOut(), "7.500 V");
    openAndDrive([&](frmSimSetup& f) {
        EXPECT_EQ(f.ComponentId, r1);
        EXPECT_EQ(f.opnComp->Caption(), QStringLiteral("S_-1_A_B"));
        EXPECT_EQ(f.opnSim->Caption(), QStringLiteral("-1"));
        EXPECT_EQ(f.opnDesc->Caption(), QStringLiteral("Resistor"));
        EXPECT_FALSE(f.cmdSetup->isVisible());
        EXPECT_FALSE(f.cmdHelp->isVisible());
        const int row = rowOf(f, QStringLiteral("R"));
        ASSERT_GE(row, 1);
        EXPECT_EQ(f.ogrdPrimlist->TextMatrix(row, 1), QStringLiteral("1k"));
        type(f, row, QStringLiteral("2.2k"));
        // The kernel's number, written back with the description's unit.
        EXPECT_EQ(f.ogrdPrimlist->TextMatrix(row, 1), QStringLiteral("2200 Ohm"));
        f.cmdAccept->click();
    });
    // 10 V * 3k / 5.2k
    EXPECT_EQ(biasAtOut(), "5.769 V");
    EXPECT_EQ(E_SysTable(18)[0], 1);
}

// A value typed key by key into the focused cell shows every digit it holds, and the engine keeps them: the
// cell edited again, and the window opened again, give the same number.
TEST_F(SetupTest, ATypedValueKeepsEveryDigitInTheCellAndTheEngine) {
    divider();
    auto typeKeys = [](frmSimSetup& f, int row, const QString& keys, bool replace) {
        QApplication::processEvents();
        oxl::testkit::clickCell(*f.ogrdPrimlist, row, 1);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor, f.ogrdPrimlist->cellEditor());
        if (!replace) QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, keys);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    openAndDrive([&](frmSimSetup& f) {
        const int row = rowOf(f, QStringLiteral("R"));
        ASSERT_GE(row, 1);
        typeKeys(f, row, QStringLiteral("1234.567"), true);
        EXPECT_EQ(f.ogrdPrimlist->TextMatrix(row, 1), QStringLiteral("1234.567 Ohm"));
        typeKeys(f, row, QStringLiteral("\bm"), false);  // edited again: its last letter typed anew
        EXPECT_EQ(f.ogrdPrimlist->TextMatrix(row, 1), QStringLiteral("1234.567 Ohm"));
        f.cmdAccept->click();
    });
    openAndDrive([&](frmSimSetup& f) {
        const int row = rowOf(f, QStringLiteral("R"));
        ASSERT_GE(row, 1);
        EXPECT_EQ(
            static_cast<float>(oxl::shared::ReadValueText(f.ogrdPrimlist->TextMatrix(row, 1), true).value),
            1234.567f)
            << f.ogrdPrimlist->TextMatrix(row, 1).toStdString();
        f.cmdCancel->click();
    });
}

TEST_F(SetupTest, CancelAndTheCloseBoxKeepTheEnginesValue) {
    divider();
    openAndDrive([&](frmSimSetup& f) {
        type(f, rowOf(f, QStringLiteral("R")), QStringLiteral("4.7k"));
        // The engine offers neither of its buttons; its help would open the function's file in the
        // library folder at its key word, not the module's help.
        EXPECT_TRUE(f.cmdHelp->isHidden());
        EXPECT_TRUE(f.cmdSetup->isHidden());
        platform.helpRecord().calls.clear();
        f.cmdHelp_Click();
        ASSERT_EQ(platform.helpRecord().calls.size(), 1u);
        EXPECT_EQ(platform.helpRecord().calls[0].what, QStringLiteral("contents"));
        EXPECT_FALSE(
            platform.helpRecord().calls[0].helpFile.endsWith(QStringLiteral(".HLP"), Qt::CaseInsensitive))
            << platform.helpRecord().calls[0].helpFile.toStdString();
        f.cmdCancel->click();
    });
    EXPECT_EQ(biasAtOut(), "7.500 V");
    openAndDrive([&](frmSimSetup& f) {
        const int row = rowOf(f, QStringLiteral("R"));
        EXPECT_EQ(f.ogrdPrimlist->TextMatrix(row, 1), QStringLiteral("1k"));
        type(f, row, QStringLiteral("4.7k"));
        f.close();
    });
    EXPECT_EQ(biasAtOut(), "7.500 V");
}

TEST_F(SetupTest, AValueThatIsNoNumberIsRefusedWithABeep) {
    divider();
    openAndDrive([&](frmSimSetup& f) {
        const int row = rowOf(f, QStringLiteral("R"));
        const int before = beeps();
        type(f, row, QStringLiteral("abc"));
        EXPECT_EQ(beeps(), before + 1);
        EXPECT_EQ(f.ogrdPrimlist->TextMatrix(row, 1), QStringLiteral("1k"));
        f.cmdAccept->click();
    });
    EXPECT_EQ(biasAtOut(), "7.500 V");
}

TEST_F(SetupTest, AComponentWithoutFunctionOpensNoWindow) {
    newDesign();
    const int32_t q = comp("Q1", 0, {{"A", "IN"}, {"B", "SPL0"}});
    window.module().cpDCid = q;
    window.module().ProbeRecord.component = q;
    ShowParameterSetup(window);
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(window.status.last(), QStringLiteral("No Simulation function attached to component S_0_A_B"));
}

// A parameter library keeps its descriptions in 8-bit letters: one typed with letters it has none for is
// refused with a box naming them before any file is asked for, and nothing is written.
TEST_F(SetupTest, ADescriptionTheLibraryCannotKeepIsRefusedByName) {
    divider();
    const QString lib = dir.filePath(QStringLiteral("LIBO.MPARAM"));
    oxl::shr::SettingsService().WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"), dir.path());
    openAndDrive([&](frmSimSetup& f) {
        f.TabParamSetup->setCurrentIndex(3);
        f.ogrdSaveList->setTextMatrix(2, 1, QStringLiteral("abc"));
        emit f.ogrdSaveList->EditEnd(1, 2);
        f.ogrdSaveList->setTextMatrix(4, 1, QStringLiteral("Teiler 10\u03a9"));
        script.onMessageBox(oxl::ui::containing(QStringLiteral("cannot keep these letters: \u03a9")))
            .answer(oxl::ui::Answer::OK);
        f.cmdSave->click();
        EXPECT_FALSE(QFile::exists(lib));
        EXPECT_EQ(f.TabParamSetup->currentIndex(), 3);
        f.cmdAccept->click();
    });
}

// A description with letters of the code page beyond ASCII, saved with the parameters into a library, comes
// back on the Load tab as typed: the library keeps it in 8-bit letters and the tab reads it in them.
TEST_F(SetupTest, ADescriptionWithLettersBeyondAsciiComesBackFromTheLibraryAsTyped) {
    divider();
    const QString lib = dir.filePath(QStringLiteral("LIB\u00dc.MPARAM"));
    oxl::shr::SettingsService().WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"), dir.path());
    const QString desc = QStringLiteral("Teiler f\u00fcr \u00d6l \u2013 10 \u20ac");
    openAndDrive([&](frmSimSetup& f) {
        f.TabParamSetup->setCurrentIndex(3);
        f.ogrdSaveList->setTextMatrix(2, 1, QStringLiteral("umg"));
        emit f.ogrdSaveList->EditEnd(1, 2);
        f.ogrdSaveList->setTextMatrix(4, 1, desc);
        script.onFileDialog().answer(lib);
        f.cmdSave->click();
        ASSERT_EQ(LibraryEntries(lib), QStringList({"M1#UMG"}));
        f.TabParamSetup->setCurrentIndex(2);
        script.onFileDialog().answer(lib);
        emit f.ogrdLoadlist->ButtonPress(1, 4);
        ASSERT_EQ(f.ogrdLoadlist->TextMatrix(0, 1), QStringLiteral("M1#UMG"));
        EXPECT_EQ(f.ogrdLoadlist->TextMatrix(3, 1), desc);
        f.cmdCancel->click();
    });
}

TEST_F(SetupTest, ParameterLibrariesSaveListFindLoadCopyAndDelete) {
    divider();
    const QString libA = dir.filePath(QStringLiteral("LIBA.MPARAM")),
                  libB = dir.filePath(QStringLiteral("LIBB.MPARAM"));
    oxl::shr::SettingsService().WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"), dir.path());
    const auto save = [&](frmSimSetup& f, const QString& id, const QString& target) {
        f.TabParamSetup->setCurrentIndex(3);
        f.ogrdSaveList->setTextMatrix(2, 1, id);
        emit f.ogrdSaveList->EditEnd(1, 2);
        script.onFileDialog().answer(target);
        f.cmdSave->click();
    };
    openAndDrive([&](frmSimSetup& f) {
        type(f, rowOf(f, QStringLiteral("R")), QStringLiteral("2.2k"));
        f.TabParamSetup->setCurrentIndex(3);
        // An id that makes the name longer than 15 characters is erased.
        f.ogrdSaveList->setTextMatrix(2, 1, QStringLiteral("abcdefghijklm"));
        emit f.ogrdSaveList->EditEnd(1, 2);
        EXPECT_EQ(f.ogrdSaveList->TextMatrix(2, 1), QString());
        EXPECT_FALSE(f.cmdSave->isEnabled());
        save(f, QStringLiteral("abc"), libA);
        EXPECT_EQ(f.ModelName, QStringLiteral("M1#ABC"));
        EXPECT_EQ(f.TabParamSetup->currentIndex(), 0);
        save(f, QStringLiteral("xyz"), libB);
        // A library the engine cannot write (a folder holds its name): the user is told, and the window
        // stays on the Save tab.
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("LIBC.MPARAM"))));
        save(f, QStringLiteral("bad"), dir.filePath(QStringLiteral("LIBC.MPARAM")));
        EXPECT_EQ(f.TabParamSetup->currentIndex(), 3);
        EXPECT_TRUE(window.calls.contains(QStringLiteral("error 212 M1#BAD in lib: ") +
                                          dir.filePath(QStringLiteral("LIBC.MPARAM"))))
            << window.calls.join(u'|').toStdString();
        f.cmdCancel->click();
    });
    EXPECT_EQ(LibraryEntries(libA), QStringList({"M1#ABC"}));
    EXPECT_EQ(LibraryEntries(libB), QStringList({"M1#XYZ"}));
    EXPECT_EQ(biasAtOut(), "7.500 V");  // the cancel kept the engine's value

    openAndDrive([&](frmSimSetup& f) {
        f.TabParamSetup->setCurrentIndex(2);
        script.onFileDialog().answer(libA);
        emit f.ogrdLoadlist->ButtonPress(1, 4);
        EXPECT_EQ(f.lstLoadList->count(), 1);
        EXPECT_EQ(f.lblList->text(), QStringLiteral(" 1 item(s)"));
        EXPECT_EQ(f.ogrdLoadlist->TextMatrix(0, 1), QStringLiteral("M1#ABC"));
        EXPECT_EQ(f.ogrdLoadlist->TextMatrix(2, 1), QStringLiteral("-1"));
        // Find across the folder's libraries.
        f.txtFindLoad->setText(QStringLiteral("m1#xyz"));
        emit f.txtFindLoad->returnPressed();
        EXPECT_EQ(f.ogrdLoadlist->TextMatrix(4, 1), libB);
        EXPECT_EQ(f.ModelName, QStringLiteral("M1#XYZ"));
        // Copy the shown entry into LIBA, then delete it from LIBB.
        script.onFileDialog().answer(libA);
        f.cmdCopy->click();
        script.onMessageBox(oxl::ui::containing(QStringLiteral("Delete:M1#XYZ")))
            .answer(oxl::ui::Answer::Yes);
        f.cmdDelete->click();
        EXPECT_EQ(f.lstLoadList->count(), 0);
        EXPECT_EQ(f.lblList->text(), QStringLiteral(" 0 item(s)"));
        // Load M1#ABC (R 2.2k) into the component and accept.
        script.onFileDialog().answer(libA);
        emit f.ogrdLoadlist->ButtonPress(1, 4);
        f.lstLoadList->setCurrentRow(
            f.lstLoadList->row(f.lstLoadList->findItems(QStringLiteral("M1#ABC"), Qt::MatchExactly).front()));
        f.cmdLoad->click();
        EXPECT_EQ(f.TabParamSetup->currentIndex(), 0);
        EXPECT_EQ(f.ogrdPrimlist->TextMatrix(rowOf(f, QStringLiteral("R")), 1), QStringLiteral("2200"));
        f.cmdAccept->click();
    });
    EXPECT_EQ(LibraryEntries(libA), QStringList({"M1#ABC", "M1#XYZ"}));
    EXPECT_EQ(LibraryEntries(libB), QStringList());
    EXPECT_EQ(S_Symbol(-98), 0);
    EXPECT_EQ(biasAtOut(), "5.769 V");
}

// Keeps out a parameter library written into another file than the one the user picked, without a word:
// inside the library folder (a sub-folder too) it is written where chosen; outside, the save is refused with
// a note naming the library folder and nothing is written anywhere.
TEST_F(SetupTest, AParameterLibraryIsSavedWhereTheUserChoseOrRefusedWithTheLibraryFolder) {
    divider();
    const QString libs = dir.filePath(QStringLiteral("libs")),
                  outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(libs + QStringLiteral("/sub")) && QDir().mkpath(outside));
    oxl::shr::SettingsService().WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"), libs);
    const struct {
        const char* id;
        const char* picked;  // below the test folder
        bool saved;
    } cases[] = {{"a", "libs/MINE.MPARAM", true},
                 {"b", "libs/sub/MINE.MPARAM", true},
                 {"c", "outside/MINE.MPARAM", false}};
    openAndDrive([&](frmSimSetup& f) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.picked);
            const QString picked = dir.filePath(QString::fromLatin1(c.picked));
            f.TabParamSetup->setCurrentIndex(3);
            f.ogrdSaveList->setTextMatrix(2, 1, QString::fromLatin1(c.id));
            emit f.ogrdSaveList->EditEnd(1, 2);
            script.onFileDialog().answer(picked);
            if (!c.saved)
                script
                    .onMessageBox(oxl::ui::containing(
                        QStringLiteral("Parameter libraries are kept in the library folder: ") + libs))
                    .answer(oxl::ui::Answer::OK);
            f.cmdSave->click();
            EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u'|').toStdString();
            const QString entry = QStringLiteral("M1#") + QString::fromLatin1(c.id).toUpper();
            EXPECT_EQ(LibraryEntries(picked), c.saved ? QStringList({entry}) : QStringList());
            EXPECT_EQ(QFile::exists(picked), c.saved);
            EXPECT_EQ(f.TabParamSetup->currentIndex(), c.saved ? 0 : 3);
        }
        f.cmdCancel->click();
    });
    // Nothing went into the library folder's own file of the refused name.
    EXPECT_EQ(LibraryEntries(libs + QStringLiteral("/MINE.MPARAM")), QStringList({"M1#A"}));
}

TEST_F(SetupTest, BorrowedSpiceDiodeModelReachesTheComponent) {
    newDesign();
    const QString library = dir.filePath(QStringLiteral("DIODES.SPARAM"));
    ASSERT_NO_FATAL_FAILURE(diodeLibrary(library));
    ASSERT_EQ(LibraryEntries(library), QStringList({"D#TEST"}));

    comp("V1", -10, {{"P", "IN"}, {"N", "SPL0"}});
    comp("R1", -1, {{"A", "IN"}, {"B", "OUT"}});
    const int32_t d1 = comp("D1", -20, {{"A", "OUT"}, {"K", "SPL0"}});
    ASSERT_TRUE(RunCircuitPreprocess(window)) << SimCircuit().PreprocessMessage;
    window.module().cpDCid = d1;
    window.module().ProbeRecord.component = d1;
    openAndDrive([&](frmSimSetup& f) {
        EXPECT_EQ(f.TabParamSetup->tabText(0), QStringLiteral("Assign Parameters "));
        EXPECT_EQ(f.TabParamSetup->tabText(1), QStringLiteral("Borrow Spice Parameters"));
        EXPECT_EQ(f.TabParamSetup->tabText(2), QStringLiteral("Load Component Parameters"));
        EXPECT_EQ(f.TabParamSetup->tabText(3), QStringLiteral("Save to Library"));
        f.TabParamSetup->setCurrentIndex(1);
        script.onFileDialog().answer(library);
        emit f.ogrdSpicelist->ButtonPress(1, 4);
        EXPECT_EQ(f.ogrdSpicelist->TextMatrix(4, 1), library);
        EXPECT_EQ(f.lblCount->text(), QStringLiteral(" 1 item(s)"));
        EXPECT_EQ(f.ogrdSpicelist->TextMatrix(0, 1), QStringLiteral("D#TEST"));
        EXPECT_EQ(f.ogrdSpicelist->TextMatrix(2, 1), QStringLiteral("TEST"));
        EXPECT_EQ(f.ogrdSpicelist->TextMatrix(3, 1), QStringLiteral("Test diode"));
        f.cmdLoadSpice->click();
        EXPECT_EQ(f.TabParamSetup->currentIndex(), 0);
        EXPECT_EQ(f.ogrdPrimlist->TextMatrix(rowOf(f, QStringLiteral("IS")), 1), QStringLiteral("2.5e-09"));
        f.cmdAccept->click();
    });
    EXPECT_EQ(S_Symbol(-98), 0);
    EXPECT_NE(readWork(OM_Object(DB_SchCompMap(), d1)).find("P.IS=2.5e-09"), std::string::npos)
        << readWork(OM_Object(DB_SchCompMap(), d1));
    mm::setSpiceProfileFolder({});
}

// The file lists of the library folders: a click lists a library, a find searches the libraries in the
// list's order and lists the found entry first, a path typed into the Borrow sheet is listed on Enter.
TEST_F(SetupTest, LibraryTabsListTheFolderFindInItsOrderAndTakeATypedPath) {
    divider();
    const QString libs = dir.filePath(QStringLiteral("libs")),
                  models = dir.filePath(QStringLiteral("models"));
    ASSERT_TRUE(QDir().mkpath(libs) && QDir().mkpath(models));
    oxl::shr::SettingsService().WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"), libs);
    oxl::shr::SettingsService().WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("OXSmod"), models);
    const QString libA = libs + QStringLiteral("/LIBA.MPARAM"), libB = libs + QStringLiteral("/LIBB.MPARAM");
    // A diode library outside the model folder, reached only by typing its path.
    const QString typed = dir.filePath(QStringLiteral("DIODES.SPARAM"));
    diodeLibrary(typed);
    diodeLibrary(models + QStringLiteral("/OTHER.SPARAM"));
    QFile(libs + QStringLiteral("/NOTES.TXT")).open(QIODevice::WriteOnly);
    openAndDrive([&](frmSimSetup& f) {
        f.TabParamSetup->setCurrentIndex(3);
        for (const auto& [id, target] : std::vector<std::pair<QString, QString>>{
                 {"abc", libA}, {"dup", libA}, {"xyz", libB}, {"dup", libB}, {"two", libB}}) {
            f.ogrdSaveList->setTextMatrix(2, 1, id);
            emit f.ogrdSaveList->EditEnd(1, 2);
            script.onFileDialog().answer(target);
            f.cmdSave->click();
        }
        // Keeps out a save going into another file than the one the user picked without a word: a file
        // picked outside the library folder is refused with a note naming that folder, and nothing is
        // written, neither there nor into the library folder's file of that name.
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        f.TabParamSetup->setCurrentIndex(3);
        f.ogrdSaveList->setTextMatrix(2, 1, QStringLiteral("new"));
        emit f.ogrdSaveList->EditEnd(1, 2);
        script.onFileDialog().answer(elsewhere + QStringLiteral("/LIBA.MPARAM"));
        script
            .onMessageBox(oxl::ui::containing(
                QStringLiteral("Parameter libraries are kept in the library folder: ") + libs))
            .answer(oxl::ui::Answer::OK);
        f.cmdSave->click();
        EXPECT_EQ(f.TabParamSetup->currentIndex(), 3);
        EXPECT_FALSE(QFile::exists(elsewhere + QStringLiteral("/LIBA.MPARAM")));
        EXPECT_FALSE(LibraryEntries(libA).contains(QStringLiteral("M1#NEW")));
        // Picked inside the library folder, the library is written where the user chose it.
        script.onFileDialog().answer(libA);
        f.cmdSave->click();
        EXPECT_EQ(f.TabParamSetup->currentIndex(), 0);
        EXPECT_EQ(f.ListedLibrary, libA);
        // A name the library already holds is replaced only when the user says so.
        f.TabParamSetup->setCurrentIndex(3);
        f.ogrdSaveList->setTextMatrix(2, 1, QStringLiteral("abc"));
        emit f.ogrdSaveList->EditEnd(1, 2);
        script.onFileDialog().answer(libA);
        script
            .onMessageBox(oxl::ui::containing(QStringLiteral("Overwrite Model: M1#ABC in library: ") + libA))
            .answer(oxl::ui::Answer::No);
        f.cmdSave->click();
        EXPECT_EQ(f.TabParamSetup->currentIndex(), 3);
        // The saves show up in the Load tab's file list.
        EXPECT_EQ(listed(*f.filLoadParams), QStringList({"LIBA.MPARAM", "LIBB.MPARAM"}));
        f.cmdCancel->click();
    });
    ASSERT_EQ(LibraryEntries(libB), QStringList({"M1#DUP", "M1#TWO", "M1#XYZ"}));
    ASSERT_EQ(LibraryEntries(libA), QStringList({"M1#ABC", "M1#DUP", "M1#NEW"}));

    openAndDrive([&](frmSimSetup& f) {
        // Both file lists start in their folders with their own kind of file.
        EXPECT_EQ(f.filLoadParams->Path(), libs);
        EXPECT_EQ(listed(*f.filLoadParams), QStringList({"LIBA.MPARAM", "LIBB.MPARAM"}));
        EXPECT_EQ(listed(*f.filModelparams), QStringList({"OTHER.SPARAM"}));
        f.TabParamSetup->setCurrentIndex(2);
        // A click on a file lists it with its first entry shown, as choosing it in the dialog does.
        f.filLoadParams->setCurrentRow(1);
        EXPECT_EQ(f.ogrdLoadlist->TextMatrix(4, 1), libB);
        EXPECT_EQ(listed(*f.lstLoadList), QStringList({"M1#DUP", "M1#TWO", "M1#XYZ"}));
        EXPECT_EQ(f.lblList->text(), QStringLiteral(" 3 item(s)"));
        EXPECT_EQ(f.ModelName, QStringLiteral("M1#DUP"));
        EXPECT_TRUE(f.cmdDelete->isEnabled());
        // A name both libraries hold is found in the first of the list; a find of the second entry of
        // a library lists it first and the others in directory order.
        f.txtFindLoad->setText(QStringLiteral("m1#dup more"));
        emit f.txtFindLoad->returnPressed();
        EXPECT_EQ(f.txtFindLoad->text(), QStringLiteral("M1#DUP"));
        EXPECT_EQ(f.ogrdLoadlist->TextMatrix(4, 1), libA);
        EXPECT_EQ(f.filLoadParams->FileName(), QStringLiteral("LIBA.MPARAM"));
        EXPECT_EQ(listed(*f.lstLoadList), QStringList({"M1#DUP", "M1#ABC", "M1#NEW"}));
        EXPECT_EQ(f.lblList->text(), QStringLiteral(" 3 item(s)"));
        EXPECT_EQ(f.ogrdLoadlist->TextMatrix(0, 1), QStringLiteral("M1#DUP"));
        f.txtFindLoad->setText(QStringLiteral("m1#two"));
        emit f.txtFindLoad->returnPressed();
        EXPECT_EQ(f.ogrdLoadlist->TextMatrix(4, 1), libB);
        EXPECT_EQ(listed(*f.lstLoadList), QStringList({"M1#TWO", "M1#DUP", "M1#XYZ"}));
        // A name no library holds is reported; list and sheet stay.
        f.txtFindLoad->setText(QStringLiteral("m1#none"));
        emit f.txtFindLoad->returnPressed();
        EXPECT_TRUE(window.calls.contains(QStringLiteral("error 218 M1#NONE")));
        EXPECT_EQ(f.ogrdLoadlist->TextMatrix(4, 1), libB);

        // Borrow tab: a path typed into the Library Path cell is listed on Enter, which the grid never
        // sees; the cell is a button again afterwards.
        f.TabParamSetup->setCurrentIndex(1);
        oxl::forms::O2kGrid& g = *f.ogrdSpicelist;
        g.setFocus();
        g.setCurrentCell(4, 1);
        QTest::keyClick(&g, typed.at(0).toLatin1());
        auto* editor = qobject_cast<QLineEdit*>(g.cellEditor());
        ASSERT_NE(editor, nullptr);
        oxl::testkit::typeKeys(editor, typed.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(g.TextMatrix(4, 1), typed);
        EXPECT_EQ(f.lblLibrary->text(), typed);
        EXPECT_EQ(listed(*f.lstBrowseList), QStringList({"D#TEST"}));
        EXPECT_EQ(f.lblCount->text(), QStringLiteral(" 1 item(s)"));
        EXPECT_EQ(g.cellKind(4, 1), oxl::forms::O2kGrid::CellKind::Button);
        // The new listing dropped the entry the Load tab showed.
        EXPECT_EQ(f.ModelName, QString());
        EXPECT_EQ(f.TempSymbolId, 0);
        // Load takes a model only once the user shows one of the typed library's entries.
        f.cmdLoadSpice->setEnabled(true);
        f.cmdLoadSpice->click();
        EXPECT_EQ(beeps(), 1);
        EXPECT_EQ(f.TabParamSetup->currentIndex(), 1);
        // The find of the Borrow tab searches the model folder's libraries.
        f.txtFind->setText(QStringLiteral("d#test"));
        emit f.txtFind->returnPressed();
        EXPECT_EQ(g.TextMatrix(4, 1), models + QStringLiteral("/OTHER.SPARAM"));
        EXPECT_EQ(g.TextMatrix(0, 1), QStringLiteral("D#TEST"));
        EXPECT_TRUE(f.cmdLoadSpice->isEnabled());
        EXPECT_EQ(f.TempSymbolId, -98);
        // The model shown on the Borrow tab is the one the Load tab's buttons act on.
        f.TabParamSetup->setCurrentIndex(2);
        script.onMessageBox(oxl::ui::containing(QStringLiteral("Delete:D#TEST from library: ")))
            .answer(oxl::ui::Answer::No);
        f.cmdDelete->click();
        EXPECT_EQ(LibraryEntries(libB), QStringList({"M1#DUP", "M1#TWO", "M1#XYZ"}));
        f.cmdClose->click();
    });
    EXPECT_EQ(S_Symbol(-98), 0);
    mm::setSpiceProfileFolder({});
}

// The Load tab shows and loads an entry from the library its Library Path row names when the entry is
// clicked, a path typed there included; a library that does not open is not the listed one: Copy and Delete
// of the name then shown still ask (the target library, the question naming no library) and then report
// that nothing could be copied (212) or deleted (213); no library changes.
TEST_F(SetupTest, LoadTabReadsTheClickedLibraryAndListsOnlyOneThatOpens) {
    divider();
    const QString libA = dir.filePath(QStringLiteral("LIBA.MPARAM")),
                  libB = dir.filePath(QStringLiteral("LIBB.MPARAM"));
    oxl::shr::SettingsService().WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir"), dir.path());
    openAndDrive([&](frmSimSetup& f) {
        // The same entry name in two libraries, R 2.2k in LIBA and 4.7k in LIBB.
        for (const auto& [value, target] :
             std::vector<std::pair<QString, QString>>{{"2.2k", libA}, {"4.7k", libB}}) {
            type(f, rowOf(f, QStringLiteral("R")), value);
            f.TabParamSetup->setCurrentIndex(3);
            f.ogrdSaveList->setTextMatrix(2, 1, QStringLiteral("abc"));
            emit f.ogrdSaveList->EditEnd(1, 2);
            script.onFileDialog().answer(target);
            f.cmdSave->click();
        }
        f.cmdCancel->click();
    });
    ASSERT_EQ(LibraryEntries(libA), QStringList({"M1#ABC"}));
    ASSERT_EQ(LibraryEntries(libB), QStringList({"M1#ABC"}));

    openAndDrive([&](frmSimSetup& f) {
        f.TabParamSetup->setCurrentIndex(2);
        script.onFileDialog().answer(libA);
        emit f.ogrdLoadlist->ButtonPress(1, 4);
        EXPECT_EQ(f.ListedLibrary, libA);
        // LIBB typed into the Library Path row: the next click on the entry reads it from there, and so
        // does Load.
        f.ogrdLoadlist->setTextMatrix(4, 1, libB);
        f.lstLoadList->setCurrentRow(-1);
        f.lstLoadList->setCurrentRow(0);
        EXPECT_EQ(f.CurrentLibrary, libB);
        EXPECT_EQ(f.ModelName, QStringLiteral("M1#ABC"));
        f.cmdLoad->click();
        EXPECT_EQ(f.TabParamSetup->currentIndex(), 0);
        EXPECT_EQ(f.ogrdPrimlist->TextMatrix(rowOf(f, QStringLiteral("R")), 1), QStringLiteral("4700"));

        // A chosen library that does not open: an empty list, no listed library.
        f.TabParamSetup->setCurrentIndex(2);
        script.onFileDialog().answer(dir.filePath(QStringLiteral("GONE.MPARAM")));
        emit f.ogrdLoadlist->ButtonPress(1, 4);
        EXPECT_EQ(f.lstLoadList->count(), 0);
        EXPECT_EQ(f.lblList->text(), QStringLiteral(" 0 item(s)"));
        EXPECT_EQ(f.ListedLibrary, QString());
        // A name composed on the Save tab is what Copy and Delete act on.
        f.TabParamSetup->setCurrentIndex(3);
        f.ogrdSaveList->setTextMatrix(2, 1, QStringLiteral("abc"));
        emit f.ogrdSaveList->EditEnd(1, 2);
        ASSERT_EQ(f.ModelName, QStringLiteral("M1#ABC"));
        f.TabParamSetup->setCurrentIndex(2);
        ASSERT_TRUE(f.cmdCopy->isEnabled());
        ASSERT_TRUE(f.cmdDelete->isEnabled());
        const size_t shownBefore = script.record().size();
        // Copy asks for the target library, which holds M1#ABC: the overwrite question; then nothing is
        // copied, and the user is told.
        script.onFileDialog().answer(libA);
        script
            .onMessageBox(oxl::ui::containing(QStringLiteral("Overwrite Model: M1#ABC in library: ") + libA))
            .answer(oxl::ui::Answer::Yes);
        window.calls.clear();
        f.cmdCopy->click();
        EXPECT_EQ(window.calls, QStringList({QStringLiteral("error 212 M1#ABC to lib: ") + libA}));
        // Delete asks, naming no library, and is told it failed.
        script.onMessageBox(oxl::ui::containing(QStringLiteral("Delete:M1#ABC from library: ?")))
            .answer(oxl::ui::Answer::Yes);
        window.calls.clear();
        f.cmdDelete->click();
        EXPECT_EQ(window.calls, QStringList({QStringLiteral("error 213 M1#ABC")}));
        EXPECT_EQ(f.lblList->text(), QStringLiteral(" 0 item(s)"));
        EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u'|').toStdString();
        QStringList asked;
        for (size_t i = shownBefore; i < script.record().size(); ++i)
            asked << oxl::ui::kindName(script.record()[i].kind);
        EXPECT_EQ(asked.size(), 3) << asked.join(u',').toStdString();
        f.cmdCancel->click();
    });
    EXPECT_EQ(LibraryEntries(libA), QStringList({"M1#ABC"}));
    EXPECT_EQ(LibraryEntries(libB), QStringList({"M1#ABC"}));
}

TEST(ParamEntryNames, FunctionNumberHashAndId) {
    EXPECT_EQ(ParamEntryName(-5, QStringLiteral("abc")), QStringLiteral("M5#ABC"));
    EXPECT_EQ(ParamEntryName(12, QStringLiteral("opamp")), QStringLiteral("12#OPAMP"));
    EXPECT_EQ(ParamEntryName(-5, QStringLiteral("abcdefghijkl")), QStringLiteral("M5#ABCDEFGHIJKL"));  // 15
    EXPECT_EQ(ParamEntryName(-5, QStringLiteral("abcdefghijklm")), QString());                         // 16
}

TEST(SimParamSampleText, FieldsUnitsAndChoices) {
    const SimParamSample s =
        ParseSimParamSample(QStringLiteral(" FAMILY \t CMOS5 \tLogic family [V] { TTL , CMOS5 }"));
    EXPECT_EQ(s.Name, QStringLiteral("FAMILY"));
    EXPECT_EQ(s.Values, QStringList({"CMOS5", "TTL", "CMOS5"}));
    EXPECT_EQ(DescriptionUnit(s.Description), QStringLiteral("V"));
    EXPECT_EQ(ParseSimParamSample(QStringLiteral("R\t1k")).Name, QString());
    EXPECT_EQ(ParseSimParamSample(QStringLiteral("C\t1u\tCap {  }")).Values.size(), 1);
    EXPECT_EQ(DescriptionUnit(QStringLiteral("Width [mm")), QString());
    EXPECT_TRUE(LooksLikeNumber(QStringLiteral(" -2.2k")));
    EXPECT_TRUE(LooksLikeNumber(QStringLiteral(".5")));
    EXPECT_FALSE(LooksLikeNumber(QStringLiteral("abc")));
    EXPECT_FALSE(LooksLikeNumber(QStringLiteral("")));
}

}  // namespace
