/*
 * Drives ProjectModel through saving, opening, reverting and replacing projects, with real files
 * in the job folder and scripted answers in place of dialogs. A test queues its answers first and
 * then calls the action, because the dialogs come up inside that call. The result is read from
 * three places: the circuits and pages in the database, the model's state, and the notices sent to
 * the host. Many tests make an action fail or get cancelled and then check that the project open
 * before it is still there.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "main/project/OPTNINPT.h"
#include "main/project/tests/project_fixture.h"

namespace oxl::main::testing {
namespace {

using ui::Answer;
using ui::containing;

// Helpers that script a dialog and run the matching action, plus a text dump of the open database
// for comparing whole projects at once.
class LifecycleTest : public ProjectTest {
protected:
    // Saves the open project under a new file through "save as".
    void saveAs(const QString& path) {
        script.onFileDialog().answer(path);
        model->Act_SaveProjAs();
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
        ASSERT_EQ(model->state().ProjectPath, path);
    }
    void openWithDialog(const QString& path) {
        script.onFileDialog().answer(path);
        model->Act_OpenProj();
    }
    // "Close": a new, empty project.
    void newProject() {
        // The question has to be answered with Yes, otherwise the open project stays.
        script.onMessageBox(containing("will be cleared")).answer(Answer::Yes);
        model->Act_NewProj();
    }
    // Gives one line per circuit in map order, such as "MAINHIER: MAINPAGE SECOND". The outer walk
    // goes over the circuits and the inner one over the pages of each, both ending when the search
    // returns 0.
    QStringList circuitsAndPages() {
        QStringList out;
        const int32_t before = DB_CurHier();
        int32_t pos = OM_GetFirst(DB_HierarchyMap());
        for (int32_t h; (h = OM_SearchMask(DB_HierarchyMap(), pos, 0, 0)) != 0;) {
            // DB_PageMap() belongs to the current circuit, so each circuit has to be made current
            // before its pages can be listed.
            DB_SetCurHier(h);
            QString line = KernelName(OM_Object(DB_HierarchyMap(), h)) + u':';
            int32_t pp = OM_GetFirst(DB_PageMap());
            for (int32_t p; (p = OM_SearchMask(DB_PageMap(), pp, 0, 0)) != 0;)
                line += u' ' + KernelName(DB_Page(p));
            out << line;
        }
        // The walk changed the current circuit. Without this, a check in the middle of a test
        // would influence the actions after it.
        DB_SetCurHier(before);
        return out;
    }
    static QString KernelName(int32_t object) { return QString::fromLatin1(O_GetName(object)); }
};

TEST_F(LifecycleTest, ASavedProjectOpensAgainWithItsCircuitsAndPagesInTheExplorer) {
    addPage("SECOND");
    // A new circuit starts with its own MAINPAGE, so IO becomes its second page and gets the key
    // OX6_2_2 below.
    addCircuit("CTRL", {"IO"});
    saveAs(file(QStringLiteral("Board.OPB")));
    EXPECT_EQ(model->state().ProjectName, QStringLiteral("Board"));
    EXPECT_FALSE(model->IsProjectChanged());

    newProject();
    // Proves that the saved content is really gone, so what appears later can only come from the
    // file.
    EXPECT_EQ(circuitsAndPages(), QStringList{QStringLiteral("MAINHIER: MAINPAGE")});
    EXPECT_EQ(model->state().ProjectPath, QString());

    // Drops the notices of the save and the new project, since the check below compares the
    // complete list and its order.
    host.notices.clear();
    openWithDialog(file(QStringLiteral("Board.OPB")));
    EXPECT_EQ(host.notices, (QStringList{QStringLiteral("All,UP"), QStringLiteral("All,OPEN")}));
    EXPECT_EQ(model->state().ProjectName, QStringLiteral("Board"));
    EXPECT_EQ(model->state().SelectedNodeKey, QStringLiteral("OX3"));
    // Circuit nodes end in the circuit's number, page nodes in circuit and page number, both
    // counted from 1: OX6_1_2 is the second page of the first circuit.
    EXPECT_EQ(treeKeys(), (QStringList{"OX1", "OX2", "OX3", "OX4_1", "OX5_1", "OX7_1", "OX6_1_1", "OX6_1_2",
                                       "OX4_2", "OX5_2", "OX7_2", "OX6_2_1", "OX6_2_2"}));
    EXPECT_EQ(nodeText(QStringLiteral("OX3")), QStringLiteral("Project [ Board ]"));
    EXPECT_EQ(nodeText(QStringLiteral("OX4_2")), QStringLiteral("Circuit [ CTRL ]"));
    EXPECT_EQ(nodeText(QStringLiteral("OX6_1_2")), QStringLiteral("Page [ SECOND ]"));
    EXPECT_EQ(nodeText(QStringLiteral("OX6_2_2")), QStringLiteral("Page [ IO ]"));
}

// Name and title are cut differently: for "Amp.rev2.OPB" the name ends at the first dot and gives
// "Amp", while the title loses only the last extension and gives "Amp.rev2".
TEST_F(LifecycleTest, SaveAsNamesTheProjectBeforeTheFirstDotAndWritesTheChosenFile) {
    const QString path = file(QStringLiteral("Amp.rev2.OPB"));
    saveAs(path);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(model->state().ProjectName, QStringLiteral("Amp"));
    EXPECT_EQ(ProjectModel::TitleFromPath(path), QStringLiteral("Amp.rev2"));
    EXPECT_TRUE(host.notices.contains(QStringLiteral("All,SAVE")));
    // A plain save then goes to the same file without a dialog.
    QFile::remove(path);
    // The file was removed just before, so its existence afterwards shows that this save wrote it
    // again.
    model->Act_SaveProj();
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(LifecycleTest, AFailedSaveKeepsTheProjectsNameAndFile) {
    saveAs(file(QStringLiteral("Keep.OPB")));
    // The folder in this path was never created, so the file cannot be written.
    script.onFileDialog().answer(job.filePath(QStringLiteral("missing/folder/Other.OPB")));
    script.onMessageBox(containing("Can't save project")).answer(Answer::OK);
    model->Act_SaveProjAs();
    EXPECT_EQ(model->state().ProjectPath, file(QStringLiteral("Keep.OPB")));
    // The name is held by the database object as well as by the model's state, so a failed save
    // must leave "Keep" in both.
    EXPECT_EQ(QString::fromLatin1(O_GetName(DB_DataBase())), QStringLiteral("Keep"));
}

TEST_F(LifecycleTest, RevertAfterAChangeLoadsTheSavedProjectWithoutASaveQuestion) {
    const QString path = file(QStringLiteral("Rev.OPB"));
    saveAs(path);
    addPage("ADDED");
    // With the flag set, opening another project would ask about saving. No answer to "has
    // changed" is scripted here, because revert only asks its own question.
    model->SetProjectChanged(1);
    script.onMessageBox(containing("Return to saved Project:")).answer(Answer::Yes);
    // The argument is a numbered entry, "1." followed by the path; the number is not part of the
    // file name.
    model->RevertProject(QStringLiteral("1.") + path);
    EXPECT_EQ(circuitsAndPages(), QStringList{QStringLiteral("MAINHIER: MAINPAGE")});
    EXPECT_FALSE(model->IsProjectChanged());
    EXPECT_TRUE(host.notices.contains(QStringLiteral("All,OPEN")));
}

TEST_F(LifecycleTest, RevertAnsweredNoChangesNothing) {
    const QString path = file(QStringLiteral("Rev.OPB"));
    saveAs(path);
    addPage("ADDED");
    script.onMessageBox(containing("Return to saved Project:")).answer(Answer::No);
    model->RevertProject(QStringLiteral("1.") + path);
    // The page that was never saved is still there, so the file was not loaded again.
    EXPECT_EQ(circuitsAndPages(), QStringList{QStringLiteral("MAINHIER: MAINPAGE ADDED")});
}

TEST_F(LifecycleTest, ADamagedFileKeepsTheOpenProjectItsPathAndTitle) {
    const QString good = file(QStringLiteral("Good.OPB"));
    addCircuit("KEEP", {});
    saveAs(good);
    const QString bad = file(QStringLiteral("Broken.OPB"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is no project database at all");
    f.close();
    // The save above has already sent a notice, and the final check expects none at all from the
    // failed open.
    host.notices.clear();
    script.onMessageBox(containing("Can't load project: ")).answer(Answer::OK);
    model->OpenProjectByName(bad);
    // The extra circuit KEEP tells the kept project from a fresh default one, which would also
    // have MAINHIER with MAINPAGE.
    EXPECT_EQ(circuitsAndPages(),
              (QStringList{QStringLiteral("MAINHIER: MAINPAGE"), QStringLiteral("KEEP: MAINPAGE")}));
    EXPECT_EQ(model->state().ProjectPath, good);
    EXPECT_EQ(model->state().ProjectTitle, QStringLiteral("Good"));
    EXPECT_TRUE(host.notices.isEmpty());
}

// Answering Yes leads to a save, and an untitled project needs a file name for that. Cancelling
// there must end the whole open, or the page would be lost despite the wish to save it.
TEST_F(LifecycleTest, ACancelledSaveBeforeAnOpenStopsTheOpen) {
    addPage("UNSAVED");
    model->SetProjectChanged(1);
    script.onMessageBox(containing("has changed")).answer(Answer::Yes);
    script.onFileDialog().cancel();  // the save dialog of an untitled project
    model->Act_OpenProj();           // no open dialog follows
    EXPECT_EQ(circuitsAndPages(), QStringList{QStringLiteral("MAINHIER: MAINPAGE UNSAVED")});
}

TEST_F(LifecycleTest, APasswordProjectRefusesAWrongPasswordAndKeepsTheOpenProject) {
    ProjectLabel& label = model->state().Label;
    label.PasswordFlag = -1;
    label.Description = FixedText(QStringLiteral("Secret design"), 25);
    SetLabelPassword(label, QStringLiteral("opensesame"));
    // The label has to be in the database before the project is saved, since the file is read back
    // and checked for the password below.
    ASSERT_TRUE(WriteProjectLabel(label));
    const QString locked = file(QStringLiteral("Locked.OPB"));
    saveAs(locked);
    QFile f(locked);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("opensesame"));
    f.close();

    // Another project must be open during the attempt, so that a refusal has something different
    // from the locked one to keep.
    newProject();
    addCircuit("OTHER", {});
    const QString other = file(QStringLiteral("Other.OPB"));
    saveAs(other);

    QString shownDescription;
    // The handler runs while OpenProjectByName is waiting for the form. It captures by reference,
    // so the locals it uses must outlive that call; the cast throws if another form comes up.
    script.onModalForm(QStringLiteral("OPTNINPT"), [&](QWidget& w) {
        auto& prompt = dynamic_cast<OPTNINPT&>(w);
        shownDescription = prompt.F_Des->text();
        // Differs from the real password only in case, which is enough to be refused.
        prompt.F_Password->setText(QStringLiteral("OpenSesame"));
        prompt.F_Accept_Click();
    });
    host.notices.clear();
    script.onMessageBox(containing("wrong password")).answer(Answer::OK);
    model->OpenProjectByName(locked);
    // The description is stored padded to 25 characters, but the prompt shows it without the
    // padding.
    EXPECT_EQ(shownDescription, QStringLiteral("Secret design"));
    EXPECT_EQ(circuitsAndPages(),
              (QStringList{QStringLiteral("MAINHIER: MAINPAGE"), QStringLiteral("OTHER: MAINPAGE")}));
    EXPECT_EQ(model->state().ProjectPath, other);
    EXPECT_EQ(model->state().ProjectName, QStringLiteral("Other"));
    // The label of the locked project had to be read for the prompt. Its flag of -1 must not stay
    // behind in the project that is kept.
    EXPECT_EQ(model->state().Label.PasswordFlag, 0);
    EXPECT_FALSE(host.notices.contains(QStringLiteral("All,OPEN")));
    EXPECT_EQ(platform.script().record().back().kind, ui::Shown::Kind::Beep);

    script.onModalForm(QStringLiteral("OPTNINPT"), [&](QWidget& w) {
        auto& prompt = dynamic_cast<OPTNINPT&>(w);
        // Blanks around the right password do not matter.
        prompt.F_Password->setText(QStringLiteral(" opensesame "));
        prompt.F_Accept_Click();
    });
    model->OpenProjectByName(locked);
    EXPECT_EQ(model->state().ProjectPath, locked);
    EXPECT_EQ(circuitsAndPages(), QStringList{QStringLiteral("MAINHIER: MAINPAGE")});
    EXPECT_TRUE(host.notices.contains(QStringLiteral("All,OPEN")));
}

// The open project is kept in memory while a project is tried: a refused password brings back even the
// changes never saved, with the path, title, label and changed flag it had, and writes no file.
TEST_F(LifecycleTest, AWrongPasswordBringsBackTheUnsavedOpenProjectWhole) {
    // A reference into the model's state: after newProject() the same variable stands for the new
    // project's label, which is why its flag is reset below.
    ProjectLabel& label = model->state().Label;
    label.PasswordFlag = -1;
    SetLabelPassword(label, QStringLiteral("opensesame"));
    ASSERT_TRUE(WriteProjectLabel(label));
    const QString locked = file(QStringLiteral("Locked.OPB"));
    saveAs(locked);

    newProject();
    label.PasswordFlag = 0;
    label.Description = FixedText(QStringLiteral("Mine"), 25);
    ASSERT_TRUE(WriteProjectLabel(label));
    addCircuit("OTHER", {});
    const QString other = file(QStringLiteral("Other.OPB"));
    saveAs(other);
    // Added after the save, so this page exists only in memory and cannot be brought back from
    // Other.OPB.
    addPage("UNSAVED");
    // Keeps a handle into the present database, to see at the end whether handles survive the way
    // back.
    const int32_t freeItem = I_MakeText(0, 0, 0, 1, 1, "free", 0, 0, 0);
    model->SetProjectChanged(1);
    // Hidden files are listed too, so that a temporary copy left in the folder would be noticed.
    const QStringList before = QDir(job.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);

    // No means that the changes are not saved, but a refused password must still bring them back.
    script.onMessageBox(containing("has changed")).answer(Answer::No);
    script.onModalForm(QStringLiteral("OPTNINPT"), [&](QWidget& w) {
        auto& prompt = dynamic_cast<OPTNINPT&>(w);
        prompt.F_Password->setText(QStringLiteral("wrong"));
        prompt.F_Accept_Click();
    });
    script.onMessageBox(containing("wrong password")).answer(Answer::OK);
    model->OpenProjectByName(locked);

    EXPECT_EQ(circuitsAndPages(),
              (QStringList{QStringLiteral("MAINHIER: MAINPAGE UNSAVED"), QStringLiteral("OTHER: MAINPAGE")}));
    EXPECT_EQ(model->state().ProjectPath, other);
    EXPECT_EQ(model->state().ProjectTitle, QStringLiteral("Other"));
    EXPECT_EQ(model->state().Label.PasswordFlag, 0);
    EXPECT_EQ(model->state().Label.Description, FixedText(QStringLiteral("Mine"), 25));
    // The page is still unsaved, so the flag has to come back together with the content.
    EXPECT_TRUE(model->IsProjectChanged());
    KItemRecord r;
    EXPECT_EQ(I_ReadItem(freeItem, r),
              0);  // the handles of the replaced database are gone, as after any load
    EXPECT_EQ(QDir(job.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

// The same chain as for an open: Yes, then a cancelled file dialog. The action must stop before it
// clears anything, and the project still counts as changed.
TEST_F(LifecycleTest, NewProjectOnAChangedProjectWithACancelledSaveLeavesItAsItWas) {
    addPage("WORK");
    model->SetProjectChanged(1);
    script.onMessageBox(containing("has changed")).answer(Answer::Yes);
    script.onFileDialog().cancel();
    model->Act_NewProj();
    EXPECT_EQ(circuitsAndPages(), QStringList{QStringLiteral("MAINHIER: MAINPAGE WORK")});
    EXPECT_TRUE(model->IsProjectChanged());
}

// A name from a menu, a setting, a command or a drop that is no regular file is refused before anything else:
// a FIFO would otherwise block the program.
TEST_F(LifecycleTest, OpeningAFifoOrAFolderByNameIsRefusedAndKeepsTheOpenProject) {
    const QString good = file(QStringLiteral("Good.OPB"));
    addCircuit("KEEP", {});
    saveAs(good);
    const QString fifo = file(QStringLiteral("Pipe.OPB"));
    // Opening a FIFO for reading waits until some process opens it for writing, and nobody does
    // here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = file(QStringLiteral("Folder.OPB"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& path : {fifo, folder}) {
        // Each path brings up its own message, so the answer is scripted anew in every round.
        script.onMessageBox(containing("Can't find project file: ")).answer(Answer::OK);
        model->OpenProjectByName(path);
        EXPECT_EQ(model->state().ProjectPath, good);
        EXPECT_EQ(circuitsAndPages(),
                  (QStringList{QStringLiteral("MAINHIER: MAINPAGE"), QStringLiteral("KEEP: MAINPAGE")}));
    }
}

}  // namespace
}  // namespace oxl::main::testing
