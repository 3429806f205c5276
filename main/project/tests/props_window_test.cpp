// The project properties window, the aperture dialog, the compaction task and the older-release upgrade,
// each reached through the real main window over the shipped installation data.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "main/host/module_host.h"
#include "main/project/OPTNINPT.h"
#include "main/project/POSTAPT.h"
#include "main/project/PropOxlMain.h"
#include "main/project/compaction.h"
#include "main/project/upgrade.h"
#include "main/settings/sections.h"
#include "main/window/OXLPRJMAIN.h"
#include "main/window/firststart.h"
#include "main/window/tests/main_window_fixture.h"
#include "oxlkrn/kernel.h"
#include "platform/forms/registry.h"
#include "platform/outside/standins.h"
#include "platform/shr/settings.h"
#include "platform/testkit/input.h"
#include "platform/testkit/testkit.h"
#include "shared/module_context.h"
#include "shared/services/info_box.h"

// GoogleTest looks for this in the global namespace, where QString lives. It has the same
// signature as the one in project_fixture.h, so a source file may have one or the other but not
// both.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace oxl::main {
namespace {

using ui::Answer;
using ui::containing;

// Reads one entry of the kernel's system tables as four raw bytes. In these tests entry 13 belongs
// to row 1 of the properties list and entry 14 to row 2.
int32_t table(int n) {
    int32_t v = 0;
    E_MemCopy(&v, E_SysTable(n), 4);
    return v;
}
void setTable(int n, int32_t v) {
    E_MemCopy(E_SysTable(n), &v, 4);
}
// Array indexes count from 1. A failed read is reported, and the record comes back as it was.
KItemRecord item(int32_t array, int32_t index) {
    KItemRecord rec;
    EXPECT_NE(I_ReadItem(OA_Object(array, index), rec), 0);
    return rec;
}

class PropsWindowTest : public testing::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // A fatal failure in the base SetUp ends just that function, so it has to be asked for
        // here before the window is loaded.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(job.isValid());
        load();
        ASSERT_FALSE(window->isUnloaded()) << window->startupFailure().toStdString();
    }
    // The task numbers used below are 12 for the project properties, 45 for the compaction and 49
    // for the aperture dialog.
    void task(int n) { window->moduleHost().ActivateApps(QStringLiteral("TSK,%1").arg(n)); }
    // Gives null once the window is closed, which is how the tests tell an accepted dialog from a
    // refused one.
    PropOxlMain* properties() { return ctx->forms().find<PropOxlMain>(); }
    QString file(const QString& name) const { return job.filePath(name); }
    static void sqlExec(const QString& path, const char* sql) {
        sqlite3* s = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &s), SQLITE_OK);
        // EXPECT and not ASSERT, so that the connection is closed after a failed statement too.
        EXPECT_EQ(sqlite3_exec(s, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(s);
        sqlite3_close(s);
    }
    // Saves the open project under the file (the project stays open under that name).
    void saveAs(const QString& path) {
        // The dialog opens inside Act_SaveProjAs, so its answer must be waiting first.
        script.onFileDialog().answer(path);
        window->Act_SaveProjAs();
        ASSERT_EQ(window->project().state().ProjectPath, path);
    }

    QTemporaryDir job;
};

// ---- project properties

class PropertiesTest : public PropsWindowTest {
protected:
    // Two circuits; the symbol AMP placed twice in the first and once in the second, each component with a
    // name text (role 2), a description text (role 4) and a pinout text.
    void SetUp() override {
        PropsWindowTest::SetUp();
        if (HasFatalFailure()) return;
        // The outline (item 1) has width 1000 and the name text (item 2) width 700, so a change to
        // the wrong one shows.
        sym = S_CreateSymbol(0, "AMP");
        O_Mask(S_Symbol(sym), 1, -1);
        KItemRecord box;
        box.kind = 3;
        box.k1 = box.k2 = 254000;
        box.width = 1000;
        ASSERT_NE(OA_Add(S_SymbolItemArray(sym), I_MakeItem(box)), 0);
        ASSERT_NE(OA_Add(S_SymbolItemArray(sym), I_MakeText(0, 0, 0, 10, 10, "COMPNAME", 130, 33, 700)), 0);
        main = DB_CurHier();
        second = DB_CreateHierarchy(0, "SECOND");
        // The page goes to the current circuit, so the new circuit is made current before its page
        // is created.
        ASSERT_NE(DB_SetCurHier(second), 0);
        ASSERT_NE(DB_CreatePage(0, "MAINPAGE"), 0);
        const char* names[] = {"A1", "A2", "A3"};
        int n = 0;
        for (int32_t h : {main, main, second}) {
            // Components are created in the current circuit, so it is switched for each one.
            ASSERT_NE(DB_SetCurHier(h), 0);
            const int32_t c = C_CreateComponent(0, names[n++], 1, 0, sym, 1, 0, 0, 0);
            ASSERT_GT(c, 0);
            // The role lies in the bits of 30: 130 & 30 = 2 for the name, 132 & 30 = 4 for the
            // description and 144 & 30 = 16 for the pinout.
            for (int32_t attribute : {130, 132, 144}) {
                const int32_t t = I_MakeText(0, 0, 0, 10, 10, "T", attribute, 33, 600);
                // A gap of 55 and two style bytes are set so that a later check can show that a
                // change of width leaves them alone.
                I_ChangeItemGap(t, 55);
                I_ChangeItemAttr(t, attribute, 33, 32, 600);  // the second style byte carries bit 32
                ASSERT_NE(OA_Add(C_CompTextArray(c), t), 0);
            }
            // The id is kept with its circuit because it can be looked up only while that circuit
            // is current.
            comps.push_back({h, c});
        }
        DB_SetCurHier(main);
        setTable(13, 2000);
        // Clears the mark left by the preparation, so that a set mark later comes from the window.
        window->project().SetProjectChanged(0);
        setTable(14, 1500);
    }
    PropOxlMain& open() {
        task(12);
        PropOxlMain* w = properties();
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(w && w->isVisible());
        return *w;
    }
    // The stroke widths of the components' texts (three per component, in their order).
    std::vector<KItemRecord> texts() {
        std::vector<KItemRecord> out;
        const int32_t keep = DB_CurHier();
        for (auto [h, c] : comps) {
            DB_SetCurHier(h);
            for (int i = 1; i <= 3; ++i) out.push_back(item(C_CompTextArray(c), i));
        }
        DB_SetCurHier(keep);
        return out;
    }

    int32_t sym = 0, main = 0, second = 0;
    std::vector<std::pair<int32_t, int32_t>> comps;
};

TEST_F(PropertiesTest, PercentageChangesTablesOutlinesOnceAndOnlyCheckedTexts) {
    PropOxlMain& w = open();
    EXPECT_EQ(w.caption(), QStringLiteral("Project Properties"));
    EXPECT_EQ(w.ogrdSettings->TextMatrix(1, 2), w.lengthText(2000));
    w.cboMode->setCurrentIndex(1);  // Percentage
    // A percentage has no unit, so the unit box is off in this mode.
    EXPECT_FALSE(w.cboUnits->isEnabled());
    setTable(13, 3000);  // a value changed after the window was filled: the percentage applies to it
    // Row 1 is the bus width, row 3 the symbol outlines and row 7 the name texts.
    for (int row : {1, 3, 7}) {
        // The test sets the cells from code and then calls the handlers itself, in the order of a
        // user: tick, type, commit.
        w.ogrdSettings->setCellChecked(1, row, true);
        w.checkChanged(row, true);
        w.ogrdSettings->setTextMatrix(row, 2, QStringLiteral("200%"));
        w.listCommit(2, row);
    }
    EXPECT_FLOAT_EQ(w.percentage(7), 200.0f);
    w.ogrdSettings->setTextMatrix(3, 2, QStringLiteral("1000%"));  // clamped to 500
    w.listCommit(2, 3);
    EXPECT_EQ(w.ogrdSettings->TextMatrix(3, 2), QStringLiteral("500.00%"));
    w.ogrdSettings->setTextMatrix(3, 2, QStringLiteral("150%"));
    w.listCommit(2, 3);
    w.cmdAccept_Click();
    EXPECT_EQ(properties(), nullptr);

    // 200% of the 3000 set after opening. Taking the 2000 shown when the window was filled would
    // give 4000.
    EXPECT_EQ(table(13), 6000);
    EXPECT_EQ(table(14), 1500);  // not checked
    // 1000 at 150% is 1500. Changing the symbol once for each placement would go on to 2250 and
    // 3375.
    EXPECT_EQ(item(S_SymbolItemArray(sym), 1).width, 1500) << "placed three times, changed once";
    EXPECT_EQ(item(S_SymbolItemArray(sym), 2).width, 700) << "symbol texts are not outlines";
    for (const KItemRecord& t : texts()) {
        // Just row 7 was ticked among the text rows, so the name texts double from 600 to 1200 and
        // the other two roles keep 600.
        const bool name = (t.attribute & 30) == 2;
        EXPECT_EQ(t.width, name ? 1200 : 600) << t.attribute;
        EXPECT_EQ(t.gap, 55);
        EXPECT_EQ(t.style1, 33);
        EXPECT_EQ(t.style2, 32);
    }
    EXPECT_TRUE(window->project().IsProjectChanged());
    // The change reaches the component in the second circuit too, yet the first circuit must be
    // current again afterwards.
    EXPECT_EQ(DB_CurHier(), main);
}

TEST_F(PropertiesTest, AcceptWithNothingCheckedChangesNothing) {
    const std::vector<KItemRecord> before = texts();
    PropOxlMain& w = open();
    // Percentage mode is chosen but no row is ticked, so Accept has nothing to apply and must not
    // mark the project as changed.
    w.cboMode->setCurrentIndex(1);
    w.cmdAccept_Click();
    EXPECT_EQ(table(13), 2000);
    EXPECT_EQ(table(14), 1500);
    EXPECT_EQ(item(S_SymbolItemArray(sym), 1).width, 1000);
    const std::vector<KItemRecord> after = texts();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].width, before[i].width);
    EXPECT_FALSE(window->project().IsProjectChanged());
}

TEST_F(PropertiesTest, DimensionTakesTheTypedValuesWithinTheirLimits) {
    PropOxlMain& w = open();
    w.cboUnits->setCurrentIndex(1);  // millimetres
    EXPECT_TRUE(w.ogrdSettings->TextMatrix(2, 2).endsWith(QStringLiteral("mm")));
    w.checkChanged(2, true);
    // A decimal comma is taken like a point: 0,5 mm × 100000 = 50000 units.
    w.ogrdSettings->setTextMatrix(2, 2, QStringLiteral("0,5"));
    w.textCommit(2, 2);
    EXPECT_EQ(w.quantity(2), 50000);
    // A bus width outside the limit the options keep to (0.0508 mm to 5.08 mm) is refused, never cut to fit:
    // the held width stays and is shown again.
    w.checkChanged(1, true);
    for (const char* typed : {"0", "0.0507", "5.081"}) {
        w.ogrdSettings->setTextMatrix(1, 2, QString::fromLatin1(typed));
        w.textCommit(2, 1);
        // The held 2000 is 0.02 mm and so lies below that limit itself. The limit is put to what
        // is typed and not to what the project already holds.
        EXPECT_EQ(w.quantity(1), 2000) << typed;
        EXPECT_EQ(w.ogrdSettings->TextMatrix(1, 2), w.lengthText(2000)) << typed;
    }
    w.checkChanged(6, true);
    // Text widths follow another rule than the bus width: 300 mm is cut to 10 inch, which is 254
    // mm or 25400000 units, instead of being refused.
    w.ogrdSettings->setTextMatrix(6, 2, QStringLiteral("300"));  // cut to 10 inch
    w.listCommit(2, 6);
    EXPECT_EQ(w.quantity(6), 25400000);
    // A value may carry its own unit: 0.2mm gives 20000.
    w.ogrdSettings->setTextMatrix(6, 2, QStringLiteral("0.2mm"));
    w.listCommit(2, 6);
    w.cmdAccept_Click();
    // Row 1 is ticked, but its typed values were refused, so Accept writes back the 2000 it held.
    EXPECT_EQ(table(13), 2000);
    EXPECT_EQ(table(14), 50000);
    // Entry 19 follows row 2: the new 50000 plus 20320 makes 70320.
    EXPECT_EQ(table(19), 50000 + 20320);
    EXPECT_EQ(item(S_SymbolItemArray(sym), 1).width, 1000);
    // Row 6 stands for the description texts, role 4; names and pinouts keep 600.
    for (const KItemRecord& t : texts()) EXPECT_EQ(t.width, (t.attribute & 30) == 4 ? 20000 : 600);
}

TEST_F(PropertiesTest, APasswordSetHereIsAskedAtTheNextOpenAndNeverStoredInClear) {
    PropOxlMain& w = open();
    EXPECT_TRUE(w.txtFields[3]->text().isEmpty());
    w.txtFields[1]->setText(QStringLiteral("Ada Lovelace"));
    // The same message is expected twice: for a ticked box without a password, and for two entries
    // that differ by the last letter. The window stays open both times, which the comparison with
    // &w checks.
    w.chkField->setChecked(true);
    script.onMessageBox(containing("Password confirmation is incorrect!")).answer(Answer::OK);
    w.cmdAccept_Click();  // checked without a password
    ASSERT_EQ(properties(), &w);
    w.txtFields[3]->setText(QStringLiteral("s3cret"));
    w.txtFields[4]->setText(QStringLiteral("s3cre"));
    script.onMessageBox(containing("Password confirmation is incorrect!")).answer(Answer::OK);
    w.cmdAccept_Click();
    ASSERT_EQ(properties(), &w);
    w.txtFields[4]->setText(QStringLiteral("s3cret"));
    w.cmdAccept_Click();
    ASSERT_EQ(properties(), nullptr);
    EXPECT_NE(window->project().state().Label.PasswordFlag, 0);
    // Trimmed because the label keeps its texts at a fixed length, filled up behind the name.
    EXPECT_EQ(window->project().state().Label.Description.trimmed(), QStringLiteral("Ada Lovelace"));
    EXPECT_TRUE(window->project().IsProjectChanged());

    const QString path = file(QStringLiteral("Locked.OPB"));
    saveAs(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Searches the raw bytes of the saved file for the typed password.
    EXPECT_FALSE(f.readAll().contains("s3cret"));

    // Reopened: the password is asked; the right one opens it.
    script.onModalForm(QStringLiteral("OPTNINPT"), [](QWidget& form) {
        // A cast to a reference throws when another form comes up, so the wrong dialog cannot pass
        // for the prompt.
        auto& prompt = dynamic_cast<OPTNINPT&>(form);
        prompt.F_Password->setText(QStringLiteral("s3cret"));
        prompt.F_Accept_Click();
    });
    window->OpenProjectByName(path);
    EXPECT_EQ(window->project().state().ProjectPath, path);

    // Two empty boxes keep the stored password; an unchecked box clears it.
    script.onModalForm(QStringLiteral("OPTNINPT"), [](QWidget& form) {
        auto& prompt = dynamic_cast<OPTNINPT&>(form);
        prompt.F_Password->setText(QStringLiteral("s3cret"));
        prompt.F_Accept_Click();
    });
    PropOxlMain& again = open();
    EXPECT_TRUE(again.chkField->isChecked());
    // The tick is still set and both password boxes are untouched, so the stored password has to
    // survive this Accept.
    again.cmdAccept_Click();
    EXPECT_TRUE(PasswordMatches(window->project().state().Label, QStringLiteral("s3cret")));
    script.onModalForm(QStringLiteral("OPTNINPT"), [](QWidget& form) {
        auto& prompt = dynamic_cast<OPTNINPT&>(form);
        prompt.F_Password->setText(QStringLiteral("s3cret"));
        prompt.F_Accept_Click();
    });
    PropOxlMain& third = open();
    // Taking the tick away must clear the stored password as well as the flag; the last two checks
    // cover both.
    third.chkField->setChecked(false);
    third.cmdAccept_Click();
    EXPECT_EQ(window->project().state().Label.PasswordFlag, 0);
    EXPECT_FALSE(PasswordMatches(window->project().state().Label, QStringLiteral("s3cret")));
}

// The password typed in the properties, key by key, is the whole text the prompt compares at the next open:
// a long one is never cut, a letter the label has no byte for is refused at Accept by name, and at the
// prompt such a letter never opens the "?" of a stored password.
TEST_F(PropsWindowTest, ThePropertiesPasswordIsTheWholeTextThePromptCompares) {
    const auto typeKeys = [](QLineEdit* box, const QString& text) {
        // Sends key strokes instead of calling setText, so length limits and key handling of the
        // box take part. The focus is checked afterwards because a box that passed it on would
        // have lost the later keys.
        testkit::typeInto(box, text);
        EXPECT_EQ(QApplication::focusWidget(), box);
    };
    // The box's own square: the middle of the wide control is past its caption.
    const auto tick = [](QCheckBox* box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    };
    int prompts = 0;
    const auto answerPrompt = [&](const QString& typed) {
        // Just queues the answer; it runs when a later action opens the prompt. The typed text is
        // therefore captured by value, while the counter outlives the call and is taken by
        // reference.
        script.onModalForm(QStringLiteral("OPTNINPT"), [&prompts, typed](QWidget& form) {
            auto& prompt = dynamic_cast<OPTNINPT&>(form);
            testkit::typeInto(prompt.F_Password, typed);
            testkit::click(prompt.F_Accept);
            ++prompts;
        });
    };

    task(12);
    PropOxlMain* w = properties();
    ASSERT_NE(w, nullptr);
    tick(w->chkField);
    ASSERT_TRUE(w->chkField->isChecked());
    typeKeys(w->txtFields[3], QStringLiteral("AbЖ1"));
    typeKeys(w->txtFields[4], QStringLiteral("AbЖ1"));
    script.onMessageBox(containing("cannot keep these letters: Ж")).answer(Answer::OK);
    testkit::click(w->cmdAccept);
    ASSERT_EQ(properties(), w) << "refused, the dialog stays";
    // A refused Accept must leave the label untouched, not merely keep the dialog open.
    EXPECT_EQ(window->project().state().Label.PasswordFlag, 0);
    // Closed here so that the first case below starts with a freshly opened window.
    testkit::click(w->cmdCancel);

    // For a long password the refused entries are a shorter and a longer one, which would match if
    // the text were cut. For Ab?1 they are letters that a conversion to single bytes could turn
    // into a question mark, and the text with that letter left out.
    struct Case {
        QString set;
        QStringList refused;
    } cases[] = {
        {QStringLiteral("open sesame"), {QStringLiteral("open ses"), QStringLiteral("open sesame 2")}},
        {QStringLiteral("Ab?1"), {QStringLiteral("AbЖ1"), QStringLiteral("Ab回1"), QStringLiteral("Ab1")}},
    };
    // The password of the project now open. It is empty in the first round, when the properties
    // open without a prompt.
    QString current;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        if (!current.isEmpty()) answerPrompt(current);
        task(12);
        PropOxlMain* p = properties();
        ASSERT_NE(p, nullptr);
        // In the second round the project has a password and the box is ticked already; a click
        // would take the tick away.
        if (!p->chkField->isChecked()) tick(p->chkField);
        ASSERT_TRUE(p->chkField->isChecked());
        typeKeys(p->txtFields[3], c.set);
        typeKeys(p->txtFields[4], c.set);
        EXPECT_EQ(p->txtFields[3]->text(), c.set) << "the box takes the whole text";
        testkit::click(p->cmdAccept);
        ASSERT_EQ(properties(), nullptr);
        const QString path = file(QStringLiteral("Locked%1.OPB").arg(++n));
        saveAs(path);
        current = c.set;

        for (const QString& typed : c.refused) {
            SCOPED_TRACE(typed.toStdString());
            // The counter shows that the prompt came up exactly once for this attempt.
            const int before = prompts;
            answerPrompt(typed);
            // A wrong entry gives the prompt first and then this message, so both answers are
            // queued before the open.
            script.onMessageBox(containing("wrong password")).answer(Answer::OK);
            window->OpenProjectByName(path);
            EXPECT_EQ(prompts, before + 1);
        }
        const int before = prompts;
        answerPrompt(c.set);
        window->OpenProjectByName(path);  // no "wrong password": an unscripted message fails the test
        EXPECT_EQ(prompts, before + 1);
        EXPECT_EQ(window->project().state().ProjectPath, path);
        // The correct password opens the project and leaves the flag set, so the next round has to
        // answer the prompt again.
        EXPECT_NE(window->project().state().Label.PasswordFlag, 0);
    }
}

TEST_F(PropertiesTest, AnOpenByNameRefreshesTheLoadedWindow) {
    // A reference to the label of the running model, so the changes below take effect there and
    // WriteProjectLabel then stores them.
    ProjectLabel& label = window->project().state().Label;
    label.Description = FixedText(QStringLiteral("Other designer"), 25);
    ASSERT_TRUE(WriteProjectLabel(label));
    const QString other = file(QStringLiteral("Other.OPB"));
    // Saved between the two changes of name, so the file holds "Other designer" while the open
    // project goes on with "First designer".
    saveAs(other);
    label.Description = FixedText(QStringLiteral("First designer"), 25);
    ASSERT_TRUE(WriteProjectLabel(label));

    PropOxlMain& w = open();
    EXPECT_EQ(w.txtFields[1]->text(), QStringLiteral("First designer"));
    w.txtFields[1]->setText(QStringLiteral("typed, not accepted"));
    // Clears the mark, so that opening the other project has no reason to ask about unsaved
    // changes.
    window->project().SetProjectChanged(0);
    window->OpenProjectByName(other);
    // The window stays the same object. Its fields are filled again, and the text typed but not
    // accepted gives way to that of the opened project.
    ASSERT_EQ(properties(), &w);
    EXPECT_EQ(w.txtFields[1]->text(), QStringLiteral("Other designer"));
    EXPECT_EQ(w.txtFields[0]->text(), QStringLiteral("Other"));
}

// ---- aperture tables

class ApertureTest : public PropsWindowTest {
protected:
    void SetUp() override {
        PropsWindowTest::SetUp();
        if (HasFatalFailure()) return;
        sys = job.filePath(QStringLiteral("SYS"));
        ASSERT_TRUE(QDir().mkpath(sys));
        // Points the system folder into the temporary one. ReadFolders must run after this,
        // because the store would otherwise keep the folder it read before.
        ctx->settings().WriteSetting(QStringLiteral("Oxlen2K"), QStringLiteral("SysDir"), sys);
        ReadFolders(window->store(), ctx->settings());
        // A line holds a size and three D-codes, where 0 means no code, and the line of # signs
        // ends the table. 254000 units are 0.1 inch, shown as 0.1000 in row 1 with D10 and D11
        // beside it.
        writeFile(QStringLiteral("START.APT"), "254000,10,11,0\r\n\"#\",\"#\",\"#\",\"#\"\r\n");
        window->store().Aper = QStringLiteral("START");
    }
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(QDir(sys).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readFile(const QString& name) {
        QFile f(QDir(sys).filePath(name));
        // The text for a missing file keeps it apart from one that exists and is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Runs the aperture task with the driver answering the modal dialog.
    void withDialog(const std::function<void(POSTAPT&)>& drive) {
        script.onModalForm(QStringLiteral("POSTAPT"),
                           [drive](QWidget& w) { drive(dynamic_cast<POSTAPT&>(w)); });
        task(49);
    }
    void answerQuery(const QString& text) { script.onInputBox(containing("Size to insert")).answer(text); }
    // Reads the stored setting, which is separate from the value held in the window's store; the
    // tests check the two side by side.
    QString setting() {
        return ctx->settings().ReadSetting(QStringLiteral("POSTART"), QStringLiteral("Aper"), {});
    }
    QString sys;
};

TEST_F(ApertureTest, EditInsertDeleteAndSaveWriteTheFileByteExact) {
    withDialog([&](POSTAPT& d) {
        EXPECT_EQ(d.staCurApt->text(), QStringLiteral("START"));
        EXPECT_EQ(d.ogrdSizes->TextMatrix(1, 0), QStringLiteral("0.1000"));
        EXPECT_EQ(d.ogrdSizes->TextMatrix(1, 2), QStringLiteral("D10* "));
        // Blanks and a small letter are accepted and brought into the form D15*.
        d.ogrdSizes->setTextMatrix(1, 4, QStringLiteral(" d15* "));
        d.EditAptValues(1, 4);
        EXPECT_EQ(d.ogrdSizes->TextMatrix(1, 4), QStringLiteral("D15* "));
        // D9 and D1000 lie outside the accepted codes and 15 lacks the D and the star. The cell
        // goes back to its old code each time.
        for (const char* bad : {"D9*", "D1000*", "15"}) {
            d.ogrdSizes->setTextMatrix(1, 3, QString::fromLatin1(bad));
            d.EditAptValues(1, 3);
            EXPECT_EQ(d.ogrdSizes->TextMatrix(1, 3), QStringLiteral("D11* ")) << bad;
        }
        answerQuery(QStringLiteral("0.1"));  // exists: a beep
        d.cmdInsSize_Click(0);
        // 0.05 inch is 127000, smaller than the 254000 in the table. Rows are kept in order of
        // size, so it becomes row 1.
        answerQuery(QStringLiteral("0.05"));
        d.cmdInsSize_Click(0);
        EXPECT_EQ(d.selectedRow(), 1);
        EXPECT_EQ(d.ogrdSizes->TextMatrix(1, 1), QStringLiteral("1.270"));
        // The argument of the insert command gives the unit: 0 for inches, 1 for millimetres. 5,08
        // mm makes 508000, which sorts behind the other two as row 3.
        answerQuery(QStringLiteral("5,08"));
        d.cmdInsSize_Click(1);  // millimetres: 508000 behind the others
        EXPECT_EQ(d.selectedRow(), 3);
        script.onMessageBox(containing("Are you sure you want to delete the entry 0.2000 inch / 5.080 mm"))
            .answer(Answer::Yes);
        d.cmdDelSize_Click();
        // The heading counts as a row, so two sizes make three rows.
        EXPECT_EQ(d.ogrdSizes->Rows(), 3);
        // A name that leads out of the system folder is refused. The check for X.APT in the folder
        // above confirms that nothing was written there.
        d.txtNewFname->setText(QStringLiteral("../x"));
        script.onMessageBox(containing("Can't create/write to file")).answer(Answer::OK);
        d.cmdSaveAfile_Click();
        // The name ends at the first blank and is put in capitals, so the file is MY.APT.
        d.txtNewFname->setText(QStringLiteral("my table"));
        d.cmdSaveAfile_Click();
        EXPECT_EQ(d.staCurApt->text(), QStringLiteral("MY"));
        script.onMessageBox(containing("Current Aperture Table has been changed")).answer(Answer::No);
        d.cmdAccept_Click();
    });
    // Sizes come in rising order with 0 for a missing code, the changed code 15 stands last in its
    // line, the deleted size is gone and lines end with CR LF.
    EXPECT_EQ(readFile(QStringLiteral("MY.APT")),
              QByteArray("127000,0,0,0\r\n254000,10,11,15\r\n\"#\",\"#\",\"#\",\"#\"\r\n"));
    EXPECT_FALSE(QFile::exists(job.filePath(QStringLiteral("X.APT"))));
    EXPECT_EQ(window->store().Aper, QStringLiteral("MY"));
    EXPECT_EQ(setting(), QStringLiteral("MY"));
    // Three refused codes and the size that was already there make four beeps.
    const int beeps = int(std::count_if(script.record().begin(), script.record().end(),
                                        [](const ui::Shown& s) { return s.kind == ui::Shown::Kind::Beep; }));
    EXPECT_EQ(beeps, 4);
}

TEST_F(ApertureTest, CancelRestoresTableAndSetting) {
    writeFile(QStringLiteral("OTHER.APT"), "508000,12,0,0\r\n\"#\",\"#\",\"#\",\"#\"\r\n");
    window->store().Aper = QStringLiteral("START");
    withDialog([&](POSTAPT& d) {
        const QList<QListWidgetItem*> items =
            d.AptLst->findItems(QStringLiteral("OTHER.APT"), Qt::MatchFixedString);
        ASSERT_EQ(items.size(), 1);
        d.AptLst->setCurrentItem(items[0]);
        d.AptLst_Click();
        // Choosing a file writes the setting at once, before Accept. Cancel therefore has to write
        // the old name back and load the old table again.
        EXPECT_EQ(setting(), QStringLiteral("OTHER"));
        EXPECT_EQ(d.ogrdSizes->TextMatrix(1, 2), QStringLiteral("D12* "));
        d.cmdCancel_Click();
    });
    EXPECT_EQ(window->store().Aper, QStringLiteral("START"));
    EXPECT_EQ(setting(), QStringLiteral("START"));
    // Entries start at index 1, so a table with one aperture has size 2.
    ASSERT_EQ(window->store().ApertureTable.size(), 2u);
    EXPECT_EQ(window->store().ApertureTable[1].Size, 254000);
}

TEST_F(ApertureTest, ADamagedFileShowsNoneAndInsertingIntoTheEmptyTableGivesEntryOne) {
    // This file lacks the closing line of # signs, which is enough to count as damaged.
    writeFile(QStringLiteral("BAD.APT"), "254000,10,11,0\r\n");
    window->store().Aper = QStringLiteral("BAD");
    // The message comes up while the dialog opens, so it is answered before withDialog.
    script.onMessageBox(containing("Can't read file")).answer(Answer::OK);
    withDialog([&](POSTAPT& d) {
        EXPECT_EQ(d.staCurApt->text(), QStringLiteral("none"));
        answerQuery(QStringLiteral("0.1"));
        d.cmdInsSize_Click(0);
        // 0.1 inch becomes the first entry, at row 1 of the list and index 1 of the table,
        // although nothing was loaded.
        EXPECT_EQ(d.selectedRow(), 1);
        ASSERT_EQ(window->store().ApertureTable.size(), 2u);
        EXPECT_EQ(window->store().ApertureTable[1].Size, 254000);
        script.onMessageBox(containing("Current Aperture Table has been changed")).answer(Answer::No);
        d.cmdAccept_Click();
    });
}

// ---- compaction through the task

TEST_F(PropsWindowTest, CompactionTaskReportsBeforeAndAfter) {
    // No component uses this part or the symbol below, so the compaction has one of each to
    // remove.
    D_CreateDevice(0, "SPARE", "U", "");
    S_CreateSymbol(0, "LONE");
    O_Mask(S_Symbol(OM_FindName(DB_SymbMap(), "LONE")), 1, -1);
    script.onMessageBox(containing("Compacting Project Library")).answer(Answer::Yes);
    script.onMessageBox(containing("Project Library compacted.")).answer(Answer::OK);
    task(45);
    // The last thing shown is the report. Its lines give the count before and after: 1 and then 0.
    const ui::Shown& report = script.record().back();
    EXPECT_TRUE(report.text.contains(QStringLiteral("Parts         :    1           0")))
        << report.text.toStdString();
    EXPECT_TRUE(report.text.contains(QStringLiteral("Symbols    :    1           0")));
    EXPECT_EQ(OM_GetCount(DB_DeviceMap()), 0);
}

TEST_F(PropsWindowTest, OpeningAProjectOfThisReleaseRemovesItsBulletSymbols) {
    // KEEP is not used either; it shows that the open removes symbols by their name and does not
    // run a full compaction.
    for (const char* name : {"#BULLET3", "KEEP"}) O_Mask(S_Symbol(S_CreateSymbol(0, name)), 1, -1);
    const QString path = file(QStringLiteral("Bullets.OPB"));
    saveAs(path);
    window->OpenProjectByName(path);
    EXPECT_EQ(OM_FindName(DB_SymbMap(), "#BULLET3"), 0);
    EXPECT_NE(OM_FindName(DB_SymbMap(), "KEEP"), 0);
}

// ---- the older release

class UpgradeTest : public PropsWindowTest {
protected:
    // Lays out one net record of 52 bytes: the name from byte 0, cut to 15 so that a zero follows
    // it, the net id at 16 and a double at 20. The numbers are copied byte by byte because the
    // double is not aligned there.
    static QByteArray netRecord(const char* name, int32_t netId, double a) {
        QByteArray r(52, '\0');
        std::memcpy(r.data(), name, std::min<size_t>(15, strlen(name)));
        std::memcpy(r.data() + 16, &netId, 4);
        std::memcpy(r.data() + 20, &a, 8);
        r[40] = 'z';  // trailing bytes are copied as they are
        return r;
    }
    // Lays out the head of a node block, 184 bytes, with the kind at 0, a second number at 64 and
    // the item count at 180. The other bytes hold 0x11 so that a lost or shifted one shows in the
    // comparison.
    static QByteArray nodeHead(int32_t kind, int32_t sub, int32_t count) {
        QByteArray h(184, '\x11');
        std::memcpy(h.data(), &kind, 4);
        std::memcpy(h.data() + 64, &sub, 4);
        std::memcpy(h.data() + 180, &count, 4);
        return h;
    }
    // Creates the file in the database itself, where the older release kept these records; the
    // upgrade is to move them to the nets.
    static void dbFile(const char* name, const QByteArray& bytes) {
        const int32_t f = F_CreateFile(0, name);
        ASSERT_NE(f, 0);
        ASSERT_EQ(F_Write(f, bytes.constData(), int32_t(bytes.size())), bytes.size());
    }
    // Reads a file attached to one kernel object. The text for a missing file keeps it apart from
    // an empty one.
    static QByteArray objectFile(int32_t object, const char* name) {
        const int32_t id = OM_FindName(O_GetFileMap(object), name);
        if (id == 0) return "<none>";
        QByteArray b(FO_GetLength(object, id), '\0');
        FO_Seek(object, id, 0, 0);
        FO_Read(object, id, b.data(), int32_t(b.size()));
        return b;
    }
};

TEST_F(UpgradeTest, AnOlderProjectIsUpgradedOnOpen) {
    // Circuit 1 (the open project's first) and circuit 2, each with its net 1.
    const int32_t c1 = DB_CurHier();
    const int32_t c2 = DB_CreateHierarchy(0, "AMP");
    ASSERT_EQ(c2, 2);
    // Both circuits have a net 1, so a record has to be matched by circuit as well as by net id.
    ASSERT_EQ(N_CreateNet(1, 5, "VCC"), 1);
    DB_SetCurHier(c2);
    const int32_t page = DB_CreatePage(0, "MAINPAGE");
    ASSERT_NE(DB_SetCurPage(page), 0);
    ASSERT_EQ(N_CreateNet(1, 5, "OUT"), 1);
    // The four symbols cover four outcomes: SO8 is a package and gets a new part, RES is a
    // schematic symbol and gets one too, the hook symbol gets none, and CAP finds its part already
    // there.
    const int32_t so8 = S_CreateSymbol(0, "SO8"), res = S_CreateSymbol(0, "RES"),
                  hook = S_CreateSymbol(0, "$&@HOOK"), cap = S_CreateSymbol(0, "CAP");
    O_Mask(S_Symbol(so8), 2, -1);
    for (int32_t s : {res, hook, cap}) O_Mask(S_Symbol(s), 1, -1);
    // Has the name the upgrade would give to a part for CAP, so that part must be used and not
    // made again.
    const int32_t smbCap = D_CreateDevice(0, "SMB_CAP", "C", "");
    // Two components of one package, which must end up sharing a single new part.
    const int32_t l1 = L_CreateComponent(0, "U1", 1, 0, so8, 1, 0, 0, 0);
    const int32_t l2 = L_CreateComponent(0, "U2", 1, 0, so8, 1, 500000, 0, 0);
    const int32_t r1 = C_CreateComponent(0, "R1", 1, 0, res, 1, 0, 0, 0);
    const int32_t h1 = C_CreateComponent(0, "H1", 1, 0, hook, 1, 0, 0, 0);
    const int32_t k1 = C_CreateComponent(0, "C1", 1, 0, cap, 1, 0, 0, 0);
    for (int32_t id : {l1, l2, r1, h1, k1}) ASSERT_GT(id, 0);
    DB_SetCurHier(c1);
    const int32_t r1k = D_CreateDevice(0, "R1K", "R", "");
    const int32_t unknown = D_CreateDevice(0, "TIP31", "Q", "");
    ASSERT_TRUE(WritePartThermo(r1k, QByteArray(40, '\x7f')));  // an old record is replaced
    // Net 1 appears twice and the later record wins, net 9 does not exist and is passed over, and
    // the last 8 bytes are too short for a record. The digits in the file name are circuit 01 and
    // file number 1.
    dbFile("#EMANP011", netRecord("VCC", 1, 1.5) + netRecord("GONE", 9, 2.0) + netRecord("VCC", 1, 2.5) +
                            QByteArray(8, '\0'));
    dbFile("#EMANP021", netRecord("OUT", 1, 3.5));
    dbFile("#EMANP023", netRecord("OUT", 1, 9.9));  // after a missing number: not looked for
    const QByteArray items(80, '\x22');
    // The first head announces two items, and 80 bytes follow for them. The second head announces
    // none.
    dbFile("!EMANDP011", nodeHead(1, 4, 2) + items + nodeHead(2, 0, 0));
    // 100 of the 184 bytes of a head: the upgrade must leave this file where it is and name the
    // net in its report.
    dbFile("!EMANDP021", nodeHead(1, 0, 0).left(100));  // a head cut short
    // A part that only a thermal library knows.
    {
        QFile tal(QDir(platform.data).filePath(QStringLiteral("LIB/EXTRA.TAL")));
        ASSERT_TRUE(tal.open(QIODevice::WriteOnly));
        tal.write("OXTAL 1\r\n# test part\r\nTIP31,7,0.1,2,3.5,60\r\n");
    }
    const QString path = file(QStringLiteral("Old.OPB"));
    ASSERT_NE(DB_SaveDataBase(QFile::encodeName(path).constData()), 0);
    // The kernel has written its own release number into the file. Putting 32 there makes the next
    // open take the project for an older one.
    sqlExec(path, "UPDATE meta SET value = 32 WHERE key = 'release'");

    window->project().SetProjectChanged(0);
    // The answer is No, and the checks below still expect the upgraded records.
    script.onMessageBox(containing("The project is from an old version")).answer(Answer::No);
    window->OpenProjectByName(path);
    ASSERT_EQ(window->project().state().ProjectPath, path);

    // Thermal records: from the part library's R1K; TIP31 is in no part library.
    QByteArray expected(40, '\0');
    const int32_t three = 3;
    // The expected record has 40 bytes: the number 3, a byte 28 followed by three zero bytes, then
    // four doubles from byte 8 on.
    std::memcpy(expected.data(), &three, 4);
    expected[4] = char(28);
    const double values[] = {0.0, 0.125, 20.0, 250.0};
    std::memcpy(expected.data() + 8, values, 32);
    EXPECT_EQ(objectFile(D_Device(r1k), "$PART_THERMO"), expected);
    // Whether the thermal library is searched depends on the engine, so both results are covered.
    // The report is checked against the same condition further down.
    if (EngineThermalSearch()) {
        ThermalDevice tip{7, 0.1, 2.0, 3.5, 60.0};
        EXPECT_EQ(objectFile(D_Device(unknown), "$PART_THERMO"), ThermalRecordBytes(tip));
    } else {
        EXPECT_EQ(objectFile(D_Device(unknown), "$PART_THERMO"), QByteArray("<none>"));
    }
    EXPECT_EQ(D_Device(-1), 0) << "no temporary part is left";

    // EM records on the nets of both circuits; the unmoved database files stay.
    DB_SetCurHier(c1);
    // Just the last VCC record arrives, without the short rest of the file.
    EXPECT_EQ(objectFile(N_Net(1), "#EMANP011"), netRecord("VCC", 1, 2.5));
    EXPECT_EQ(objectFile(N_Net(1), "!EMANDP011"), nodeHead(1, 4, 2) + items + nodeHead(2, 0, 0));
    DB_SetCurHier(c2);
    EXPECT_EQ(objectFile(N_Net(1), "#EMANP021"), netRecord("OUT", 1, 3.5));
    EXPECT_EQ(objectFile(N_Net(1), "!EMANDP021"), QByteArray("<none>"));
    // Files whose records were moved leave the database. The one after the gap in the numbers and
    // the damaged one stay.
    EXPECT_EQ(OM_FindName(DB_FileMap(), "#EMANP011"), 0);
    EXPECT_EQ(OM_FindName(DB_FileMap(), "#EMANP021"), 0);
    EXPECT_NE(OM_FindName(DB_FileMap(), "#EMANP023"), 0);
    EXPECT_EQ(OM_FindName(DB_FileMap(), "!EMANDP011"), 0);
    EXPECT_NE(OM_FindName(DB_FileMap(), "!EMANDP021"), 0);

    // Parts for the components without one.
    KLayoutCompRecord lc1, lc2;
    ASSERT_NE(L_ReadComponent(l1, lc1), 0);
    ASSERT_NE(L_ReadComponent(l2, lc2), 0);
    // The new part is named after the symbol, with PKG_ in front for a package and SMB_ for a
    // schematic symbol.
    EXPECT_EQ(lc1.partId, OM_FindName(DB_DeviceMap(), "PKG_SO8"));
    EXPECT_NE(lc1.partId, 0);
    EXPECT_EQ(lc2.partId, lc1.partId);
    KComponentRecord rc, hc, kc;
    ASSERT_NE(C_ReadComponent(r1, rc), 0);
    ASSERT_NE(C_ReadComponent(h1, hc), 0);
    ASSERT_NE(C_ReadComponent(k1, kc), 0);
    EXPECT_EQ(rc.partId, OM_FindName(DB_DeviceMap(), "SMB_RES"));
    KDeviceRecord smb;
    ASSERT_NE(D_ReadDevice(rc.partId, smb), 0);
    EXPECT_EQ(QByteArray(smb.thirdText), QByteArray("None  \x80 \x80 \x80 \x80 \x80 \x80 \x80 \x80 \x80RES"));
    EXPECT_EQ(hc.partId, 0);
    EXPECT_EQ(kc.partId, smbCap);
    DB_SetCurHier(c1);

    // The report in the information box: the thermal list, then the node EM list appended.
    auto* box = ctx->forms().find<shared::InfoBox>();
    ASSERT_NE(box, nullptr);
    const QString report = box->F_TxtBuffer->toPlainText();
    EXPECT_TRUE(
        report.startsWith(QStringLiteral("Thermal Info for the following parts could not be updated")))
        << report.toStdString();
    // TIP31 must be listed exactly when the engine did not search the thermal library.
    EXPECT_EQ(report.contains(QStringLiteral("TIP31")), !EngineThermalSearch());
    EXPECT_TRUE(report.contains(QStringLiteral("SMB_CAP"))) << "known to no library";
    EXPECT_FALSE(report.contains(QStringLiteral("R1K")));
    EXPECT_TRUE(report.contains(QStringLiteral("Electromagnetic Info for nodes in the following Nets")));
    // OUT is named because its node file was cut short, although its net record was moved.
    EXPECT_TRUE(report.contains(QStringLiteral("OUT")));
    // The kernel's OLDDB string must be back at 0 when the upgrade is over.
    EXPECT_EQ(QByteArray(E_GetString("OLDDB")), QByteArray("0"));
}

}  // namespace
}  // namespace oxl::main
