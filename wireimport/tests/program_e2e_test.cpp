// The wire-list import in the whole program: started by the main program's task, importing through its
// window with the libraries the first start installs, and closed by its commands.
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include "main/app/tests/program_fixture.h"
#include "main/host/module_host.h"
#include "main/window/OXLPRJMAIN.h"
#include "oxlkrn/kernel.h"
#include "platform/shr/settings.h"
#include "shared/helpers/lookups.h"
#include "wireimport/window/WIMPMAIN.h"
#include "wireimport/window/clsOxlwrimp.h"

namespace oxl::wireimport {
namespace {

using ui::Answer;
using ui::containing;

class WireImportProgramTest : public main::testing::ProgramTest {
protected:
    // Starts the module through the task "Import wire list" of whichever explorer node lists it.
    clsOxlwrimp* startModule() {
        bool found = false;
        for (const char* key : {"OX1", "OX2", "OX3", "OX4_1", "OX5"}) {
            clickExplorerNode(QString::fromLatin1(key));
            if (taskIds().contains(QStringLiteral("TSK,18"))) {
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found) << "no explorer node lists TSK,18";
        if (!found) return nullptr;
        script.onMessageBox(containing(QStringLiteral("Save Project"))).answer(Answer::No);
        clickTask(QStringLiteral("TSK,18"));
        settle();
        auto module = window().moduleHost().moduleOf(QStringLiteral("O2KWRIMP"));
        return dynamic_cast<clsOxlwrimp*>(module.get());
    }
    static int32_t layout(const char* name) {
        int32_t status = 1, id = 0;
        shared::FindComponentByName(status, 1, id, QString::fromLatin1(name));
        return status == 0 ? id : 0;
    }
};

TEST_F(WireImportProgramTest, ImportsAWireListIntoANewProjectAndClosesOnItsCommand) {
    start();
    // The user's layers and packaging preferences go into the new project.
    shr::SettingsService& settings = window().context().settings();
    settings.WriteSetting(QStringLiteral("LAYERS"), QStringLiteral("0"), QStringLiteral("TOPSIDE,1,3"));
    settings.WriteSetting(QStringLiteral("PACKAGING"), QStringLiteral("PREFCOMPNAME"),
                          QStringLiteral("1,0,1,0,2,Arial"));
    clsOxlwrimp* module = startModule();
    ASSERT_NE(module, nullptr);
    WIMPMAIN* w = module->window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());

    const QString file = dataFolder() + QStringLiteral("/JOB/demo.wrl");
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(QStringLiteral(OXL_WRIMP_DATA "/demo.wrl"), file));
    script.onFileDialog().answer(file);
    QTest::mouseClick(w->F_InpFile[0], Qt::LeftButton);
    EXPECT_EQ(w->InputFile, file);
    script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
    QTest::mouseClick(w->F_Continue, Qt::LeftButton);
    settle();
    ASSERT_EQ(w->LastResult.status, RunDone) << w->LastResult.error.describe().toStdString();
    EXPECT_STREQ(O_GetName(DB_DataBase()), "DEMOBOARD1");
    const int32_t u1 = layout("U1");
    ASSERT_NE(u1, 0);
    KLayoutCompRecord rec;
    ASSERT_NE(L_ReadComponent(u1, rec), 0);
    EXPECT_EQ(rec.gateSlots, 4);
    EXPECT_STREQ(O_GetName(OA_Object(DB_LayerArray(), 1)), "TOPSIDE");
    EXPECT_EQ(E_SysTable(2)[0], 3);
    int32_t status = 1, gate = 0;
    shared::FindComponentByName(status, 0, gate, QStringLiteral("U1/2"));
    ASSERT_EQ(status, 0);
    KItemRecord name;
    ASSERT_NE(I_ReadItem(C_CompText(gate, OA_SearchMask(C_CompTextArray(gate), 1, 2)), name), 0);
    EXPECT_EQ(name.kind, 8);
    EXPECT_EQ(name.style2, 2);
    EXPECT_STREQ(name.fontName, "Arial");
    EXPECT_TRUE(w->F_Continue->isVisible());
    EXPECT_FALSE(w->F_Cancel->isVisible());
    EXPECT_TRUE(w->F_Status->text().contains(QStringLiteral("imported O.K")));

    // Key and verb compare with exact case.
    w->AP_ExeCmd(QStringLiteral("o2kwrimp,EX"));
    settle();
    ASSERT_NE(module->window(), nullptr);
    w->AP_ExeCmd(QStringLiteral("O2KWRIMP,EX"));
    settle();
    EXPECT_EQ(window().moduleHost().moduleOf(QStringLiteral("O2KWRIMP")), nullptr);
}

TEST_F(WireImportProgramTest, AFailedImportLeavesTheOpenProjectAndAllClosesTheWindow) {
    start();
    const std::string before = O_GetName(DB_DataBase());
    const int32_t comps = OM_GetCount(DB_LayCompMap());
    clsOxlwrimp* module = startModule();
    ASSERT_NE(module, nullptr);
    WIMPMAIN* w = module->window();
    ASSERT_NE(w, nullptr);
    const QString file = dataFolder() + QStringLiteral("/JOB/bad.wrl");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("(PATH,BAD()\r\n(COMPONENTS\r\nU1,NOSUCHPART\r\n)\r\n)\r\n");
    f.close();
    script.onFileDialog().answer(file);
    QTest::mouseClick(w->F_InpFile[0], Qt::LeftButton);
    script.onMessageBox(containing(QStringLiteral("will be cleared"))).answer(Answer::Yes);
    script.onMessageBox(containing(QStringLiteral("bad.wrl, line 3"))).answer(Answer::OK);
    QTest::mouseClick(w->F_Continue, Qt::LeftButton);
    settle();
    EXPECT_EQ(w->LastResult.status, RunFailed);
    EXPECT_EQ(O_GetName(DB_DataBase()), before);
    EXPECT_EQ(OM_GetCount(DB_LayCompMap()), comps);
    w->AP_ExeCmd(QStringLiteral("All,EX"));
    settle();
    EXPECT_EQ(window().moduleHost().moduleOf(QStringLiteral("O2KWRIMP")), nullptr);
}

}  // namespace
}  // namespace oxl::wireimport
