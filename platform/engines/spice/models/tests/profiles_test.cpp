// The five profile readers: grammar, tables, failures, and the shipped profiles.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/engines/spice/models/profiles.h"

using namespace oxl::spicemodels;

namespace {

// The status starts at -1, which is neither the 0 of success nor the 1 of failure, so a reader
// that leaves it alone fails either check.
class ProfileTest : public ::testing::Test {
protected:
    // EXPECT is used because ASSERT cannot return from a function with a result. The QFile closes
    // on return, so the content is on disk before a reader gets the path.
    QString write(const char* name, const QByteArray& content) {
        const QString path = QDir(dir.path()).filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QTemporaryDir dir;
    Profiles t;
    ProfileError err;
    int32_t status = -1;
};

// A record line gives the number of node lines and of parameter lines that follow it, in that
// order: "*R,Resistor,,,2,2" takes the next two lines as nodes and the two after them as
// parameters. Lines without a star between records are skipped.
TEST_F(ProfileTest, ElementRecordsNodesAndParameters) {
    const QString p = write("elements.spc",
                            "Heading without a star\r\n"
                            "*R,Resistor,,,2,2\r\n"
                            "1,p\r\n"
                            "2,n,3,1,1,TXT,1,UDN\r\n"
                            "1,1,0,Resistance,,,Ohm,0,0,1.5\r\n"
                            "2,1,0,Temperature,,TEMP=,C,0,0,27\r\n"
                            "; comment\r\n"
                            "*K,Coupling,,,0,0,IN,OUT\r\n"
                            " *X,Blank first,a,b,1,0\r\n"
                            "1,*starred sub-line\r\n");
    ParseElementProfile(status, p, t, &err);
    ASSERT_EQ(status, 0) << err.detail.toStdString();
    ASSERT_EQ(t.ElementKinds.size(), 3u);
    const ElementKindRec& r = t.ElementKinds[0];
    EXPECT_EQ(r.Kind, "R");
    EXPECT_EQ(r.Description, "Resistor");
    // Positions in the node and parameter tables are one-based, which leaves 0 free to say that
    // there are none.
    EXPECT_EQ(r.FirstNode, 1);
    EXPECT_EQ(r.FirstParam, 1);
    EXPECT_EQ(r.NodeCount, 2);
    // A record without nodes or parameters points nowhere; its optional fields are carried.
    EXPECT_EQ(t.ElementKinds[1].FirstNode, 0);
    EXPECT_EQ(t.ElementKinds[1].FirstParam, 0);
    EXPECT_EQ(t.ElementKinds[1].Extra1, "IN");
    EXPECT_EQ(t.ElementKinds[1].Extra2, "OUT");
    // Only the first character is dropped; sub-lines are taken by position, star or not.
    EXPECT_EQ(t.ElementKinds[2].Kind, "*X");
    // R took nodes 1 and 2 and K took none, so the third kind starts at 3.
    EXPECT_EQ(t.ElementKinds[2].FirstNode, 3);
    ASSERT_EQ(t.ElementNodeDefs.size(), 3u);
    // The line "1,p" stops after the name; the fields it leaves out read as 0 or as empty text.
    EXPECT_EQ(t.ElementNodeDefs[0].Direction, 0);
    EXPECT_EQ(t.ElementNodeDefs[0].Text6, "");
    EXPECT_EQ(t.ElementNodeDefs[1].Direction, 3);
    EXPECT_EQ(t.ElementNodeDefs[1].Signal, 1);
    EXPECT_EQ(t.ElementNodeDefs[1].Text8, "UDN");
    EXPECT_EQ(t.ElementNodeDefs[2].Name, "*starred sub-line");
    ASSERT_EQ(t.ElementParamDefs.size(), 2u);
    EXPECT_DOUBLE_EQ(t.ElementParamDefs[0].Value, 1.5);  // a float field stays a float
    EXPECT_EQ(t.ElementParamDefs[1].Keyword, "TEMP=");
}

TEST_F(ProfileTest, ModelWholeFieldsRoundHalvesToEven) {
    const QString p = write("models.spc",
                            "*D,Diode,,3\r\n"
                            "1,1,0,IS,,IS=,A,0,0,1.5\r\n"
                            "2,1,0,N,,N=,,0,0,2.5\r\n"
                            "3,1,0,RS,,RS=,Ohm,0,0,x\r\n"
                            "*d_source,Source,,0,digital,source.txt\r\n");
    ParseModelProfile(status, p, t, &err);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(t.ModelParamDefs.size(), 3u);
    // Both 1.5 and 2.5 lie halfway and both become 2; rounding halves up would turn the second
    // into 3. The "x" of the third line is no number and reads as 0 without failing the profile.
    EXPECT_EQ(t.ModelParamDefs[0].Int10, 2);
    EXPECT_EQ(t.ModelParamDefs[1].Int10, 2);
    EXPECT_EQ(t.ModelParamDefs[2].Int10, 0);
    EXPECT_EQ(t.ModelKinds[1].Text5, "digital");
    EXPECT_EQ(t.ModelKinds[1].Text6, "source.txt");
    EXPECT_EQ(t.ModelKinds[1].FirstParam, 0);
    // The result is a one-based row, with 0 for not found. The last argument set to true ignores
    // letter case, which is why "D_SOURCE" finds the second kind.
    EXPECT_EQ(FindModelKindRow(t, "D", "", false), 1);
    EXPECT_EQ(FindModelKindRow(t, "d", "", false), 0);
    EXPECT_EQ(FindModelKindRow(t, "D_SOURCE", "", true), 2);
}

TEST_F(ProfileTest, FunctionWithoutParametersPointsPastTheEnd) {
    // "VO,0," needs its last comma: a parameter line must have three fields, even if the third is
    // empty.
    const QString p = write("functns.spc",
                            "*SIN,Sine,2,7\r\n"
                            "VO,0,\r\n"
                            "VA,1,E\r\n"
                            "*DC,Constant,0,0\r\n");
    ParseFunctionProfile(status, p, t, &err);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(t.SourceFunctions.size(), 2u);
    EXPECT_EQ(t.SourceFunctions[0].Int4, 7);
    EXPECT_EQ(t.SourceFunctions[0].FirstParam, 1);
    // SIN owns entries 1 and 2, so DC gets 3 although the table ends at 2. Unlike with elements
    // and models, this position is no sign of an empty list; look at the parameter count before
    // using it.
    EXPECT_EQ(t.SourceFunctions[1].FirstParam, 3);
    EXPECT_EQ(t.FunctionParamDefs[1].Text3, "E");
}

TEST_F(ProfileTest, LoneCrEndsALine) {
    // No line feed occurs in this content, so a reader that splits only there would see a single
    // line and a single record.
    const QString p = write("modifirs.spc", "*%v,Voltage\r*%i,Current\r");
    ParseModifierProfile(status, p, t, &err);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(t.NodeModifiers.size(), 2u);
    EXPECT_EQ(t.NodeModifiers[1].Name, "%i");
}

// Each reader reports its own code: 120 for elements, 121 for functions, 122 for models, 123 for
// options and 124 for modifiers. Between records a star always starts a record, so a starred
// remark fails, and a count of -1 is refused with the record line itself.
TEST_F(ProfileTest, FailuresReportTheProfileCodeAndLine) {
    struct Case {
        const char* file;
        QByteArray content;
        void (*parse)(int32_t&, const QString&, Profiles&, ProfileError*);
        int32_t code, message;
        // A null string means that the detail is not compared. The file that ends too early uses
        // it: its status is 1, but code and message stay 0.
        QString detail;
    } cases[] = {
        {"e1.spc", "*R,Resistor,,,0,0\r\n* a comment with a star\r\n", ParseElementProfile, 120, 99648,
         "* a comment with a star"},
        {"e2.spc", "*R,Resistor,,,1,0\r\nonlyone\r\n", ParseElementProfile, 120, 99648, "onlyone"},
        {"e3.spc", "*R,Resistor,,,0,1\r\n1,2,3,4,5,6,7,8,9\r\n", ParseElementProfile, 120, 99648,
         "1,2,3,4,5,6,7,8,9"},
        {"e4.spc", "*R,Resistor,,,-1,0\r\n", ParseElementProfile, 120, 99648, "*R,Resistor,,,-1,0"},
        {"f.spc", "*SIN,Sine,1,0\r\nVO,0\r\n", ParseFunctionProfile, 121, 99713, "VO,0"},
        {"m.spc", "*D,Diode,\r\n", ParseModelProfile, 122, 99899, "*D,Diode,"},
        {"o.spc", "*Abstol,ABSTOL,A,,\r\n*Gmin,GMIN,,\r\n", ParseOptionProfile, 123, 99979, "*Gmin,GMIN,,"},
        {"x.spc", "*%v\r\n", ParseModifierProfile, 124, 99905, "*%v"},
        // Counts promising more lines than the file holds.
        {"e5.spc", "*R,Resistor,,,3,0\r\n1,a\r\n", ParseElementProfile, 0, 0, QString()},
    };
    for (const Case& c : cases) {
        // Without the reset, the last case would see the code and message of the case before it
        // and miss its expected zeros.
        err = ProfileError{};
        c.parse(status, write(c.file, c.content), t, &err);
        EXPECT_EQ(status, 1) << c.file;
        EXPECT_EQ(err.code, c.code) << c.file;
        EXPECT_EQ(err.message, c.message) << c.file;
        if (!c.detail.isNull()) {
            EXPECT_EQ(err.detail, c.detail) << c.file;
        }
    }
    // The option read before the damaged line stays.
    EXPECT_EQ(t.SimOptions.size(), 1u);
}

TEST_F(ProfileTest, MissingFileIsReportedWithItsPath) {
    const QString p = QDir(dir.path()).filePath("nothing.spc");
    ParseOptionProfile(status, p, t, &err);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.message, 99365);
    // With no line to quote, the detail carries the path instead.
    EXPECT_EQ(err.detail, p);
}

TEST_F(ProfileTest, ManyKindsAreAllKept) {
    QByteArray content;
    for (int i = 0; i < 301; ++i)
        content += "*K" + QByteArray::number(i) + ",d,,,0,1\r\n1,1,0,a,,,,0,0,0\r\n";
    ParseElementProfile(status, write("big.spc", content), t, &err);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(t.ElementKinds.size(), 301u);
    // Each record brings one parameter, so the kind at index 300 starts at parameter 301. A table
    // that dropped or overwrote earlier entries would break this sum.
    EXPECT_EQ(t.ElementKinds[300].FirstParam, 301);
}

// A profile holding far more than any real one (a million element kinds or options, or a million
// parameter lines for one kind) is refused at the bound with the file named, before it takes minutes and
// gigabytes; what sits just below the bound is read whole.
TEST_F(ProfileTest, ProfilesAreBoundedAndTheRefusalNamesTheFile) {
    // Joins a head and n copies of a line. The size is reserved first, so the 200001-line contents
    // are built without repeated reallocation.
    auto repeat = [](const QByteArray& head, const QByteArray& line, int n) {
        QByteArray out = head;
        out.reserve(head.size() + line.size() * n);
        for (int i = 0; i < n; ++i) out += line;
        return out;
    };
    // Each content goes just past a bound: 10001 records against 10000, or 200001 repeated lines
    // against 200000. The parameter file also promises a million lines in its record, and the last
    // file has no record at all, so lines outside records count as well.
    struct Case {
        const char* file;
        QByteArray content;
        void (*parse)(int32_t&, const QString&, Profiles&, ProfileError*);
        int32_t code;
        const char* what;
    } cases[] = {
        {"kinds.spc", repeat({}, "*K,d,,,0,0\r\n", 10001), ParseElementProfile, 120, "10000 records"},
        {"options.spc", repeat({}, "*Abstol,ABSTOL,A,,\r\n", 10001), ParseOptionProfile, 123,
         "10000 records"},
        {"modifiers.spc", repeat({}, "*%v,x\r\n", 10001), ParseModifierProfile, 124, "10000 records"},
        {"params.spc", repeat("*K,d,,,0,1000000\r\n", "1,1,0,a,,,,0,0,0\r\n", 200001), ParseElementProfile,
         120, "200000 lines"},
        {"comments.spc", repeat({}, "no record here\r\n", 200001), ParseOptionProfile, 123, "200000 lines"},
    };
    for (const Case& c : cases) {
        // The cases share the checks below, so the trace adds the file name to any failure.
        SCOPED_TRACE(c.file);
        err = ProfileError{};
        const QString path = write(c.file, c.content);
        c.parse(status, path, t, &err);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(err.code, c.code);
        // The text starts with the path and ends with the bound, for example "10000 records"; the
        // two checks together pin down both.
        EXPECT_TRUE(err.detail.startsWith(path + QStringLiteral(": more than "))) << err.detail.toStdString();
        EXPECT_TRUE(err.detail.endsWith(QLatin1String(c.what))) << err.detail.toStdString();
    }
    // Exactly 10000 records are still accepted, so the bound itself is allowed. The size check
    // also shows that nothing stays from the refused options file.
    ParseOptionProfile(status, write("full.spc", repeat({}, "*Abstol,ABSTOL,A,,\r\n", 10000)), t, &err);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(t.SimOptions.size(), 10000u);
}

TEST_F(ProfileTest, SecondReadingReplacesTheFirst) {
    const QString p = write("o.spc", "*Abstol,ABSTOL,A,,\r\n");
    ParseOptionProfile(status, p, t, &err);
    ParseOptionProfile(status, p, t, &err);
    // The table is emptied before it is filled again; if the readings added up, there would be 2.
    EXPECT_EQ(t.SimOptions.size(), 1u);
}

// This test needs the source tree at run time. OXL_SOURCE_DIR has to be a string literal, since it
// is joined with the rest of the path at compile time.
TEST(ShippedProfiles, AllFiveParse) {
    Profiles t;
    ProfileError err;
    int32_t status = -1;
    ParseAllProfiles(status, QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS"), t, &err);
    ASSERT_EQ(status, 0) << err.code << " " << err.detail.toStdString();
    const int32_t d = FindModelKindRow(t, "D", "", false);
    // A row of 0 would make the index d - 1 wrap around, so the test stops here if the kind is
    // missing.
    ASSERT_GT(d, 0);
    const ModelKindRec& diode = t.ModelKinds[d - 1];
    // The parameter position is used as an index only after the count shows that there is one.
    ASSERT_GT(diode.ParamCount, 0);
    EXPECT_EQ(t.ModelParamDefs[diode.FirstParam - 1].Keyword, "IS=");
    const int32_t adc = FindModelKindRow(t, "ADC_BRIDGE", "", false);
    ASSERT_GT(adc, 0);
    EXPECT_EQ(t.ModelKinds[adc - 1].Text5, "digital");
    EXPECT_FALSE(t.ElementKinds.empty());
    EXPECT_FALSE(t.SourceFunctions.empty());
    EXPECT_FALSE(t.SimOptions.empty());
    EXPECT_FALSE(t.NodeModifiers.empty());
}

}  // namespace
