// The pictures of the program folder: sizes, the strips' transparent background, and a drawn cell for every
// picture the explorer profile names.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The tests decode images from the folder given by OXL_PICTURES_DIR through load() and compare
// pixels, either in whole areas or cell by cell. cellRect() turns a zero-based cell number into a
// square of a strip, and the margin and blank checks build on it. The last test also reads a menu
// profile and looks its picture numbers up in two of the strips. A picture that does not load
// comes back null, so each test asserts on isNull() before it touches pixels.
const QString kDir = QStringLiteral(OXL_PICTURES_DIR);
constexpr QRgb kCyan = 0xFF00FFFF;

// Converting to RGB32 makes pixels opaque whatever the PNG stored, so they compare directly with
// kCyan. A failed load leaves a null image, which stays null through the conversion.
QImage load(const QString& name) {
    QImage img;
    img.load(kDir + QLatin1Char('/') + name);
    return img.convertToFormat(QImage::Format_RGB32);
}

// QRect's right() and bottom() are the last pixels inside the rectangle, hence the <= in both
// loops. The first failing pixel ends the scan, and an empty rectangle passes.
bool allPixels(const QImage& img, const QRect& r, const std::function<bool(QRgb)>& test) {
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (!test(img.pixel(x, y))) return false;
    return true;
}

// Cells count from 0, row by row. With size 24 and 11 per row, cell 120 is column 10 of row 10,
// the square from (240, 240) to (263, 263).
QRect cellRect(int cell, int size, int perRow) {
    return QRect((cell % perRow) * size, (cell / perRow) * size, size, size);
}

bool cellAllCyan(const QImage& img, int cell, int size, int perRow) {
    return allPixels(img, cellRect(cell, size, perRow), [](QRgb c) { return c == kCyan; });
}

// The pixels of a cell's one-pixel margin are all cyan.
bool marginCyan(const QImage& img, int cell, int size, int perRow) {
    const QRect r = cellRect(cell, size, perRow);
    // Shrinking by one pixel on each side leaves the interior, 22 x 22 of a 24-pixel cell; only
    // pixels outside it are compared.
    const QRect in = r.adjusted(1, 1, -1, -1);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (!in.contains(x, y) && img.pixel(x, y) != kCyan) return false;
    return true;
}

TEST(Pictures, EveryFileHasItsSize) {
    struct Case {
        const char* file;
        int w, h;
    };
    const Case cases[] = {
        {"PicExplist.png", 264, 264},
        {"picTasklist.png", 264, 264},
        {"imgPrnlist.png", 80, 16},
        {"atvPrev.png", 256, 16},
        {"OXLLABEL.png", 444, 235},
        {"frmSplash-O2KSPCED.png", 462, 283},
        {"frmSplash-O2KSIM.png", 462, 283},
        {"frmSplash-O2KTHERM.png", 462, 283},
        {"frmSplash-O2KBRWSR.png", 462, 283},
        {"Oxlen2000.png", 32, 32},
        {"O2KSPCED.png", 32, 32},
        {"O2KSIM.png", 32, 32},
        {"O2KTHERM.png", 32, 32},
        {"O2KBRWSR.png", 32, 32},
        {"O2KWRIMP.png", 32, 32},
        {"O2KLIBDC.png", 32, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QImage img = load(QString::fromLatin1(c.file));
        // A picture that fails to load ends the test here, while a wrong size is recorded and the
        // loop goes on.
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.width(), c.w);
        EXPECT_EQ(img.height(), c.h);
    }
}

TEST(Pictures, StripsAreCyanOutsideTheirSigns) {
    struct Case {
        const char* file;
        int size, perRow, cells;
        std::vector<int> drawn;
    };
    // The task strip must have signs in cells 0 to 48 and in its last cell, 120; cells 49 to 119
    // must be blank.
    std::vector<int> tasks;
    for (int i = 0; i < 49; ++i) tasks.push_back(i);
    tasks.push_back(120);
    const Case cases[] = {
        {"PicExplist.png", 24, 11, 121, {0, 1, 2, 3, 4, 5, 6}},
        {"picTasklist.png", 24, 11, 121, tasks},
        {"imgPrnlist.png", 16, 5, 5, {0, 1, 2, 3, 4}},
        {"atvPrev.png", 16, 16, 16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const Case& c : cases) {
        const QImage img = load(QString::fromLatin1(c.file));
        ASSERT_FALSE(img.isNull()) << c.file;
        for (int cell = 0; cell < c.cells; ++cell) {
            SCOPED_TRACE(std::string(c.file) + " cell " + std::to_string(cell));
            const bool drawn = std::find(c.drawn.begin(), c.drawn.end(), cell) != c.drawn.end();
            EXPECT_TRUE(marginCyan(img, cell, c.size, c.perRow));
            // This works both ways: a listed cell that is blank fails, and so does an unlisted
            // cell with a stray pixel.
            EXPECT_EQ(cellAllCyan(img, cell, c.size, c.perRow), !drawn);
        }
    }
}

TEST(Pictures, PrinterAnimationChangesFromStepToStep) {
    const QImage img = load(QStringLiteral("imgPrnlist.png"));
    ASSERT_FALSE(img.isNull());
    // Only neighbours are compared, 0 with 1 up to 3 with 4, not the last step with the first.
    for (int i = 1; i < 5; ++i)
        EXPECT_NE(img.copy(cellRect(i - 1, 16, 5)), img.copy(cellRect(i, 16, 5))) << "step " << i;
}

TEST(Pictures, SplashProgressAreaStaysPlain) {
    for (const char* key : {"O2KSPCED", "O2KSIM", "O2KTHERM", "O2KBRWSR"}) {
        SCOPED_TRACE(key);
        const QImage img = load(QStringLiteral("frmSplash-%1.png").arg(QLatin1String(key)));
        ASSERT_FALSE(img.isNull());
        // The corner pixel sets the expected colour, so each splash may have its own background.
        // The area covers x 68 to 451 and y 236 to 253.
        const QRgb plain = img.pixel(68, 236);
        EXPECT_TRUE(allPixels(img, QRect(68, 236, 384, 18), [&](QRgb c) { return c == plain; }));
        // The picture itself is not blank.
        EXPECT_FALSE(allPixels(img, img.rect(), [&](QRgb c) { return c == plain; }));
    }
}

// Every picture number of the explorer profile ("EXP" records' and "TSK" records' picture) names a drawn
// cell.
TEST(Pictures, ExplorerProfilePicturesAreDrawn) {
    QFile f(QStringLiteral(OXL_SOURCE_DIR "/data/program/COUNTRY/English/TASKEXP.MEN"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QImage exp = load(QStringLiteral("PicExplist.png"));
    const QImage tsk = load(QStringLiteral("picTasklist.png"));
    ASSERT_FALSE(exp.isNull());
    ASSERT_FALSE(tsk.isNull());
    int checked = 0;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char(','));
        // value(0) gives an empty string if there is no such field. The size checks guarantee
        // field 7 of an EXP record and field 5 of a TSK record.
        const bool isExp = fields.value(0) == QLatin1String("EXP") && fields.size() > 7;
        const bool isTsk = fields.value(0) == QLatin1String("TSK") && fields.size() > 5;
        if (!isExp && !isTsk) continue;
        bool ok = false;
        const int picture = fields.value(isExp ? 7 : 5).trimmed().toInt(&ok);
        // A record without a number, or with zero or less, names no picture and is skipped, not
        // failed.
        if (!ok || picture <= 0) continue;
        SCOPED_TRACE(fields.join(QLatin1Char(',')).toStdString());
        ASSERT_LE(picture, 121);
        // Profile numbers count from 1 and cells from 0, so picture 121 is cell 120. The limit
        // asserted above keeps the pixel reads inside the strip.
        EXPECT_FALSE(cellAllCyan(isExp ? exp : tsk, picture - 1, 24, 11));
        ++checked;
    }
    // Without this check a profile whose records were all skipped would pass.
    EXPECT_GT(checked, 0);
}

}  // namespace
