// The data layer's state: the state bound last is the one the layer works on, bindings may end in any
// order, and a state that is no longer bound is never reached again.
#include <gtest/gtest.h>

#include <memory>

#include "shared/spicedata/data_state.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/result_marks.h"
#include "shared/spicedata/statements.h"

using namespace oxl::spicedata;

namespace {

TEST(SpiceDataState, TheLastBoundStateServesTheLayer) {
    SpiceDataState& standalone = DataState();
    Folders().Work = QStringLiteral("standalone");
    {
        SpiceDataState first, second;
        auto a = std::make_unique<SpiceDataBinding>(first);
        EXPECT_TRUE(Folders().Work.isEmpty());  // a bound state starts afresh
        Folders().Work = QStringLiteral("first");
        GroundNet() = 7;
        HierarchyPrefixProvider() = [](bool) { return QStringLiteral("1:"); };
        auto b = std::make_unique<SpiceDataBinding>(second);
        EXPECT_TRUE(Folders().Work.isEmpty());
        EXPECT_EQ(GroundNet(), 0);
        EXPECT_TRUE(HierarchyPathPrefix(false).isEmpty());
        ImportedResultsTable().resize(3);
        // The first binding ends before the second: the second still serves.
        a.reset();
        EXPECT_EQ(&DataState(), &second);
        EXPECT_EQ(ImportedResultsTable().size(), 3u);
        b.reset();
        EXPECT_EQ(first.Folders.Work, "first");
        EXPECT_EQ(first.GroundNet, 7);
    }
    EXPECT_EQ(&DataState(), &standalone);
    EXPECT_EQ(Folders().Work, "standalone");
    Folders().Work.clear();
}

}  // namespace
