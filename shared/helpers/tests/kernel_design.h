#pragma once
// A fresh kernel database per test (the kernel's state is process-global) and small builders.
#include <gtest/gtest.h>

#include <QByteArray>
#include <string>

#include "oxlkrn/kernel.h"

namespace oxl::shared::test_support {

class KernelDesignTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
    }
    void TearDown() override {
        DB_DiscardDataBase();
        S_SetCompLocation(0, 0, 0, 0);
    }

    // A symbol of the status (1 schematic, 2 package) under `id` (0: a new one); returns its id.
    static int32_t makeSymbol(int32_t id, const char* name, int32_t status) {
        const int32_t sym = S_CreateSymbol(id, name);
        EXPECT_NE(sym, 0);
        O_Mask(S_Symbol(sym), status, -1);
        return sym;
    }
    static void addText(int32_t symbol, const char* text, int32_t attribute) {
        const int32_t item = I_MakeText(0, 0, 0, 60, 60, text, attribute, 34, 1);
        ASSERT_NE(item, 0);
        ASSERT_NE(OA_Add(S_SymbolItemArray(symbol), item), 0);
    }
    static void addEntry(int32_t symbol, int32_t x, int32_t y) {
        const int32_t next = OA_GetCount(S_SymbolEntryArray(symbol)) + 1;
        ASSERT_EQ(S_InsertEntry(symbol, next, x, y), next);
    }
    // A named file of `map` holding the bytes; returns its id.
    static int32_t makeFile(int32_t owner, const char* name, const QByteArray& bytes) {
        const int32_t id = owner == 0 ? F_CreateFile(0, name) : FO_CreateFile(owner, 0, name);
        EXPECT_NE(id, 0) << name;
        const int32_t n = owner == 0 ? F_Write(id, bytes.constData(), int32_t(bytes.size()))
                                     : FO_Write(owner, id, bytes.constData(), int32_t(bytes.size()));
        EXPECT_EQ(n, bytes.size());
        return id;
    }
};

}  // namespace oxl::shared::test_support
