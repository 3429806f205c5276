#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "shared/services/page_bitmaps.h"

namespace oxl::shared {
namespace {

// A small project with pictures on two circuits. The kernel keeps a picture's bytes only when it reads
// them from a project file, so the test saves the project, puts the bytes into the saved pictures and
// loads it again.
class PageBitmapsTest : public ::testing::Test {
protected:
    struct Picture {
        QRgb colour;
        int32_t x, y, size, view, page, circuit;
    };
    // Array order matters: where pictures overlap, the earlier one lies on top.
    const std::vector<Picture> pictures{
        {qRgb(255, 0, 0), -20000, -20000, 40000, 0, 1, 1},    // 1 red: page 1
        {qRgb(0, 0, 255), 0, 0, 40000, 0, 1, 1},              // 2 blue: page 1, under red where they meet
        {qRgb(0, 160, 0), -80000, 40000, 20000, 0, 0, 1},     // 3 green: every page of circuit 1
        {qRgb(255, 255, 0), 40000, -80000, 20000, 0, 1, 2},   // 4 yellow: page 1 of circuit 2
        {qRgb(255, 0, 255), 60000, 60000, 20000, 1, 1, 1},    // 5 magenta: a layout picture
        {qRgb(0, 255, 255), -80000, -80000, 20000, 0, 2, 1},  // 6 cyan: page 2 of circuit 1
    };
    std::vector<int32_t> items;  // handles after the load, in array order

    static QByteArray png(QRgb colour) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        ASSERT_NE(DB_CreateDataBase("PICTURES", circuit, page), 0);
        ASSERT_EQ(DB_CreatePage(2, "PAGE2"), 2);
        ASSERT_EQ(DB_CreateHierarchy(2, "SUB"), 2);
        ASSERT_NE(DB_SetCurHier(2), 0);
        ASSERT_EQ(DB_CreatePage(1, "SUBPAGE"), 1);
        for (const Picture& p : pictures) {
            KItemRecord rec{};
            rec.kind = 7;
            rec.x = p.x;
            rec.y = p.y;
            rec.width = p.size;
            rec.gap = p.size;
            rec.k1 = 1;  // picture format
            rec.k2 = p.view;
            rec.k3 = p.page;
            rec.k4 = p.circuit;
            const int32_t item = I_MakeItem(rec);
            ASSERT_NE(item, 0);
            ASSERT_NE(OA_Add(DB_BitMapArray(), item), 0);
        }
        const QByteArray path = QFile::encodeName(dir.path() + QStringLiteral("/PICTURES.OPB"));
        ASSERT_NE(DB_SaveDataBase(path.constData()), 0) << K_LastError();
        putPictureBytes(path);
        ASSERT_NE(DB_LoadDataBase(path.constData()), 0) << K_LastError();
        ASSERT_EQ(OA_GetCount(DB_BitMapArray()), static_cast<int32_t>(pictures.size()));
        for (int32_t i = 1; i <= OA_GetCount(DB_BitMapArray()); ++i)
            items.push_back(OA_Object(DB_BitMapArray(), i));
    }

    void putPictureBytes(const QByteArray& path) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(
                      db, "UPDATE elements SET data = ?1 WHERE owner = 0 AND array = 14 AND pos = ?2", -1,
                      &st, nullptr),
                  SQLITE_OK);
        for (size_t i = 0; i < pictures.size(); ++i) {
            const QByteArray bytes = png(pictures[i].colour);
            sqlite3_bind_blob(st, 1, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 2, static_cast<int>(i + 1));
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
            EXPECT_EQ(sqlite3_changes(db), 1) << "picture " << i + 1;
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }

    // The page on view drawn at 1000 design units per pixel, the origin in the middle of 200 by 200 pixels.
    QImage drawPage(int32_t circuit, int32_t page) {
        EXPECT_NE(DB_SetCurHier(circuit), 0);
        EXPECT_NE(DB_SetCurPage(page), 0);
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        auto surface = K_ImageSurface(image);
        const int32_t dc = G_GetDC(surface.get());
        KViewRecord view;
        view.scale = 1000;
        view.widthPx = 200;
        view.heightPx = 200;
        G_OpenDC(dc, view, 1);
        DrawPageBitmaps(dc);
        G_CloseDC(dc, 1);
        G_DeleteDC(dc);
        return image;
    }
    // The pixel of a design point.
    static QRgb at(const QImage& image, int32_t x, int32_t y) {
        return image.pixel(100 + x / 1000, 100 - y / 1000) & 0xFFFFFF;
    }
    static QRgb rgb(QRgb c) { return c & 0xFFFFFF; }

    QTemporaryDir dir;
};

TEST_F(PageBitmapsTest, PicturesBelongToTheirPageOrToEveryPageOfTheirCircuit) {
    struct Case {
        int32_t circuit, page;
        std::vector<bool> onView;  // per picture
    } cases[] = {
        {1, 1, {true, true, true, false, false, false}},
        {1, 2, {false, false, true, false, false, true}},
        {2, 1, {false, false, false, true, false, false}},  // same page id, other circuit
    };
    for (const Case& c : cases) {
        ASSERT_NE(DB_SetCurHier(c.circuit), 0);
        ASSERT_NE(DB_SetCurPage(c.page), 0);
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(IsBitmapOnView(items[i]), c.onView[i])
                << "circuit " << c.circuit << " page " << c.page << " picture " << i + 1;
    }
}

TEST_F(PageBitmapsTest, PageDrawsItsPicturesWithTheFirstOnTop) {
    const QRgb white = 0xFFFFFF;
    const QImage page1 = drawPage(1, 1);
    EXPECT_EQ(at(page1, -10000, -10000), rgb(pictures[0].colour));  // red alone
    EXPECT_EQ(at(page1, 30000, 30000), rgb(pictures[1].colour));    // blue alone
    EXPECT_EQ(at(page1, 10000, 10000), rgb(pictures[0].colour))
        << "where they overlap, the first lies on top";
    EXPECT_EQ(at(page1, -70000, 50000), rgb(pictures[2].colour));  // every page of the circuit
    EXPECT_EQ(at(page1, 50000, -70000), white);                    // circuit 2's picture
    EXPECT_EQ(at(page1, 70000, 70000), white);                     // a layout picture
    EXPECT_EQ(at(page1, -70000, -70000), white);                   // page 2's picture

    const QImage page2 = drawPage(1, 2);
    EXPECT_EQ(at(page2, -70000, 50000), rgb(pictures[2].colour));
    EXPECT_EQ(at(page2, -70000, -70000), rgb(pictures[5].colour));
    EXPECT_EQ(at(page2, -10000, -10000), white);

    const QImage sub = drawPage(2, 1);
    EXPECT_EQ(at(sub, 50000, -70000), rgb(pictures[3].colour));
    EXPECT_EQ(at(sub, -70000, 50000), white);
    EXPECT_EQ(at(sub, -10000, -10000), white);
}

TEST_F(PageBitmapsTest, EmptyArrayDrawsNothing) {
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    ASSERT_NE(DB_CreateDataBase("EMPTY", circuit, page), 0);
    ASSERT_EQ(OA_GetCount(DB_BitMapArray()), 0);
    const QImage image = drawPage(1, 1);
    QImage white(200, 200, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(image, white);
}

}  // namespace
}  // namespace oxl::shared
