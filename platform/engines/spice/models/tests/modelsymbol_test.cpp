// The model encoding: symbol -98 built from a model, stored in a "*.SPARAM" library and read back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "oxlkrn/kernel.h"
#include "platform/engines/spice/models/modelsymbol.h"

using namespace oxl::spicemodels;

namespace {

// Model kinds: a diode, a code model with a vector parameter of three elements and a string parameter, and
// two kinds of one name told apart by family.
const QByteArray kModels =
    "*D,Diode,,3\r\n"
    "1,1,0,IS,,IS=,A,0,0,0\r\n"
    "2,1,0,N,,N=,,0,0,0\r\n"
    "3,1,0,RS,,RS=,Ohm,0,0,0\r\n"
    "*d_source,Source,,3,digital,\r\n"
    "1,1,0,levels,,levels=,,0,3,1\r\n"
    "2,8,0,label,,label=,,0,0,0\r\n"
    "3,1,0,delay,,delay=,s,0,0,0\r\n"
    "*Q,Plain transistor,,0\r\n"
    "*Q,Power transistor,PWR,0\r\n";

// Every test starts from its own temporary folder, its own database and the kinds of kModels
// parsed into t. The folder also holds models.spc, so names given to lib() must differ from it.
class ModelSymbolTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves SetUp at once; GoogleTest then skips the test body but still calls
    // TearDown.
    void SetUp() override {
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
        const QString p = QDir(dir.path()).filePath("models.spc");
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kModels);
        // QFile buffers what is written, so the file is closed before the parser opens it by path;
        // otherwise the parser could find it empty.
        f.close();
        // This local hides the member of the same name. The member still holds -1 when the test
        // body starts, so a call that never sets it cannot pass for a success.
        int32_t status = -1;
        ParseModelProfile(status, p, t, nullptr);
        ASSERT_EQ(status, 0);
    }
    void TearDown() override { DB_DiscardDataBase(); }

    // The last argument, false, asks for the exact letter case, so names are spelled as in
    // kModels: "D" finds the diode, "d" would find nothing.
    ModelRecord kind(const char* name, const char* family = "") {
        return ModelRecordOf(t, FindModelKindRow(t, name, family, false));
    }
    QString lib(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
    // The texts of symbol -98 with a link, in order.
    static QStringList texts(int32_t link) {
        QStringList out;
        const int32_t items = S_SymbolItemArray(kModelSymbolId);
        // Item indices start at 1 and a result of 0 ends the loop. Each search goes on at i + 1,
        // because starting at i again would return the same item forever.
        for (int32_t i = IA_SearchMaskLink(items, 1, 32, link); i;
             i = IA_SearchMaskLink(items, i + 1, 32, link)) {
            KItemRecord rec;
            I_ReadItem(OA_Object(items, i), rec);
            out << QString::fromStdString(rec.text);
        }
        return out;
    }
    // The symbol must exist before this is called. The link decides how a text is read back: 0 is
    // the kind, 1 the description, 2 a parameter value, 3 the state file and 4 a string parameter.
    static void addText(const char* text, int32_t link) {
        const int32_t item = I_MakeText(0, 0, 0, 100, 100, text, 32, 0, 0);
        I_ChangeItemLink(item, link);
        ASSERT_NE(OA_Add(S_SymbolItemArray(kModelSymbolId), item), 0);
    }

    // The folder and all libraries written into it are deleted when the fixture is destroyed.
    QTemporaryDir dir;
    Profiles t;
    int32_t status = -1;
};

TEST_F(ModelSymbolTest, DiodeRoundTripsThroughALibraryFile) {
    LibraryModel m;
    m.Description = QStringLiteral("  Small signal diode ");
    m.Model = kind("D");
    // Each scalar parameter gives one row in profile order, so rows 0, 1 and 2 are IS, N and RS.
    m.Rows = BuildModelRows(t, m.Model);
    ASSERT_EQ(m.Rows.size(), 3u);
    m.Rows[0].Value = 2.52e-9;
    m.Rows[1].Value = 1.752;
    m.Rows[2].Mark = kMarkAlwaysWrite;  // zero, but written
    WriteLibraryModel(status, lib("STANDARD.SPARAM"), QStringLiteral("1N4148"), m);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(S_Symbol(kModelSymbolId), 0);  // the scratch symbol is gone again

    LibraryModel back;
    ReadLibraryModel(status, lib("STANDARD.SPARAM"), QStringLiteral("1N4148"), t, back);
    ASSERT_EQ(status, 0);
    // The blanks around the description, two in front and one behind, do not survive the round
    // trip.
    EXPECT_EQ(back.Description, "Small signal diode");
    EXPECT_EQ(back.Model.TypeName, "D");
    ASSERT_EQ(back.Rows.size(), 3u);
    EXPECT_DOUBLE_EQ(back.Rows[0].Value, 2.52e-9);
    EXPECT_DOUBLE_EQ(back.Rows[1].Value, 1.752);
    EXPECT_EQ(back.Rows[2].Mark, kMarkAlwaysWrite);
    // Both sides index the same parameter table in t, so the row read back must point at the
    // definition the model's kind starts with.
    EXPECT_EQ(back.Rows[0].DefIndex, m.Model.FirstParam);

    // As an engine takes them: keywords without "=", only the set ones.
    const auto kv = ModelKeywordValues(t, back.Rows);
    // IS and N count as set by their nonzero values, RS by its mark alone.
    ASSERT_EQ(kv.size(), 3u);
    EXPECT_EQ(kv[0].first, "IS");
    EXPECT_DOUBLE_EQ(kv[0].second, 2.52e-9);
    EXPECT_EQ(kv[2].first, "RS");  // zero with Mark 77
    EXPECT_DOUBLE_EQ(kv[2].second, 0);

    // Not in the library: status 1.
    ReadLibraryModel(status, lib("STANDARD.SPARAM"), QStringLiteral("1N4001"), t, back);
    // The file exists and holds 1N4148, so here the status stands for a missing model name, not a
    // missing file.
    EXPECT_EQ(status, 1);
}

// Encoding and decoding meet in the scratch symbol here, without a library file: CreateModelSymbol
// leaves it in the database and LoadLibraryModel reads it from there.
TEST_F(ModelSymbolTest, EncodingWritesSetRowsEveryVectorElementAndStrings) {
    const ModelRecord src = kind("d_source");
    std::vector<ParamValueRow> rows = BuildModelRows(t, src);
    // count row, three elements, label, delay
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].Type, kVectorCountRow);
    // The count row carries the number of elements, 3 from the profile. Since it stands at index 0
    // of the vector's rows, element n of this first parameter is rows[n].
    EXPECT_DOUBLE_EQ(rows[0].Value, 3);
    rows[5].Mark = 5;  // zero value, not 77: not written
    StateFileRecord state;
    state.StateFile = QStringLiteral("  /data/steps.txt ");
    std::vector<MStringEntry> strings{{QStringLiteral("label"), QStringLiteral("abc")}};
    CreateModelSymbol(status, QStringLiteral("Pattern"), QStringLiteral("SRC1"), src, rows, state, strings);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(texts(0), QStringList{"d_source"});
    // The fields are name, value, element index, a 1 for these vector elements, and the mark:
    // "levels,0,2,1,0" is element 2 with value 0. Zero elements are written all the same, while
    // the count row and delay leave no text.
    EXPECT_EQ(texts(2), (QStringList{"levels,0,1,1,0", "levels,0,2,1,0", "levels,0,3,1,0"}));
    EXPECT_EQ(texts(3), QStringList{"/data/steps.txt"});
    EXPECT_EQ(texts(4), QStringList{"label,abc"});

    QString desc;
    ModelRecord model;
    std::vector<ParamValueRow> back;
    StateFileRecord stateBack;
    std::vector<MStringEntry> stringsBack;
    // The second argument, 1, asks for the parameter rows too; with 0 the caller's rows stay as
    // they are.
    LoadLibraryModel(status, 1, t, desc, model, back, stateBack, stringsBack);
    ASSERT_EQ(status, 0);
    // Only three value texts were stored, yet six rows return: the rows are built from the kind in
    // t, and stored values are laid over them.
    EXPECT_EQ(back.size(), 6u);
    EXPECT_EQ(stateBack.StateFile, "/data/steps.txt");
    ASSERT_EQ(stringsBack.size(), 1u);
    EXPECT_EQ(stringsBack[0].Text, "abc");
}

TEST_F(ModelSymbolTest, StoredVectorElementBeyondTheDefaultGrowsTheVector) {
    const ModelRecord src = kind("d_source");
    std::vector<ParamValueRow> rows = BuildModelRows(t, src);
    // The numbers are element index, value and mark. Asking for element 5 of a vector of three
    // raises the count to 5 and adds two rows, 6 + 2 = 8; element 4, which nobody set, is filled
    // with 0.
    ASSERT_TRUE(MatchModelValue(rows, t, QStringLiteral("LEVELS"), 5, 4.5, 0));
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_DOUBLE_EQ(rows[0].Value, 5);
    EXPECT_EQ(rows[4].VectorIndex, 4);
    EXPECT_DOUBLE_EQ(rows[4].Value, 0);
    EXPECT_EQ(rows[5].VectorIndex, 5);
    EXPECT_DOUBLE_EQ(rows[5].Value, 4.5);
    EXPECT_EQ(rows[6].Name, "label");  // inserted after the last element
    // Element 2 already exists, so its value is replaced and no row is added.
    EXPECT_TRUE(MatchModelValue(rows, t, QStringLiteral("levels"), 2, 7, 77));
    EXPECT_DOUBLE_EQ(rows[2].Value, 7);
    EXPECT_FALSE(MatchModelValue(rows, t, QStringLiteral("nothing"), 1, 1, 0));
}

TEST_F(ModelSymbolTest, ReadingTakesOnlyUsableTexts) {
    // The symbol is built by hand to feed the reader short, unknown and empty texts.
    ASSERT_EQ(S_CreateSymbol(kModelSymbolId, "X"), kModelSymbolId);
    addText("D", 0);  // no comma: family empty
    addText("Described", 1);
    addText("IS,1E-12", 2);       // too few fields: ignored
    addText("N,2,0,0", 2);        // four fields: mark 0
    addText("rs,3.5,0,0,77", 2);  // name in another letter case
    addText("bogus,1,0,0,0", 2);  // no such row
    addText("label,", 4);         // empty text: no string parameter
    addText("label2,x", 4);
    QString desc;
    ModelRecord model;
    std::vector<ParamValueRow> rows;
    StateFileRecord state;
    // The state file and the string list start filled, so the checks below prove that loading
    // clears them; no text here has link 3.
    state.StateFile = QStringLiteral("old");
    std::vector<MStringEntry> strings{{QStringLiteral("a"), QStringLiteral("b")}};
    LoadLibraryModel(status, 1, t, desc, model, rows, state, strings);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(desc, "Described");
    ASSERT_EQ(rows.size(), 3u);
    // IS keeps the profile's 0, because its two-field text was dropped whole, value included.
    EXPECT_DOUBLE_EQ(rows[0].Value, 0);
    EXPECT_DOUBLE_EQ(rows[1].Value, 2);
    EXPECT_DOUBLE_EQ(rows[2].Value, 3.5);
    EXPECT_EQ(rows[2].Mark, 77);
    EXPECT_TRUE(state.StateFile.isEmpty());
    // The preset entry is gone, and "label2" is kept although kind D has no such parameter.
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0].Name, "label2");
}

// An unknown family does not fall back to the kind without one: "Q,OTHER" fails although a plain Q
// exists.
TEST_F(ModelSymbolTest, KindKeysIgnoreLetterCaseAndFamilyMustMatch) {
    struct Case {
        const char* kindText;
        int32_t status;
        const char* family;
    } cases[] = {{"q", 0, ""}, {"Q,pwr", 0, "PWR"}, {"Q,OTHER", 1, ""}, {"NOPE", 1, ""}};
    for (const Case& c : cases) {
        // Only the two texts of the current case may be read, so the symbol of the round before
        // goes first. In the first round there is none to delete.
        DeleteModelSymbol();
        ASSERT_EQ(S_CreateSymbol(kModelSymbolId, "X"), kModelSymbolId);
        addText(c.kindText, 0);
        addText("Kept", 1);
        QString desc;
        ModelRecord model;
        std::vector<ParamValueRow> rows;
        StateFileRecord state;
        std::vector<MStringEntry> strings;
        LoadLibraryModel(status, 1, t, desc, model, rows, state, strings);
        EXPECT_EQ(status, c.status) << c.kindText;
        EXPECT_EQ(desc, "Kept") << c.kindText;  // the description even for an unknown kind
        if (c.status == 0) {
            // The family comes from the profile, not from the stored text: "pwr" is returned as
            // "PWR".
            EXPECT_EQ(model.Family, c.family) << c.kindText;
        }
    }
}

TEST_F(ModelSymbolTest, LoadKindOnlyLeavesTheRows) {
    const ModelRecord d = kind("D");
    std::vector<ParamValueRow> rows = BuildModelRows(t, d);
    rows[0].Value = 1e-14;
    CreateModelSymbol(status, QStringLiteral("d"), QStringLiteral("D1"), d, rows, {}, {});
    ASSERT_EQ(status, 0);
    // A row that belongs to no kind serves as a sentinel: any rebuilding of the rows would change
    // their count or the 42.
    std::vector<ParamValueRow> mine(1);
    mine[0].Value = 42;
    QString desc;
    ModelRecord model;
    StateFileRecord state{0, QStringLiteral("x")};
    std::vector<MStringEntry> strings{{QStringLiteral("a"), QStringLiteral("b")}};
    LoadLibraryModel(status, 0, t, desc, model, mine, state, strings);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(model.TypeName, "D");
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_DOUBLE_EQ(mine[0].Value, 42);
    // Unlike the rows, the strings and the state file are reset even when only the kind is asked
    // for.
    EXPECT_TRUE(strings.empty());
    EXPECT_TRUE(state.StateFile.isEmpty());
}

TEST_F(ModelSymbolTest, SearchReturnsTheFirstLibraryHoldingTheModel) {
    const ModelRecord d = kind("D");
    // Each call encodes the model into the scratch symbol and then saves that symbol into the
    // named library. An ASSERT that fails in here leaves only the lambda, not the test.
    auto store = [&](const char* file, const char* name) {
        CreateModelSymbol(status, QString(), QString::fromLatin1(name), d, BuildModelRows(t, d), {}, {});
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(SaveModelSymbol(lib(file), QString::fromLatin1(name)));
    };
    store("A.SPARAM", "OTHER");
    store("B.SPARAM", "WANTED");
    store("C.SPARAM", "OTHER");
    store("D.SPARAM", "WANTED");
    // The damaged file stands first in the search list, so the search has to step over it to reach
    // the others.
    QFile junk(lib("BROKEN.SPARAM"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    int32_t index = -1;
    FindModelInLibraries(status, dir.path(),
                         {"BROKEN.SPARAM", "A.SPARAM", "B.SPARAM", "C.SPARAM", "D.SPARAM"},
                         QStringLiteral("WANTED"), index);
    EXPECT_EQ(status, 0);
    // The index is zero-based and counts the damaged file too: BROKEN 0, A 1, B 2. D holds the
    // model as well but comes later.
    EXPECT_EQ(index, 2);
    FindModelInLibraries(status, dir.path(), {"a.sparam", "b.sparam"}, QStringLiteral("WANTED"), index);
    EXPECT_EQ(status, 0);  // the file name in another letter case
    EXPECT_EQ(index, 1);
    FindModelInLibraries(status, dir.path(), {"A.SPARAM", "MISSING.SPARAM"}, QStringLiteral("WANTED"), index);
    // A library without the model and a name without a file both count as not found.
    EXPECT_EQ(status, 1);
}

}  // namespace
