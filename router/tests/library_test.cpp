// The router as an outside editor uses it: the library loaded by path and driven through its exports, on a
// design held by the kernel.
#include <dlfcn.h>

#include <QImage>
#include <cstring>

#include "oxlkrn/draw.h"
#include "router/oxlschrt.h"
#include "router/tests/kernel_fixture.h"

namespace oxl::router::ktest {
namespace {

// Loads the library by path and looks each export up by name at the moment of the call, so nothing
// here links against it. A test loads, routes, saves and frees in that order. Each test declares
// its Router after the KernelDesign, so this object is destroyed first and the library is freed
// and closed while the design still exists.
class Router {
public:
    Router() {
        // RTLD_NOW resolves the library's undefined symbols here, so a missing one fails at load
        // and not in the middle of a test. RTLD_LOCAL keeps its symbols out of the global scope.
        handle_ = dlopen(OXLSCHRT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle_, nullptr) << dlerror();
    }
    ~Router() {
        if (handle_) {
            // The free has to come before dlclose, since its code may be unmapped afterwards.
            call<int32_t()>("SCR_DBaseFree")();
            dlclose(handle_);
        }
    }
    // F is a plain function type such as int32_t(int32_t). dlsym knows nothing of signatures, so F
    // must match the export exactly; a wrong one compiles and then fails at run time.
    template <class F>
    F* call(const char* name) {
        void* f = dlsym(handle_, name);
        EXPECT_NE(f, nullptr) << name;
        return reinterpret_cast<F*>(f);
    }
    int32_t error() {
        // Packs both numbers into one for the failure texts: code 11 in function 1100 reads as
        // 111100.
        return call<int32_t()>("SCR_ErrorCode")() * 10000 + call<int32_t()>("SCR_ErrorFunc")();
    }

    // Load, field grid and wire preload, as the editor starts a session.
    bool load() {
        // The && chain stops at the first step that fails, so no later step runs on a half-loaded
        // session.
        return call<int32_t()>("SCR_LoadComponentsAndSymbols")() == 1 &&
               call<int32_t()>("SCR_LoadFields")() == 1 &&
               call<int32_t()>("LD_PreLoadBranchesAndBPoints")() == 1;
    }
    // Every pair of the current page; the status of the last call.
    int32_t routeAll(std::string& text) {
        // Every run over the page starts with this call; the loop below then relies on the run's
        // progress being kept between calls.
        call<int32_t()>("SCR_InitNodeForRoute")();
        int32_t status = -1;
        char msg[256];
        // Status 0 means there is more to do. The guard ends a run that never finishes; it then
        // returns 0, which no caller here accepts.
        for (int guard = 0; guard < 1000; ++guard) {
            EXPECT_EQ(
                call<int32_t(int32_t*, char*, int32_t)>("SCR_RouteAllWiresInPage")(&status, msg, sizeof msg),
                1);
            if (status != 0) break;
        }
        text = msg;
        return status;
    }
    int32_t save() { return call<int32_t()>("LD_SaveShemaToOxlen")(); }
    int32_t free() { return call<int32_t()>("SCR_DBaseFree")(); }

private:
    void* handle_ = nullptr;
};

TEST(RouterLibrary, RoutesAPageWritesItBackAndReloadsItConnected) {
    KernelDesign d;
    int32_t sym = d.TwoPinSymbol();
    int32_t r1 = d.Comp(sym, "R1", kInch, 2 * kInch);
    int32_t r2 = d.Comp(sym, "R2", 4 * kInch, 3 * kInch);
    int32_t r3 = d.Comp(sym, "R3", 2 * kInch, 5 * kInch, 90);
    int32_t r4 = d.Comp(sym, "R4", 6 * kInch, 5 * kInch, 0, 1 | 2);  // mirrored
    int32_t a = d.Net("A", {{r1, 2}, {r2, 1}, {r3, 1}});
    int32_t b = d.Net("B", {{r2, 2}, {r4, 1}});
    int32_t c = d.Net("C", {{r3, 2}, {r4, 2}});

    Router rt;
    // The gtest message is evaluated only on failure, so error() is asked right after the load
    // that failed.
    ASSERT_TRUE(rt.load()) << rt.error();
    EXPECT_EQ(rt.call<int32_t()>("SCR_nComp")(), 4);
    EXPECT_EQ(rt.call<int32_t()>("SCR_nNet")(), 3);
    // Three pins on A and two each on B and C make seven nodes.
    EXPECT_EQ(rt.call<int32_t()>("SCR_nNode")(), 7);
    std::string text;
    // Status 1 ends a run that had pairs to work on; 2, seen further down, ends one that found
    // nothing open.
    EXPECT_EQ(rt.routeAll(text), 1);
    EXPECT_NE(text.find("  Routing completed..."), std::string::npos) << text;
    EXPECT_NE(text.find("100.00"), std::string::npos) << text;
    ASSERT_EQ(rt.save(), 1) << rt.error();
    // Without this the load further down would be refused, as SecondLoadWithoutFreeIsRefused
    // shows.
    ASSERT_EQ(rt.free(), 1);

    // the kernel holds orthogonal wires of the right nets that join every pin of each net
    for (int32_t net : {a, b, c}) EXPECT_TRUE(NetConnected(net)) << "net " << net;
    int wires = 0;
    for (const BranchView& br : NetBranches()) {
        ++wires;
        EXPECT_EQ(br.status & 7, 1);
        // A fatal check, because a wire of fewer than two records has no leg to examine.
        ASSERT_GE(br.recs.size(), 2u);
        for (size_t i = 0; i + 1 < br.recs.size(); ++i)
            EXPECT_TRUE(br.recs[i].x == br.recs[i + 1].x || br.recs[i].y == br.recs[i + 1].y);
        for (const KBranchPointRecord& rec : br.recs) {
            // Bit 2 of kind tells what ref points to: a node of the net if set, a junction if
            // clear. The records inserted by hand in a later test follow this: kind 3 goes with a
            // node, kind 5 with a junction.
            if (rec.kind & 2) {
                KNodeRecord nr{};
                ASSERT_TRUE(N_ReadNode(br.net, rec.ref, nr))
                    << "a pin record refers to a node of its own net";
                EXPECT_TRUE(O_GetStatus(N_Node(br.net, rec.ref)) & 2) << "the pin is marked as reached";
            } else {
                KJunctionRecord jr{};
                ASSERT_TRUE(J_ReadJunction(rec.ref, jr));
                EXPECT_EQ(jr.x, rec.x);
                EXPECT_EQ(jr.pageId, 1);
            }
        }
    }
    // A net of n pins needs n - 1 joins, so 2 + 1 + 1 gives four wires at the least.
    EXPECT_GE(wires, 4);

    // a new session finds every pair connected by the wires it wrote
    ASSERT_TRUE(rt.load()) << rt.error();
    EXPECT_EQ(rt.routeAll(text), 2);
    EXPECT_EQ(text, " Routing Wires: 100 %. ");
    // and a second write-back replaces the wiring without doubling it
    ASSERT_EQ(rt.save(), 1) << rt.error();
    // The count must match the first write-back; a save that added its wires to the old ones would
    // give more.
    EXPECT_EQ(int(NetBranches().size()), wires);
    for (int32_t net : {a, b, c}) EXPECT_TRUE(NetConnected(net));
}

TEST(RouterLibrary, WiresTheRouterDidNotLoadSurviveRoutingAndWriteBack) {
    KernelDesign d;
    int32_t sym = d.TwoPinSymbol();
    int32_t r1 = d.Comp(sym, "R1", kInch, 2 * kInch);
    int32_t r2 = d.Comp(sym, "R2", 4 * kInch, 4 * kInch);
    int32_t n = d.Net("N", {{r1, 2}, {r2, 1}});
    // the user's diagonal wire from the first pin's neighbourhood, a free wire and a one-record wire
    int32_t diagonal = KernelDesign::Wire(n, {{kInch, 6 * kInch}, {2 * kInch, 7 * kInch}});
    int32_t freeWire = KernelDesign::Wire(n, {{7 * kInch, kInch}, {8 * kInch, kInch}});
    int32_t single = KernelDesign::Wire(n, {{9 * kInch, 7 * kInch}});
    // Despite its name this is filled only after the write-back, with the junction that the
    // diagonal's first record then refers to.
    KJunctionRecord before{};
    KBranchPointRecord first{};
    // Proves that the wire has a first record before the run, so that its absence afterwards could
    // only come from the run.
    ASSERT_TRUE(B_ReadRecord(diagonal, 1, first));

    Router rt;
    ASSERT_TRUE(rt.load()) << rt.error();
    std::string text;
    EXPECT_EQ(rt.routeAll(text), 1);
    ASSERT_EQ(rt.save(), 1) << rt.error();

    for (int32_t id : {diagonal, freeWire, single})
        EXPECT_NE(B_Branch(id), 0) << "branch " << id << " survives";
    KBranchRecord br{};
    ASSERT_TRUE(B_ReadBranch(diagonal, br));
    // The two records are the two points it was made with: the wire was neither cut nor extended.
    EXPECT_EQ(br.recordCount, 2);
    KBranchPointRecord rec{};
    ASSERT_TRUE(B_ReadRecord(diagonal, 1, rec));
    ASSERT_TRUE(J_ReadJunction(rec.ref, before)) << "its junctions survive with it";
    EXPECT_EQ(before.x, kInch);
    EXPECT_EQ(before.y, 6 * kInch);
    ASSERT_TRUE(B_ReadRecord(diagonal, 2, rec));
    EXPECT_EQ(rec.x, 2 * kInch);
    EXPECT_TRUE(NetConnected(n));
    // outline records keep their junctions where they were
    KBranchPointRecord corner{};
    // Branch -101 is the outline of page 1, as -199 is that of page 99 in a later test. Its third
    // record is the corner at (10, 8) inch.
    ASSERT_TRUE(B_ReadRecord(-101, 3, corner));
    EXPECT_EQ(corner.x, 10 * kInch);
    EXPECT_EQ(corner.y, 8 * kInch);
}

TEST(RouterLibrary, LoadedDiagonalWireIsNotTakenForAFaultOfTheRun) {
    KernelDesign d;
    int32_t sym = d.TwoPinSymbol();
    int32_t r1 = d.Comp(sym, "R1", kInch, 2 * kInch);
    int32_t r2 = d.Comp(sym, "R2", 4 * kInch, 4 * kInch);
    int32_t r3 = d.Comp(sym, "R3", kInch, 6 * kInch);
    int32_t n = d.Net("N", {{r1, 2}, {r2, 1}, {r3, 1}});
    // a slanted wire from R3's pin, loaded because preload bit 4 is off
    int32_t owner = 0;
    // The wire runs from pin 1 of R3 at (1, 6) inch to a free junction at (2, 7) inch, so both
    // coordinates change along its single leg.
    int32_t slanted = B_CreateBranch(0, 1, n);
    B_InsertRecord(slanted, -1, 3, N_FindCompEntry(r3, 1, owner));
    B_InsertRecord(slanted, -1, 5, J_CreateJunction(0, 3, 2 * kInch, 7 * kInch));
    Router rt;
    // Must come before the load, which is where the bits take effect. The value 1 leaves bit 4
    // off.
    rt.call<int32_t(int32_t)>("SCR_SetPreloadBits")(1);
    ASSERT_TRUE(rt.load()) << rt.error();
    std::string text;
    EXPECT_EQ(rt.routeAll(text), 1);
    ASSERT_EQ(rt.save(), 1) << rt.error();
    bool kept = false;
    // Looks for the shape and not for the branch id: a two-record wire whose ends differ in both x
    // and y. The router's own wires are orthogonal and cannot match.
    for (const BranchView& b : NetBranches())
        if (b.net == n && b.recs.size() == 2 && b.recs[0].x != b.recs[1].x && b.recs[0].y != b.recs[1].y)
            kept = true;
    EXPECT_TRUE(kept) << "the user's slanted wire is written back, not deleted by the run's check";
    EXPECT_TRUE(NetConnected(n));
    // 5 is 4 + 1, so bit 4 is on again. dlclose need not unload a library, and a setting left
    // behind could then reach the next test.
    rt.call<int32_t(int32_t)>("SCR_SetPreloadBits")(5);
}

TEST(RouterLibrary, UnnamedComponentIsNamedByTheKernelAndPage99Loads) {
    KernelDesign d;
    // a second page numbered 99 with its own outline
    ASSERT_EQ(DB_CreatePage(99, "LAST"), 99);
    // The outline is made while page 99 is current; page 1 is made current again before any part
    // is placed.
    ASSERT_EQ(DB_SetCurPage(99), 99);
    ASSERT_EQ(B_CreateBranch(-199, 4, 0), -199);
    for (auto [x, y] : {std::pair{0, 0}, {0, kInch}, {kInch, kInch}, {0, 0}})
        B_InsertRecord(-199, -1, 5, J_CreateJunction(0, 2, x, y));
    ASSERT_EQ(DB_SetCurPage(1), 1);
    // a big block without a name text on page 1
    int32_t sym = S_CreateSymbol(0, "BLOCK");
    O_Mask(S_Symbol(sym), 1, 1);
    S_InsertEntry(sym, 1, -kInch / 2, 0);
    KItemRecord body{};
    body.kind = 3;
    body.x = -kInch / 2, body.y = -kInch / 2, body.k1 = kInch, body.k2 = kInch;
    OA_Add(S_SymbolItemArray(sym), I_MakeItem(body));
    int32_t u7 = C_CreateComponent(0, "U7", 1, 0, sym, 1, 3 * kInch, 3 * kInch, 0);
    int32_t r = d.Comp(d.TwoPinSymbol(), "R1", kInch, kInch);
    d.Net("N", {{u7, 1}, {r, 1}});
    Router rt;
    ASSERT_TRUE(rt.load()) << rt.error();
    // The block's origin is at (3, 3) inch and its body starts half an inch before it, so a point
    // 0.2 inch beyond the origin on both axes is inside and well away from the entry at x = 2.5
    // inch.
    SCR_Point inside{3 * kInch + kInch / 5, 3 * kInch + kInch / 5};
    char msg[100];
    ASSERT_EQ(
        rt.call<int32_t(const SCR_Point*, char*, int32_t)>("SCR_QuestObstacle")(&inside, msg, sizeof msg), 1);
    EXPECT_STREQ(msg, " Component: \" U7 \".");
}

TEST(RouterLibrary, SecondLoadWithoutFreeIsRefused) {
    KernelDesign d;
    int32_t sym = d.TwoPinSymbol();
    int32_t r1 = d.Comp(sym, "R1", kInch, 2 * kInch);
    int32_t r2 = d.Comp(sym, "R2", 4 * kInch, 4 * kInch);
    d.Net("N", {{r1, 2}, {r2, 1}});
    Router rt;
    ASSERT_EQ(rt.call<int32_t()>("SCR_LoadComponentsAndSymbols")(), 1);
    // The refused call must leave the first load in place, since the free below still has to
    // succeed.
    EXPECT_EQ(rt.call<int32_t()>("SCR_LoadComponentsAndSymbols")(), 0);
    EXPECT_EQ(rt.error(), 11 * 10000 + 1100);
    EXPECT_EQ(rt.free(), 1);
    EXPECT_EQ(rt.call<int32_t()>("SCR_LoadComponentsAndSymbols")(), 1);
}

TEST(RouterLibrary, RedrawDrawsTheRoutedWiresIntoTheEditorsContext) {
    KernelDesign d;
    int32_t sym = d.TwoPinSymbol();
    int32_t r1 = d.Comp(sym, "R1", kInch, 2 * kInch);
    int32_t r2 = d.Comp(sym, "R2", 4 * kInch, 2 * kInch);
    d.Net("N", {{r1, 2}, {r2, 1}});
    Router rt;
    ASSERT_TRUE(rt.load());
    std::string text;
    ASSERT_EQ(rt.routeAll(text), 1);
    int32_t colours[16] = {};
    for (int i = 0; i < 16; ++i) colours[i] = 12;  // one colour for every category
    rt.call<int32_t(const int32_t*)>("SCR_SetCatColors")(colours);

    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::black);
    // The context is made from the surface's raw pointer, so surface and image have to live until
    // G_DeleteDC at the end.
    auto surface = K_ImageSurface(image);
    int32_t dc = G_GetDC(surface.get());
    // 400 by 300 pixels at this scale show 10 by 7.5 inches around (5, 4) inch, which takes in the
    // wire at y = 2 inch.
    KViewRecord view{kInch / 40, 400, 300, 5 * kInch, 4 * kInch, 0};  // 40 pixels per inch over the page
    ASSERT_EQ(G_OpenDC(dc, view, 1), 1);
    EXPECT_EQ(rt.call<int32_t(int32_t, int32_t, int32_t)>("PG_OpenDC")(dc, 0, 0), dc);
    EXPECT_EQ(rt.call<int32_t()>("SCR_RedrawPage")(), 1);
    G_CloseDC(dc, 1);
    // the straight wire between the two pins lies on y = 2 inch, half-way between x = 1.16 and 4 inch
    KPoint mid{(kInch + 8 * kStep + 4 * kInch) / 2, 2 * kInch};
    G_LPtoDP(dc, mid);
    bool drawn = false;
    // Looks one row up and down as well, because rounding to pixels may shift the line by one.
    for (int dy = -1; dy <= 1; ++dy) drawn |= image.pixel(mid.x, mid.y + dy) != qRgb(0, 0, 0);
    EXPECT_TRUE(drawn) << "wire pixel at " << mid.x << "," << mid.y;
    // a device point converts to the page and back
    SCR_Point p{200, 150};
    rt.call<int32_t(SCR_Point*)>("PG_RealPosition")(&p);
    // Pixel 200 is the middle of 400 columns and so maps to the view's centre; one pixel of error
    // is allowed.
    EXPECT_NEAR(p.x, 5 * kInch, kInch / 40);
    rt.call<int32_t(SCR_Point*)>("PG_DevicePosition")(&p);
    EXPECT_NEAR(p.x, 200, 1);
    // the cursors: 1 ... 4 the library's own, anything else the cross-hair
    auto load = rt.call<int32_t(int32_t)>("PG_LoadCursor");
    EXPECT_EQ(load(0), G_SelectCur(1));
    EXPECT_EQ(load(5), G_SelectCur(1));
    EXPECT_NE(load(1), load(2));
    // Looked up by its mangled name, PG_QtCursor(int) in the Itanium C++ ABI: 11 is the length of
    // the name and the final i the int argument.
    auto qtCursor = rt.call<QCursor(int32_t)>("_Z11PG_QtCursori");
    EXPECT_EQ(qtCursor(load(1)).hotSpot(), QPoint(15, 15));
    G_DeleteDC(dc);
}

}  // namespace
}  // namespace oxl::router::ktest
