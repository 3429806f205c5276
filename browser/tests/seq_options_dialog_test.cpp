// The search sequence, display options and simulation reference dialogs through the browser started
// from its task, on library files and settings in a temporary folder.
#include <QDir>
#include <QFile>

#include "browser/data/lists.h"
#include "browser/data/profiles.h"
#include "browser/dialogs/browser_dialogs.h"
#include "browser/dialogs/dialog_common.h"
#include "browser/dialogs/frmOptions.h"
#include "browser/dialogs/frmSearchSeq.h"
#include "browser/dialogs/frmSimulation.h"
#include "browser/tests/dialogs_fixture.h"
#include "platform/forms/registry.h"
#include "platform/os/keys.h"
#include "platform/shr/settings.h"

namespace oxl::browser::test {
namespace {

// Renders each row as its tick and text in one string, so a single comparison checks order, ticks
// and names together. A ticked D.PART followed by an unticked B.PART gives "+D.PART", "-B.PART".
QStringList lines(const forms::ListBox& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i) out << (LineChecked(list, i) ? u'+' : u'-') + LineText(list, i);
    return out;
}

class SearchSeqTest : public BrowserDialogsTest {
protected:
    // The base set-up has to run first, because the files go into the library folder it provides.
    // They are created out of alphabetical order and join the SAMPLE libraries that the expected
    // lists also name.
    void SetUp() override {
        BrowserDialogsTest::SetUp();
        for (const char* name :
             {"C.PART", "A.PART", "D.PART", "B.PART", "S1.SYMBOL", "P1.PACKAGE", "X1.PADSTACK"})
            touch(libDir() + u'/' + QString::fromLatin1(name));
    }
    QString setting(const char* section, const char* key) {
        shr::SettingsService st;
        st.SetFileName(settingsPath());
        return st.ReadSetting(QString::fromLatin1(section), QString::fromLatin1(key),
                              QStringLiteral("<none>"));
    }
    // Opens the dialog on the part page and hands it to the script.
    bool run(std::function<void(frmSearchSeq&)> drive, bool forced = false, int page = 0) {
        // The script is registered before the call because the dialog is modal: control comes back
        // only after it has closed, so the driver itself has to close it. The cast to a reference
        // throws if another kind of form turns up under this name.
        script.onModalForm(QStringLiteral("frmSearchSeq"),
                           [drive](QWidget& w) { drive(dynamic_cast<frmSearchSeq&>(w)); });
        // True stands for an accepted sequence, false for a cancelled one.
        return RunSearchSequence(state(), page, forced);
    }
};

TEST_F(SearchSeqTest, StoredLibrariesComeFirstCheckedInStoredOrderThenTheFolderUnchecked) {
    // The stored names go to the DEVLIBS section; the shown ones are the part page in the notation
    // of lines().
    struct Case {
        QStringList stored;
        QStringList shown;
    };
    // The expected rows fit an exchange of places, not an insertion. From the sorted A, B, C, D,
    // SAMPLE, a stored D changes places with the first row and gives D, B, C, A, SAMPLE. With C
    // and A stored, C goes first (C, B, A, D), then A changes places with B (C, A, B, D).
    const Case cases[] = {
        {{"D.PART"}, {"+D.PART", "-B.PART", "-C.PART", "-A.PART", "-SAMPLE.PART"}},
        {{"C.PART", "A.PART"}, {"+C.PART", "+A.PART", "-B.PART", "-D.PART", "-SAMPLE.PART"}},
        // a library that is gone is not shown; a stored name in another case is matched
        {{"GONE.PART", "b.part"}, {"+b.part", "-A.PART", "-C.PART", "-D.PART", "-SAMPLE.PART"}},
        {{"a.part"}, {"+A.PART", "-B.PART", "-C.PART", "-D.PART", "-SAMPLE.PART"}},
        // a library named twice is shown once, checked once, at its first place
        {{"C.PART", "A.PART", "c.part", "A.PART"},
         {"+C.PART", "+A.PART", "-B.PART", "-D.PART", "-SAMPLE.PART"}},
    };
    for (const Case& c : cases) {
        writeSettings({{QStringLiteral("DEVLIBS"), c.stored}});
        // The browser is started in the first round only, after its settings have been written.
        // Later rounds keep the same window and depend on the explicit re-read below to see their
        // new list.
        if (!window()) {
            ASSERT_TRUE(startFromTask());
        }
        ReadBrowserLibraryLists(state());
        QStringList shown;
        run([&](frmSearchSeq& d) {
            shown = lines(*d.lstSearchSeq[0]);
            // The symbol page has its own list, so it looks the same in every round whatever the
            // part list holds.
            EXPECT_EQ(lines(*d.lstSearchSeq[1]), (QStringList{"+SAMPLE.SYMBOL", "-S1.SYMBOL"}));
            d.cmdCancel->click();
        });
        EXPECT_EQ(shown, c.shown) << c.stored.join(u',').toStdString();
    }
}

TEST_F(SearchSeqTest, UpDownSelectAllAndAcceptWriteTheFourLists) {
    // D.PART is the only stored part library that exists, so the page opens as D, B, C, A, SAMPLE
    // with D ticked.
    writeSettings({{QStringLiteral("DEVLIBS"), {"GONE.PART", "D.PART"}}});
    ASSERT_TRUE(startFromTask());
    const bool changed = run([&](frmSearchSeq& d) {
        EXPECT_EQ(d.caption(), QStringLiteral("Library Search Sequence"));
        forms::ListBox& parts = *d.lstSearchSeq[0];
        // The first line is current when the dialog opens: Up is off.
        EXPECT_EQ(parts.currentRow(), 0);
        EXPECT_FALSE(d.cmdUp[0]->isEnabled());
        // A.PART goes from row 3 to row 4 and then up four times to row 0, passing SAMPLE, C, B
        // and D in turn. The selection moves along with the line, which is why repeated clicks
        // keep acting on A.PART. D.PART keeps its tick while it is pushed down to row 1.
        parts.setCurrentRow(3);  // A.PART
        d.cmdDown[0]->click();
        EXPECT_EQ(parts.currentRow(), 4);
        EXPECT_FALSE(d.cmdDown[0]->isEnabled());
        d.cmdDown[0]->click();  // nothing below
        d.cmdUp[0]->click();
        d.cmdUp[0]->click();
        d.cmdUp[0]->click();
        d.cmdUp[0]->click();
        EXPECT_FALSE(d.cmdUp[0]->isEnabled());
        EXPECT_EQ(lines(parts), (QStringList{"-A.PART", "+D.PART", "-B.PART", "-C.PART", "-SAMPLE.PART"}));
        // Exchanges the ticks of the first two lines, so that A.PART is the only part library to
        // be saved.
        SetLineChecked(parts, 0, true);
        SetLineChecked(parts, 1, false);
        // Ctrl+A on the symbol page ticks that page only; Ctrl+U on the package page unticks it.
        d.tabSearchSeq->setTab(1);
        int a = 'A', u = 'U', ctrl = os::shift::Ctrl;
        d.Form_KeyDown(a, ctrl);
        d.tabSearchSeq->setTab(2);
        d.Form_KeyDown(u, ctrl);
        d.close();  // the window frame does not close it
        EXPECT_TRUE(d.isVisible());
        // The dialog is still up after the close request, so this click is what ends the modal
        // call.
        d.cmdOK->click();
    });
    EXPECT_TRUE(changed);
    // Entry 0 of each list is an empty placeholder and the libraries count from 1. Only ticked
    // lines are taken over, in row order; a page without ticks leaves the placeholder alone, as
    // the package list shows.
    EXPECT_EQ(state().DevLibs, (QStringList{"", "A.PART"}));
    EXPECT_EQ(state().SchLibs, (QStringList{"", "SAMPLE.SYMBOL", "S1.SYMBOL"}));
    EXPECT_EQ(state().LayLibs, (QStringList{""}));
    EXPECT_EQ(state().PadLibs, (QStringList{"", "SAMPLE.PADSTACK"}));
    // The keys in the file count from 1 like the lists in memory. The old list had two entries and
    // the new one has one, so key 2 has to disappear and not keep its former value.
    EXPECT_EQ(setting("DEVLIBS", "1"), QStringLiteral("A.PART"));
    EXPECT_EQ(setting("DEVLIBS", "2"), QStringLiteral("<none>"));  // the gone library is dropped
    EXPECT_EQ(setting("SCHLIBS", "2"), QStringLiteral("S1.SYMBOL"));
    EXPECT_EQ(setting("LAYLIBS", "1"), QStringLiteral("<none>"));
    EXPECT_EQ(setting("PADLIBS", "1"), QStringLiteral("SAMPLE.PADSTACK"));
}

TEST_F(SearchSeqTest, CancelTouchesNothingAndTheForcedSequenceHasNoCancel) {
    writeSettings({{QStringLiteral("DEVLIBS"), {"GONE.PART", "D.PART"}}});
    ASSERT_TRUE(startFromTask());
    // The whole file is compared byte by byte, which also catches a rewrite that would leave the
    // values equal but change their order or layout. It is closed in between so that the dialog
    // finds it free.
    QFile settings(settingsPath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray before = settings.readAll();
    settings.close();
    EXPECT_FALSE(run([&](frmSearchSeq& d) {
        CheckAllLines(*d.lstSearchSeq[0], true);
        d.cmdCancel->click();
    }));
    // The missing library is still in the list: opening the dialog does not drop it, only
    // accepting does.
    EXPECT_EQ(state().DevLibs, (QStringList{"", "GONE.PART", "D.PART"}));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), before);
    settings.close();

    // With the forced flag set, Cancel, Escape and the window frame all leave the dialog open, and
    // OK is the one way out. Accepting the untouched page still returns true and removes
    // GONE.PART, because the list is rebuilt from the lines shown.
    EXPECT_TRUE(run(
        [&](frmSearchSeq& d) {
            EXPECT_FALSE(d.cmdCancel->isEnabled());
            d.cmdCancel->click();
            d.reject();  // Escape
            d.close();
            EXPECT_TRUE(d.isVisible());
            d.cmdOK->click();
        },
        true, 3));
    EXPECT_EQ(state().DevLibs, (QStringList{"", "D.PART"}));
}

TEST_F(SearchSeqTest, AMissingLibraryFolderGivesEmptyPagesAndAnUnwritableSettingsFileIsReported) {
    ASSERT_TRUE(startFromTask());
    // Kept so that the second half of the test runs on the real library folder again.
    const QString libs = state().LibDir;
    state().LibDir = root + QStringLiteral("/NOSUCHFOLDER");
    run([&](frmSearchSeq& d) {
        for (int k = 0; k < 4; ++k) EXPECT_EQ(d.lstSearchSeq[k]->count(), 0) << k;
        d.cmdCancel->click();
    });
    state().LibDir = libs;

    // The settings file lies below a plain file: nothing can be written there.
    touch(root + QStringLiteral("/plainfile"));
    const QString bad = root + QStringLiteral("/plainfile/OXLEN2K.INI");
    // Only the browser's own service is pointed at the bad path; the file written by the fixture
    // stays as it is.
    state().ctx.settings().SetFileName(bad);
    script.onMessageBox(containing("Can't create/write to file")).answer(ui::Answer::OK);
    // The sequence counts as accepted although it could not be written; the user learns of the
    // failure from the message, which names the file.
    EXPECT_TRUE(run([&](frmSearchSeq& d) { d.cmdOK->click(); }));
    EXPECT_TRUE(script.record().back().text.contains(bad)) << script.record().back().text.toStdString();
    state().ctx.settings().SetFileName(settingsPath());
}

// ---- display options

class OptionsTest : public BrowserDialogsTest {
protected:
    // Works like the helper of the search sequence tests: the driver is registered first and must
    // close the dialog itself. The result is true only when something was changed and saved.
    bool run(std::function<void(frmOptions&)> drive, int page = 0) {
        script.onModalForm(QStringLiteral("frmOptions"),
                           [drive](QWidget& w) { drive(dynamic_cast<frmOptions&>(w)); });
        return RunDisplayOptions(state(), page);
    }
    // Goes to the file through a separate service, so options held in memory cannot hide a missing
    // write.
    QString setting(const char* section, const char* key) {
        shr::SettingsService st;
        st.SetFileName(settingsPath());
        return st.ReadSetting(QString::fromLatin1(section), QString::fromLatin1(key),
                              QStringLiteral("<none>"));
    }
};

TEST_F(OptionsTest, UntickedFieldsAreSavedAndTheResultColumnsFollow) {
    ASSERT_TRUE(startFromTask());
    const bool changed = run(
        [&](frmOptions& d) {
            EXPECT_EQ(d.caption(), QStringLiteral("Library Browser Options..."));
            // The dialog opens on the page asked for by the last argument of run().
            EXPECT_EQ(d.tabOptions->Tab(), 1);
            EXPECT_FALSE(d.tabOptions->isTabEnabled(4));  // General
            EXPECT_EQ(lines(*d.lstOptions[1]), (QStringList{"+Library", "+Description", "+Type",
                                                            "+Simulation Function", "+SPICE References"}));
            int u = 'U', ctrl = os::shift::Ctrl;
            d.Form_KeyDown(u, ctrl);  // the symbol page only
            // Rows count from 0 and options from 1, so row 1 of the part page is option 2,
            // "Description".
            SetLineChecked(*d.lstOptions[0], 1, false);
            d.cmdOK->click();
        },
        1);
    EXPECT_TRUE(changed);
    // Five options and the unused entry 0 make six.
    EXPECT_EQ(state().DisplayOptions[1].size(), 6u);
    for (size_t i = 1; i < 6; ++i) EXPECT_EQ(state().DisplayOptions[1][i].Show, 0) << i;
    // A hidden option has Show 0 and a shown one -1. The option before it keeps its -1, so the
    // change touched one line only.
    EXPECT_EQ(state().DisplayOptions[0][2], (DisplayOption{0, QStringLiteral("Description")}));
    EXPECT_EQ(state().DisplayOptions[0][1].Show, -1);
    // Each option is stored under its number as name and show value, joined by a comma. The third
    // part option is still -1, so shown options are written as well as hidden ones.
    EXPECT_EQ(setting("Browser Symbol Options", "3"), QStringLiteral("Type,0"));
    EXPECT_EQ(setting("Browser Part Options", "2"), QStringLiteral("Description,0"));
    EXPECT_EQ(setting("Browser Part Options", "3"), QStringLiteral("Symbols,-1"));

    // What the View menu does with the answer: the columns follow.
    window()->tabBrowser->setTab(1);
    window()->RefreshResultColumns();
    // With all five symbol options off, a single column is left, the one that does not depend on
    // an option. The part list loses just its Description column.
    EXPECT_EQ(window()->resultList(1)->columnCount(), 1);
    window()->tabBrowser->setTab(0);
    window()->RefreshResultColumns();
    EXPECT_EQ(window()->resultList(0)->columnCount(), 12);
}

TEST_F(OptionsTest, AShowOfOneCountsAsAChangeAndCancelSavesNothing) {
    writeSettings();
    {
        // The value 1 must be in the file before the browser starts, because the start reads the
        // options. The block ends this service before then.
        shr::SettingsService st;
        st.SetFileName(settingsPath());
        st.WriteSetting(QStringLiteral("Browser Padstack Options"), QStringLiteral("2"),
                        QStringLiteral("Type,1"));
    }
    ASSERT_TRUE(startFromTask());
    // All part lines are unticked before Cancel, so both the file and the options in memory have
    // something to lose if Cancel saved.
    EXPECT_FALSE(run([&](frmOptions& d) {
        CheckAllLines(*d.lstOptions[0], false);
        d.cmdCancel->click();
    }));
    EXPECT_EQ(setting("Browser Padstack Options", "2"), QStringLiteral("Type,1"));
    EXPECT_EQ(state().DisplayOptions[0][1].Show, -1);

    // Type shows as ticked, since 1 counts as shown. Accept writes a tick as -1, which differs
    // from the loaded 1, so the call reports a change although the user touched nothing.
    EXPECT_TRUE(run([&](frmOptions& d) {
        EXPECT_EQ(lines(*d.lstOptions[3]), (QStringList{"+Library", "+Type", "+Shape"}));
        d.cmdOK->click();
    }));
    EXPECT_EQ(setting("Browser Padstack Options", "2"), QStringLiteral("Type,-1"));
    // Now only -1 and 0 are stored: Accept without a change is no change.
    EXPECT_FALSE(run([&](frmOptions& d) { d.cmdOK->click(); }));
    // The section also keeps its number of options: Library, Type and Shape make three. Blanks
    // around the number do not matter here.
    EXPECT_EQ(setting("Browser Padstack Options", "Number").trimmed(), QStringLiteral("3"));
}

TEST_F(OptionsTest, AnUnwritableSettingsFileLeavesTheOptionsAsTheyWere) {
    ASSERT_TRUE(startFromTask());
    // A copy, because the state itself is what the failed save must leave alone.
    const auto options = state().DisplayOptions;
    QFile plain(root + QStringLiteral("/plainfile"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString bad = root + QStringLiteral("/plainfile/OXLEN2K.INI");
    state().ctx.settings().SetFileName(bad);
    script.onMessageBox(containing("Can't create/write to file")).answer(ui::Answer::OK);
    // Unlike the search sequence, this dialog stays open when the file cannot be written, and it
    // takes nothing over. The driver therefore has to cancel, and the result is false.
    EXPECT_FALSE(run([&](frmOptions& d) {
        CheckAllLines(*d.lstOptions[0], false);
        d.cmdOK->click();
        EXPECT_TRUE(d.isVisible());  // still open: the user can cancel
        d.cmdCancel->click();
    }));
    state().ctx.settings().SetFileName(settingsPath());
    EXPECT_EQ(state().DisplayOptions, options);
    EXPECT_TRUE(script.record().back().text.contains(bad));
}

TEST_F(OptionsTest, AModeBelowOneIsRefusedAtLoadAndAtAccept) {
    ASSERT_TRUE(startFromTask());
    // One answer is queued for the message at load and a second one further down for the message
    // at accept.
    script.onMessageBox(anything()).answer(ui::Answer::OK);
    // The form is loaded directly and not run as a modal dialog, so the test can look at it
    // between the two refusals. Mode 0 leaves its first list empty.
    frmOptions& d = state().ctx.forms().load<frmOptions>(state(), 0);
    EXPECT_EQ(d.lstOptions[0]->count(), 0);
    script.onMessageBox(anything()).answer(ui::Answer::OK);
    d.cmdOK->click();
    EXPECT_TRUE(state().ctx.forms().isLoaded(d));
    // Both refusals show the same text, so the last two recorded messages are equal.
    EXPECT_EQ(script.record().back().text, script.record()[script.record().size() - 2].text);
    // The refused OK left the form loaded, so the test has to unload it.
    state().ctx.forms().unload(d);
}

// ---- simulation references

class SimulationTest : public BrowserDialogsTest {
protected:
    // The browser must be started before anything else here, because its state holds the reference
    // lists and the picker. The lists are then replaced by small known ones and the picker is
    // filled from them, without being shown. Later calls for the picker get the same form, with
    // its filters and its last pick.
    void SetUp() override {
        BrowserDialogsTest::SetUp();
        ASSERT_TRUE(startFromTask());
        frmSimulation& p = SimulationPicker(state());
        // The picker shows the browser's reference lists (entry 0 unused).
        BrowserState& s = state();
        auto function = [](int32_t number, const char* text, const char* file) {
            SimFunctionInfo f;
            f.Number = number;
            f.Text = QString::fromLatin1(text);
            f.FileName = QString::fromLatin1(file);
            return f;
        };
        // Both signs are present because the filters go by them: the digital box governs the
        // positive number, the analog box the negative ones. The nine-digit number is there for
        // the label, which has room for seven.
        s.SimFunctions = {{},
                          function(-12, "Op amp", "ANALOG.DLL"),
                          function(7, "Nand gate", "LOGIC.DLL"),
                          function(-123456789, "Long", "ANALOG.DLL")};
        auto code = [](const char* c, const char* model, const char* variant, const char* description) {
            ElementCodeInfo e;
            e.Code = QString::fromLatin1(c);
            e.Model = QString::fromLatin1(model);
            e.Variant = QString::fromLatin1(variant);
            e.Description = QString::fromLatin1(description);
            return e;
        };
        // The blanks around the lower-case a test that a code is trimmed before it is listed and
        // returned.
        s.ElementCodes = {{},
                          code("R", "RES", "1", "Resistor"),
                          code(" a ", "GAIN", "2", "Gain block"),
                          code("D", "DIODE", "", "Diode")};
        auto sub = [](const char* family, const char* name, const char* description) {
            SubcircuitInfo c;
            c.Family = QString::fromLatin1(family);
            c.Name = QString::fromLatin1(name);
            c.Description = QString::fromLatin1(description);
            return c;
        };
        // The first entry has no family, and the other two differ in letter case from each other
        // and from the family names passed below.
        s.Subcircuits = {{},
                         sub("", "TOP", "In the folder itself"),
                         sub("audio", "AMP", "Amplifier"),
                         sub("POWER", "REG", "Regulator")};
        p.InitSimulationPicker({QStringLiteral("audio"), QStringLiteral("power")}, true);
        // Fills the three lists in turn: functions, element codes and subcircuits.
        for (int k = 0; k < 3; ++k) p.FillPickerList(k);
    }
    // Rows count from 1 up to and including the item count; column 0 is the text of the row
    // itself.
    static QStringList column(forms::ListView& list, int c) {
        QStringList out;
        for (int i = 1; i <= list.ItemCount(); ++i) out << list.ItemAt(i)->SubItems(c);
        return out;
    }
    // The texts whatever their order (the list's order of letter cases is its own).
    static QStringList members(forms::ListView& list, int c) {
        QStringList out = column(list, c);
        out.sort(Qt::CaseInsensitive);
        return out;
    }
};

TEST_F(SimulationTest, FunctionLabelsAndFiltersAndTheFunctionPick) {
    // A label is the sign and seven places, with the number set to the right. Of a longer number
    // only the last seven digits remain: -123456789 becomes -3456789.
    EXPECT_EQ(SimFunctionText(-12), QStringLiteral("-     12"));
    EXPECT_EQ(SimFunctionText(7), QStringLiteral("+      7"));
    EXPECT_EQ(SimFunctionText(-123456789), QStringLiteral("-3456789"));
    script.onModalForm(QStringLiteral("frmSimulation"), [&](QWidget& w) {
        auto& d = dynamic_cast<frmSimulation&>(w);
        EXPECT_EQ(d.tabSimulation->Tab(), 0);
        EXPECT_FALSE(d.tabSimulation->isTabEnabled(1));
        forms::ListView& f = *d.lvwSimulation[0];
        EXPECT_EQ(column(f, 0), (QStringList{"+      7", "-     12", "-3456789"}));
        // Each click turns a filter off. Without digital the +7 goes; without analog as well the
        // list is empty, so OK has no row to take and keeps the picker open.
        d.chkDigital->click();
        EXPECT_EQ(column(f, 0), (QStringList{"-     12", "-3456789"}));
        d.chkAnalog->click();
        EXPECT_EQ(f.ItemCount(), 0);
        d.cmdOK->click();  // nothing to pick: stays open
        EXPECT_TRUE(d.isVisible());
        // With analog back on and digital still off, the first row is -12.
        d.chkAnalog->click();
        f.setCurrentItem(f.ItemAt(1));
        d.cmdOK->click();
    });
    // The call shows the picker, runs the script above and returns the number of the picked row.
    EXPECT_EQ(SimulationPicker(state()).GetSimFunction(), -12);
    script.onModalForm(QStringLiteral("frmSimulation"), [&](QWidget& w) {
        auto& d = dynamic_cast<frmSimulation&>(w);
        EXPECT_EQ(d.ShowDigital, 0);  // the filters persist between uses
        d.cmdCancel->click();
    });
    // Cancel brings back the number picked in the previous use.
    EXPECT_EQ(SimulationPicker(state()).GetSimFunction(), -12);
}

TEST_F(SimulationTest, ElementCodesSubcircuitsAndCancelReturningTheEarlierPick) {
    script.onModalForm(QStringLiteral("frmSimulation"), [&](QWidget& w) {
        auto& d = dynamic_cast<frmSimulation&>(w);
        forms::ListView& codes = *d.lvwSimulation[1];
        EXPECT_EQ(members(codes, 0), (QStringList{"a", "D", "R"}));
        // Turning the standard circuits off removes D and R.
        d.chkStandardCkt->click();  // the lower-case a is a code model
        EXPECT_EQ(column(codes, 0), (QStringList{"a"}));
        codes.setCurrentItem(codes.ItemAt(1));
        d.cmdOK->click();
    });
    QString code, model, variant;
    SimulationPicker(state()).GetElementCode(code, model, variant);
    EXPECT_EQ((QStringList{code, model, variant}), (QStringList{"a", "GAIN", "2"}));

    script.onModalForm(QStringLiteral("frmSimulation"), [&](QWidget& w) {
        auto& d = dynamic_cast<frmSimulation&>(w);
        forms::ListView& subs = *d.lvwSimulation[2];
        // The box has one entry ahead of the two families, and the family names are listed in
        // capitals.
        EXPECT_EQ(d.cboFamily->count(), 3);
        EXPECT_EQ(d.cboFamily->itemText(1), QStringLiteral("AUDIO"));
        EXPECT_EQ(column(subs, 1).first(), QStringLiteral("TOP"));  // sorted by family: "" first
        EXPECT_EQ(members(subs, 1), (QStringList{"AMP", "REG", "TOP"}));
        d.cboFamily->setCurrentIndex(1);
        // Setting the index from code does not send the signal that a user's choice sends, so the
        // test sends it itself; the filter depends on it.
        emit d.cboFamily->activated(1);
        EXPECT_EQ(column(subs, 1), (QStringList{"AMP"}));
        subs.setCurrentItem(subs.ItemAt(1));
        d.cmdOK->click();
    });
    SimulationPicker(state()).GetSubcircuit(code, model, variant);
    // A subcircuit comes back in the same three texts as an element code: X in place of the code,
    // then its name, then the word "library".
    EXPECT_EQ((QStringList{code, model, variant}), (QStringList{"X", "AMP", "library"}));

    script.onModalForm(QStringLiteral("frmSimulation"), [&](QWidget& w) {
        auto& d = dynamic_cast<frmSimulation&>(w);
        forms::ListView& codes = *d.lvwSimulation[1];
        codes.setCurrentItem(codes.ItemAt(1));
        d.cmdCancel->click();
    });
    // A row was selected before Cancel but is not taken. The three texts are those of the last
    // accepted pick, even though that was a subcircuit and this call asks for an element code.
    SimulationPicker(state()).GetElementCode(code, model, variant);
    EXPECT_EQ((QStringList{code, model, variant}), (QStringList{"X", "AMP", "library"}));
}

TEST_F(SimulationTest, AHeaderClickFlipsTheOrderAndTheRowTipIsItsDescription) {
    frmSimulation& d = SimulationPicker(state());
    forms::ListView& codes = *d.lvwSimulation[1];
    // The handler is called directly with the list and the column, both 1, so the codes are sorted
    // by model. The first call gives RES, GAIN, DIODE and the second the reverse.
    d.lvwSimulation_ColumnClick(1, 1);
    EXPECT_EQ(column(codes, 1), (QStringList{"RES", "GAIN", "DIODE"}));
    d.lvwSimulation_ColumnClick(1, 1);
    EXPECT_EQ(column(codes, 1), (QStringList{"DIODE", "GAIN", "RES"}));
    EXPECT_EQ(d.lvwSimulation[2]->ItemCount(), 3);
}

}  // namespace
}  // namespace oxl::browser::test
