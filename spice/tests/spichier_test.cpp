// The sub-sheet assignment dialog as the user meets it: the program started through its own start-up, the
// editor opened from the task list, the descent tool clicked on a component, SPICHIER answered by the script.

#include "spice/dialogs/SPICHIER.h"
#include "oxlkrn/kernel.h"
#include "platform/engines/spice/models/profiles.h"
#include "shared/spicedata/hierarchy.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"
#include "shared/spicedata/spice_tag.h"
#include "spice/tests/fixtures/spice_window_fixture.h"
#include "spice/window/SPICMAIN.h"

namespace oxl::spice::testing {
namespace {

class SpichierTest : public SpiceProgramTest {
protected:
    static void SetUpTestSuite() {
        int32_t status = 1;
        spicemodels::ProfileError err;
        spicemodels::ParseAllProfiles(status, QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS"),
                                      spicedata::ProfileTables(), &err);
        ASSERT_EQ(status, 0);
    }
    void options(SPICMAIN& w, std::initializer_list<int> on) {
        for (int o = 0; o <= 10; ++o)
            if (w.menus.optionTools[size_t(o)]) w.menus.optionTools[size_t(o)]->setChecked(false);
        for (int o : on) w.menus.SetOSTValue(o, true);
    }
    static QStringList entries(const SPICHIER& f) {
        QStringList out;
        for (int i = 0; i < f.F_List->count(); ++i) out << f.F_List->List(i);
        return out;
    }
    static void pick(SPICHIER& f, const QString& name) {
        const int found = static_cast<int>(entries(f).indexOf(name));
        ASSERT_EQ(entries(f).count(name), 1) << name.toStdString();
        f.F_List->setListIndex(found);
    }
    // A tag on a component's own texts that makes it stand for a circuit.
    static void standsFor(int32_t component, const char* circuit) {
        const QByteArray tag = QByteArray("X,") + circuit + ",hierarchy";
        ASSERT_NE(OA_Add(C_CompTextArray(component),
                         I_MakeText(0, 0, 0, 127000, 127000, tag.constData(), 32, 32, 0)),
                  0);
    }
    static int32_t pinCount(int32_t component) {
        KComponentRecord rec;
        EXPECT_NE(C_ReadComponent(component, rec), 0);
        return OA_GetCount(S_SymbolEntryArray(rec.symbolId));
    }
    static int32_t ports() {
        int32_t n = 0, pos = OM_GetFirst(DB_BranchMap());
        while (OM_SearchMask(DB_BranchMap(), pos, 16, 16)) ++n;
        return n;
    }
    static bool hasSubcircuitNodes() {
        int32_t status = 1;
        std::vector<spicedata::SubcircuitNode> nodes;
        spicedata::ReadSubcircuitNodes(status, nodes);
        return status == 0 && !nodes.empty();
    }
};

TEST_F(SpichierTest, AssignDescendsIntoTheCircuitAndNoneRemovesTheAssignment) {
    start();
    build.samplePage();
    const int32_t top = DB_CurHier();
    const int32_t c1 = build.components["C1"];
    const int32_t sub = build.hierarchy("SUBAMP", "SUBPAGE");
    build.outline(0, 0, 100 * kMm, 80 * kMm);
    DB_SetCurHier(top);
    const int32_t pins = pinCount(c1);
    ASSERT_GT(pins, 0);
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    selectTool(*w, 2);
    options(*w, {});

    // C1 stands for nothing yet: the dialog offers every other circuit, and Cancel keeps everything.
    int shown = 0;
    script.onModalForm(QStringLiteral("SPICHIER"), [&](QWidget& d) {
        ++shown;
        auto& f = dynamic_cast<SPICHIER&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Assign Hierarchy down MAINHIER:C1"));
        EXPECT_EQ(f.F_SelectFrame->title(), QStringLiteral("Select Circuit: "));
        EXPECT_EQ(entries(f), QStringList{QStringLiteral("SUBAMP")});
        EXPECT_EQ(f.F_AllInstances->text(), QStringLiteral("All instances of smb: CAP"));
        EXPECT_FALSE(f.F_AllInstances->isChecked());
        // Apply with nothing chosen does nothing.
        f.F_Apply_Click();
        EXPECT_TRUE(f.isVisible());
        f.F_Cancel_Click();
    });
    click(*w, 120 * kMm, 60 * kMm);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(DB_CurHier(), top);
    EXPECT_TRUE(ComponentSubcircuitTag(c1).isEmpty());

    // Applied: the editor shows SUBAMP, which got a port per pin and its subcircuit records.
    script.onModalForm(QStringLiteral("SPICHIER"), [&](QWidget& d) {
        auto& f = dynamic_cast<SPICHIER&>(d);
        pick(f, QStringLiteral("SUBAMP"));
        f.F_Apply_Click();
    });
    click(*w, 120 * kMm, 60 * kMm);
    ASSERT_EQ(DB_CurHier(), sub);
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("SUBAMP"))) << w->windowTitle().toStdString();
    EXPECT_FALSE(w->NetlistUpToDate);
    EXPECT_EQ(ports(), pins);
    int32_t status = 1;
    std::vector<spicedata::SubcircuitNode> nodes;
    spicedata::ReadSubcircuitNodes(status, nodes);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(static_cast<int32_t>(nodes.size()), pins);
    spicedata::SubcircuitDesc desc;
    spicedata::ReadSubcircuitDesc(status, desc);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(desc.Name.trimmed(), QStringLiteral("SUBAMP"));
    w->MenuClick(QStringLiteral("4000"));
    ASSERT_EQ(DB_CurHier(), top);
    EXPECT_TRUE(ComponentSubcircuitTag(c1).startsWith(QStringLiteral("X,SUBAMP,hierarchy")))
        << ComponentSubcircuitTag(c1).toStdString();
    // The assignment holds: the netlist check of the design finds no loop through it.
    EXPECT_FALSE(spicedata::CheckHierarchyRecursion(top, 0, 0, 0));

    // Reassigning to "(none)": C1 stands for nothing, SUBAMP loses its records, its ports stay drawn.
    options(*w, {1});
    script.onModalForm(QStringLiteral("SPICHIER"), [&](QWidget& d) {
        auto& f = dynamic_cast<SPICHIER&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Reassign Hierarchy down MAINHIER:C1"));
        EXPECT_EQ(f.F_SelectFrame->title(), QStringLiteral("Select New Circuit: "));
        EXPECT_EQ(entries(f), (QStringList{QStringLiteral("(none)"), QStringLiteral("SUBAMP")}));
        pick(f, QStringLiteral("(none)"));
        f.F_Apply_Click();
    });
    click(*w, 120 * kMm, 60 * kMm);
    EXPECT_EQ(DB_CurHier(), top);
    EXPECT_TRUE(ComponentSubcircuitTag(c1).isEmpty());
    EXPECT_EQ(OA_SearchMask(C_CompTextArray(c1), 1, 32), 0);
    ASSERT_NE(DB_SetCurHier(sub), 0);
    EXPECT_FALSE(hasSubcircuitNodes());
    EXPECT_EQ(ports(), pins);
    DB_SetCurHier(top);
}

TEST_F(SpichierTest, RefusalsLeaveTheDesignAsItWas) {
    start();
    build.samplePage();
    const int32_t top = DB_CurHier();
    const int32_t c1 = build.components["C1"];
    // R1 (symbol RES) stands for SUBAMP; LOOP holds a component that stands for MAINHIER.
    const int32_t sub = build.hierarchy("SUBAMP", "SUBPAGE");
    const int32_t loop = build.hierarchy("LOOP", "LOOPPAGE");
    const int32_t back = build.component("RL", "R1K", "RES", 50 * kMm, 50 * kMm);
    standsFor(back, "MAINHIER");
    DB_SetCurHier(top);
    standsFor(build.components["R1"], "SUBAMP");
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    selectTool(*w, 2);
    options(*w, {});
    script.onModalForm(QStringLiteral("SPICHIER"), [&](QWidget& d) {
        auto& f = dynamic_cast<SPICHIER&>(d);
        EXPECT_EQ(entries(f), (QStringList{QStringLiteral("SUBAMP"), QStringLiteral("LOOP")}));
        // SUBAMP already serves the resistors: refused, the dialog stays.
        script.onMessageBox(ui::containing(QStringLiteral("already assigned to other type of component")))
            .answer(ui::Answer::OK);
        pick(f, QStringLiteral("SUBAMP"));
        f.F_Apply_Click();
        EXPECT_TRUE(f.isVisible());
        // LOOP would put MAINHIER below itself.
        script.onMessageBox(ui::containing(QStringLiteral("Recursive Assignment!"))).answer(ui::Answer::OK);
        pick(f, QStringLiteral("LOOP"));
        f.F_Apply_Click();
        EXPECT_TRUE(f.isVisible());
        f.F_Cancel_Click();
    });
    click(*w, 120 * kMm, 60 * kMm);
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u'\n').toStdString();
    EXPECT_EQ(DB_CurHier(), top);
    EXPECT_TRUE(ComponentSubcircuitTag(c1).isEmpty());
    for (const int32_t h : {sub, loop}) {
        ASSERT_NE(DB_SetCurHier(h), 0);
        EXPECT_FALSE(hasSubcircuitNodes());
        EXPECT_EQ(ports(), 0);
    }
    DB_SetCurHier(top);
}

TEST_F(SpichierTest, ReassignChangesOneInstanceOrAllAndReleasesTheOldSheetOnlyWhenUnused) {
    start();
    build.samplePage();
    const int32_t top = DB_CurHier();
    const int32_t r1 = build.components["R1"], r2 = build.components["R2"];
    const int32_t sub = build.hierarchy("SUBAMP", "SUBPAGE");
    int32_t status = 1;
    spicedata::SaveSubcircuitDesc(status, spicedata::SubcircuitDesc{0, QStringLiteral("SUBAMP"), QString()});
    ASSERT_EQ(status, 0);
    const int32_t other = build.hierarchy("OTHER", "OTHERPAGE");
    const int32_t third = build.hierarchy("THIRD", "THIRDPAGE");
    DB_SetCurHier(top);
    standsFor(r1, "SUBAMP");
    standsFor(r2, "SUBAMP");
    const auto described = [](int32_t h) {
        DB_SetCurHier(h);
        int32_t s = 1;
        spicedata::SubcircuitDesc d;
        spicedata::ReadSubcircuitDesc(s, d);
        return s == 0;
    };
    SPICMAIN* w = open();
    ASSERT_NE(w, nullptr);
    selectTool(*w, 2);
    // R1 alone: R2 still stands for SUBAMP, which keeps its records.
    options(*w, {1});
    script.onModalForm(QStringLiteral("SPICHIER"), [&](QWidget& d) {
        auto& f = dynamic_cast<SPICHIER&>(d);
        EXPECT_EQ(f.F_AllInstances->text(), QStringLiteral("All instances of smb: RES"));
        pick(f, QStringLiteral("OTHER"));
        f.F_Apply_Click();
    });
    click(*w, 40 * kMm, 100 * kMm);
    ASSERT_EQ(DB_CurHier(), other);
    w->MenuClick(QStringLiteral("4000"));
    ASSERT_EQ(DB_CurHier(), top);
    EXPECT_TRUE(ComponentSubcircuitTag(r1).startsWith(QStringLiteral("X,OTHER,hierarchy")));
    EXPECT_TRUE(ComponentSubcircuitTag(r2).startsWith(QStringLiteral("X,SUBAMP,hierarchy")));
    EXPECT_TRUE(described(sub));
    DB_SetCurHier(top);
    // R2 with every instance of RES: both stand for THIRD, the sheets they left lose their records.
    options(*w, {1});
    script.onModalForm(QStringLiteral("SPICHIER"), [&](QWidget& d) {
        auto& f = dynamic_cast<SPICHIER&>(d);
        f.F_AllInstances->setChecked(true);
        pick(f, QStringLiteral("THIRD"));
        f.F_Apply_Click();
    });
    click(*w, 80 * kMm, 100 * kMm);
    ASSERT_EQ(DB_CurHier(), third);
    w->MenuClick(QStringLiteral("4000"));
    ASSERT_EQ(DB_CurHier(), top);
    EXPECT_TRUE(ComponentSubcircuitTag(r1).startsWith(QStringLiteral("X,THIRD,hierarchy")));
    EXPECT_TRUE(ComponentSubcircuitTag(r2).startsWith(QStringLiteral("X,THIRD,hierarchy")));
    EXPECT_FALSE(described(sub));
    EXPECT_FALSE(described(other));
    EXPECT_TRUE(described(third));
    DB_SetCurHier(top);
}

}  // namespace
}  // namespace oxl::spice::testing
