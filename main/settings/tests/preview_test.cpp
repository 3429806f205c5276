// The options dialog's preview symbol: each load replaces the symbol loaded before under the same id.
#include <gtest/gtest.h>

#include <QFile>

#include <QDir>
#include <QTemporaryDir>

#include "main/settings/preview.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"

namespace oxl::main {
namespace {

// Builds a small symbol library in a temporary folder and loads its symbols back through
// LoadPreviewSymbol under one fixed id. SetUp creates the kernel database first, then saves two
// named symbols and closes the library, so the test reaches them by file path alone. The error
// result is 0 for a load and 1 when the symbol or the file is not there.
class PreviewSymbol : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString library;

    void SetUp() override {
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_GT(DB_CreateDataBase("Untitled", circuit, page), 0);
        library = dir.filePath("SCHLAY.PRV");
        const QByteArray path = QFile::encodeName(library);
        const int32_t lib = E_OpenLibrary(path.constData(), "OxlenSLL20", -1);
        ASSERT_GT(lib, 0);
        for (const char* name : {"SCHPREVIEW", "LAYPREVIEW"}) {
            const int32_t id = S_CreateSymbol(0, name);
            ASSERT_NE(id, 0);
            const int32_t write = E_OpenLibToWrite(lib, name);
            ASSERT_GT(write, 0);
            ASSERT_NE(S_SaveSymbol(id, write), 0);
            ASSERT_NE(E_CloseLibWrite(lib), 0);
            // Once saved, the symbol leaves the database's map, so what the test finds later comes
            // from the library.
            OM_Delete(DB_SymbMap(), id);
        }
        E_CloseLibrary(lib);
    }
    void TearDown() override { DB_DiscardDataBase(); }
};

QString SymbolName(int32_t id) {
    // A null name becomes an empty string, which fails the comparison instead of crashing the
    // test.
    const char* name = O_GetName(S_Symbol(id));
    return name ? compat::fromAnsi(QByteArrayView(name)) : QString();
}

TEST_F(PreviewSymbol, EachLoadReplacesThePreviousOne) {
    // The error starts at -1, which no load here is expected to return, so a 0 shows that the call
    // set it.
    int32_t error = -1, id = -11118;
    LoadPreviewSymbol(error, id, library, "SCHPREVIEW");
    ASSERT_EQ(error, 0);
    EXPECT_EQ(id, -11118);
    EXPECT_EQ(SymbolName(id), "SCHPREVIEW");

    LoadPreviewSymbol(error, id, library, "NOSUCH");
    EXPECT_EQ(error, 1);
    EXPECT_EQ(SymbolName(-11118), "SCHPREVIEW");  // the previous symbol stays

    LoadPreviewSymbol(error, id, library, "LAYPREVIEW");
    EXPECT_EQ(error, 0);
    EXPECT_EQ(SymbolName(-11118), "LAYPREVIEW");

    LoadPreviewSymbol(error, id, dir.filePath("MISSING.PRV"), "LAYPREVIEW");
    EXPECT_EQ(error, 1);
}

}  // namespace
}  // namespace oxl::main
