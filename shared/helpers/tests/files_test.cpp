#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "oxlkrn/kernel.h"
#include "platform/compat/textfile.h"
#include "platform/shr/settings.h"
#include "platform/testkit/testkit.h"
#include "shared/helpers/files.h"
#include "shared/module_context.h"

namespace oxl::shared {
namespace {

struct SplitCase {
    const char* text;
    QStringList texts;  // fields 1 to n
    std::vector<double> values;
};

TEST(SplitFieldsTest, FieldsAndValuesOfEachLine) {
    const SplitCase cases[] = {
        {"", {""}, {0}},                                    // the empty text is one empty field
        {"R1", {"R1"}, {0}},                                // no comma: one field
        {"1,2.5,-3", {"1", "2.5", "-3"}, {1, 2.5, -3}},     // plain numbers
        {"a,b,", {"a", "b", ""}, {0, 0, 0}},                // a trailing comma: an empty last field
        {",a", {"", "a"}, {0, 0}},                          // a leading comma: an empty first field
        {"1,,2", {"1", "", "2"}, {1, 0, 2}},                // two commas in a row
        {",", {"", ""}, {0, 0}},                            // a lone comma: two empty fields
        {"\"x,y\",z", {"\"x", "y\"", "z"}, {0, 0, 0}},      // quotes are ordinary characters
        {" 1 , 2,abc ", {" 1 ", " 2", "abc "}, {1, 2, 0}},  // blanks kept in the texts, not in the values
        {"1,5;x", {"1", "5;x"}, {1, 5}},                    // the decimal comma is a separator here
        {"10k,1E3, 1 2", {"10k", "1E3", " 1 2"}, {10, 1000, 12}},  // values as StrToNumber reads them
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.text);
        FieldArrays f;
        f.FieldTexts = {"old", "stale", "values"};  // replaced as a whole
        f.FieldValues = {2, 7, 8};
        SplitFields(f, QString::fromUtf8(c.text));
        const int n = static_cast<int>(c.texts.size());
        ASSERT_EQ(f.FieldTexts.size(), n + 1);
        ASSERT_EQ(f.FieldValues.size(), size_t(n + 1));
        EXPECT_EQ(f.FieldValues[0], n);
        EXPECT_EQ(f.count(), n);
        EXPECT_EQ(f.FieldTexts[0], QString());
        for (int i = 1; i <= n; ++i) {
            EXPECT_EQ(f.FieldTexts[i], c.texts[i - 1]) << "field " << i;
            EXPECT_DOUBLE_EQ(f.FieldValues[i], c.values[i - 1]) << "field " << i;
        }
    }
}

TEST(FirstWordTest, TextBeforeTheFirstBlank) {
    const struct {
        const char* text;
        const char* word;
    } cases[] = {
        {"R12 10k", "R12"},          // a component name followed by its value
        {"VCC", "VCC"},              // no blank: the whole text
        {" R1 10k", ""},             // a leading blank: the empty text
        {"", ""},                    //
        {"Q1\tBC547", "Q1\tBC547"},  // a tab does not split
        {"a  b", "a"},               //
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(FirstWord(text), QString::fromUtf8(c.word)) << c.text;
    }
}

class FileHelpersTest : public testkit::PlatformTest {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
    static void writeText(const QString& p, const QByteArray& bytes) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
    ModuleContext ctx{QStringLiteral("O2KSPCED"), QStringLiteral("O2Kspced"), platform};
};

TEST_F(FileHelpersTest, MissingInputFileIsReportedOnceAndLeavesNothingOpen) {
    const QString missing = path("NOPROF.PRF");
    script.onMessageBox(ui::containing(QStringLiteral("Can't read file: "))).answer(ui::Answer::OK);
    int status = 0, number = -1;
    OpenFileForInput(ctx, status, number, missing);

    EXPECT_EQ(status, 1);
    EXPECT_EQ(ctx.files.openCount(), 0);
    EXPECT_EQ(OpenTextFile(ctx, number), nullptr);
    EXPECT_EQ(ctx.files.currentFileName, missing);
    ASSERT_EQ(script.record().size(), 1u);
    const ui::Shown& box = script.record().back();
    EXPECT_EQ(box.kind, ui::Shown::Kind::MessageBox);
    EXPECT_EQ(box.text, QStringLiteral("Can't read file: ") + missing);
    EXPECT_EQ(box.title, QStringLiteral("File not found"));
    EXPECT_EQ(box.style, ui::mb::OKOnly | ui::mb::Exclamation | ui::mb::SystemModal);

    // The caller then closes with the failed status: nothing happens, nothing is shown.
    CloseFileHandle(ctx, status, number, missing);
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(script.record().size(), 1u);
}

TEST_F(FileHelpersTest, OutputThatCannotBeCreatedShowsTheWriteMessage) {
    const QString target = path("NOFOLDER/OUT.CIR");
    script.onMessageBox(ui::containing(QStringLiteral("Can't create/write to file: ")))
        .answer(ui::Answer::OK);
    int status = 0, number = 0;
    OpenFileForOutput(ctx, status, number, target);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ctx.files.openCount(), 0);
    ASSERT_EQ(script.record().size(), 1u);
    EXPECT_EQ(script.record().back().text, QStringLiteral("Can't create/write to file: ") + target);
    EXPECT_EQ(script.record().back().title, QStringLiteral("Path not found"));
}

TEST_F(FileHelpersTest, QuietOpenFailsWithoutAMessage) {
    int status = 0, number = 0;
    OpenFileForInput(ctx, status, number, path("MISSING.LST"), OpenMessage::Quiet);  // strict script: no box
    EXPECT_EQ(status, 1);
    OpenFileForOutput(ctx, status, number, path("NO/OUT.LST"), OpenMessage::Quiet);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(script.record().empty());
    EXPECT_EQ(ctx.files.openCount(), 0);
}

TEST_F(FileHelpersTest, CloseWithFailedStatusDeletesOnlyTheOutputOfThatNumber) {
    const QString input = path("PROFILE.PRF");
    writeText(input, "line 1\r\nline 2\r\n");

    // A reader that failed half-way closes with status 1: its input must survive.
    int status = 0, in = 0;
    OpenFileForInput(ctx, status, in, input);
    ASSERT_EQ(status, 0);
    QString line;
    ASSERT_TRUE(OpenTextFile(ctx, in)->readLine(line));
    CloseFileHandle(ctx, 1, in, input);
    EXPECT_TRUE(QFile::exists(input));
    EXPECT_EQ(OpenTextFile(ctx, in), nullptr);

    // A writer that failed: its half-written file goes.
    const QString netlist = path("NET.CIR");
    int out = 0;
    OpenFileForOutput(ctx, status, out, netlist);
    ASSERT_EQ(status, 0);
    OpenTextFile(ctx, out)->printLine(QStringLiteral("* half"));
    CloseFileHandle(ctx, 1, out, netlist);
    EXPECT_FALSE(QFile::exists(netlist));

    // A writer that succeeded keeps its file.
    OpenFileForOutput(ctx, status, out, netlist);
    ASSERT_EQ(status, 0);
    OpenTextFile(ctx, out)->printLine(QStringLiteral("* whole"));
    CloseFileHandle(ctx, 0, out, netlist);
    QFile written(netlist);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("* whole\r\n"));

    // Status 1 for a number that is not open and a path that does not exist: no message, no failure.
    CloseFileHandle(ctx, 1, 77, path("NOTHERE.TXT"));
    CloseFileHandle(ctx, 1, 0, QString());
    EXPECT_TRUE(script.record().empty());
    EXPECT_EQ(ctx.files.openCount(), 0);
}

TEST_F(FileHelpersTest, OpenTakesTheLowestFreeNumber) {
    const QString a = path("A.TXT"), b = path("B.TXT");
    writeText(a, "a\r\n");
    writeText(b, "b\r\n");
    int status = 0, n1 = 0, n2 = 0, n3 = 0;
    OpenFileForInput(ctx, status, n1, a);
    OpenFileForInput(ctx, status, n2, b);
    EXPECT_EQ(n1, 1);
    EXPECT_EQ(n2, 2);
    CloseFileHandle(ctx, 0, n1, a);
    OpenFileForInput(ctx, status, n3, b);
    EXPECT_EQ(n3, 1);
    QString line;
    ASSERT_TRUE(OpenTextFile(ctx, n3)->readLine(line));
    EXPECT_EQ(line, QStringLiteral("b"));
    CloseFileHandle(ctx, 0, n2, b);
    CloseFileHandle(ctx, 0, n3, b);
    EXPECT_EQ(ctx.files.openCount(), 0);

    // Another deliverable's numbers are its own.
    ModuleContext sim{QStringLiteral("O2KSIM"), QStringLiteral("O2Ksim"), platform};
    OpenFileForInput(ctx, status, n1, a);
    OpenFileForInput(sim, status, n2, a);
    EXPECT_EQ(n1, 1);
    EXPECT_EQ(n2, 1);
    CloseFileHandle(ctx, 0, n1, a);
    CloseFileHandle(sim, 0, n2, a);
}

TEST_F(FileHelpersTest, SplitFieldsFillsTheContextPair) {
    SplitFields(ctx, QStringLiteral("O2KSIM,0, 1,0"));
    EXPECT_EQ(ctx.fields.FieldValues[0], 4);
    EXPECT_EQ(ctx.fields.FieldTexts[1], QStringLiteral("O2KSIM"));
    EXPECT_EQ(ctx.fields.FieldTexts[3], QStringLiteral(" 1"));
    EXPECT_EQ(ctx.fields.FieldValues[3], 1);
}

TEST_F(FileHelpersTest, SettingsFileComesFromTheKernelString) {
    const QString ini = path("OXLEN2K.INI");
    writeText(ini, "[DEVLIBS]\r\n1=PARTS.LIB\r\n");
    ASSERT_NE(E_SetString("IniFile", QFile::encodeName(ini).constData()), 0);
    GetIniFileName(ctx);
    EXPECT_EQ(ctx.settings().GetFileName(), ini);
    EXPECT_EQ(ctx.settings().ReadSetting(QStringLiteral("DEVLIBS"), QStringLiteral("1"), QString()),
              QStringLiteral("PARTS.LIB"));

    // An empty "IniFile" is handed over as the empty text: the service's default file.
    E_SetString("IniFile", "");
    GetIniFileName(ctx);
    EXPECT_EQ(ctx.settings().GetFileName(), shr::SettingsService::DefaultFileName());
}

}  // namespace
}  // namespace oxl::shared
