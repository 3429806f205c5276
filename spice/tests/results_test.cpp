// Operating-point results: names taken apart, the table built from an engine-layer raw file, and the values
// reaching the result marks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/engines/spice/rawfile.h"
#include "shared/spicedata/result_marks.h"
#include "shared/spicedata/results.h"
#include "shared/spicedata/statements.h"

using namespace oxl::spicedata;
namespace ox = oxl::oxspice;

namespace {

TEST(ResultNames, PathsComeOffTheNames) {
    struct Case {
        const char* name;
        bool whole;
        const char* path;
        const char* rest;
    } cases[] = {{"v(x1:x2:3)", false, "x1:x2:", "v(3)"},
                 {"l:x1:12#branch", false, ":x1:", "l12#branch"},
                 {"@q:x1:12[ic]", false, ":x1:", "@q12[ic]"},
                 {"x1:12", true, "x1:", "12"}};
    for (const Case& c : cases) {
        QString name = QString::fromLatin1(c.name), path;
        SplitHierarchyPath(name, path, c.whole);
        EXPECT_EQ(path, c.path) << c.name;
        EXPECT_EQ(name, c.rest) << c.name;
    }
}

TEST(ResultsTable, OperatingPointValuesReachTheMarks) {
    ox::RawPlot op;
    op.title = "t";
    op.name = "Operating Point";
    op.points = 1;
    op.variables = {{"v(3)", "voltage", {2.5}, {}, {}},
                    {"v(4)", "voltage", {1.0}, {}, {}},
                    {"v7#branch", "current", {-1e-3}, {}, {}},
                    {"v(x1:2)", "voltage", {9.0}, {}, {}},
                    {"@q5[ic]", "current", {1e-3}, {}, {}}};
    QTemporaryDir dir;
    const QString path = dir.filePath("op.raw");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(ox::rawPlotText(op)));
    f.close();
    std::vector<ResultEntry> table;
    RawHandOff h;
    h.resultsTable = [&](const RawTables& raw, int32_t) { BuildResultsTable(raw, table); };
    RawTables raw;
    int32_t status = 1;
    ReadRawFile(status, path, RawReadOptions{2, 5}, h, raw);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[2].Kind, 2);
    EXPECT_EQ(table[2].Letter, "v");
    EXPECT_EQ(table[2].Number, 7);
    EXPECT_EQ(table[3].Path, "x1:");
    EXPECT_EQ(table[4].Kind, 4);
    EXPECT_EQ(table[4].Suffix, "ic");

    // The editor's marks take their values from the imported table, as after a run.
    ImportedResultsTable() = table;
    std::vector<ResultMark>& marks = ResultMarkList();
    marks.assign(5, ResultMark{});
    marks[0].Flags = 2 | 128, marks[0].Target = 3;
    marks[1].Flags = 4 | 128, marks[1].Target = 3, marks[1].SecondNet = 4;
    marks[2].Flags = 8 | 128, marks[2].Target = 7;
    marks[3].Flags = 2 | 4 | 128, marks[3].Target = 4;  // both kind bits: a net voltage
    marks[4].Flags = 2 | 128, marks[4].Target = 99;     // no such node: keeps "no value"
    EXPECT_EQ(ShowResultsAtMarks(MarkDrawing{}), 4);
    EXPECT_EQ(marks[0].Value1, 2.5);
    EXPECT_EQ(marks[0].Flags & 128, 0);
    // The run reported node 3 alone, so the two-net mark becomes that node's voltage mark.
    EXPECT_EQ(marks[1].Flags & 30, 2);
    EXPECT_EQ(marks[1].SecondNet, 0);
    EXPECT_EQ(marks[1].Value1, 2.5);
    EXPECT_EQ(marks[2].Value1, -1e-3);
    EXPECT_EQ(marks[3].Value1, 1.0);
    EXPECT_EQ(marks[4].Flags & 128, 128);
    // Inside the subcircuit instance x1: only its own entries count.
    HierarchyPrefixProvider() = [](bool) { return QStringLiteral("x1:"); };
    marks.assign(1, ResultMark{});
    marks[0].Flags = 2, marks[0].Target = 2;
    EXPECT_EQ(ShowResultsAtMarks(MarkDrawing{}), 1);
    EXPECT_EQ(marks[0].Value1, 9.0);
    marks[0].Target = 3;  // the top level's node 3 is not x1's
    EXPECT_EQ(ShowResultsAtMarks(MarkDrawing{}), 0);
    EXPECT_EQ(marks[0].Flags & 128, 128);
    HierarchyPrefixProvider() = nullptr;
    marks.clear();
    ImportedResultsTable().clear();
}

}  // namespace
