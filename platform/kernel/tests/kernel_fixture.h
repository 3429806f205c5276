#pragma once
// A fresh database per test; the kernel state is process-global.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "oxlkrn/kernel.h"

class KernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        DB_DiscardDataBase();
        N_SetNodeView(0);
        S_SetCompLocation(0, 0, 0, 0);
    }

    std::string path(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }

    // Ids of a map in walk order for the selector (a, b).
    static std::vector<int32_t> walk(int32_t map, int32_t a = 0, int32_t b = 0) {
        std::vector<int32_t> ids;
        int32_t pos = OM_GetFirst(map);
        while (int32_t id = OM_SearchMask(map, pos, a, b)) ids.push_back(id);
        return ids;
    }

    QTemporaryDir dir;
};
