// The options dialog through the real main window: the shipped installation data, a temporary settings
// folder seeded as on a first start, the open project in the real kernel; every question is scripted.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <cstring>
#include <memory>

#include "main/host/app_state.h"
#include "main/host/module_host.h"
#include "main/options/OPTMAIN.h"
#include "main/options/fontlist.h"
#include "main/window/OXLPRJMAIN.h"
#include "main/window/firststart.h"
#include "main/window/tests/main_window_fixture.h"
#include "oxlkrn/kernel.h"
#include "platform/forms/registry.h"
#include "platform/outside/standins.h"
#include "platform/shr/settings.h"
#include "platform/testkit/testkit.h"
#include "shared/module_context.h"

namespace oxl::main {
namespace {

using ui::containing;

class OptionsDialog : public testing::MainWindowFixture {
protected:
    void unloadDialogs() override {
        if (OPTMAIN* f = ctx->forms().find<OPTMAIN>()) ctx->forms().unload(*f);
    }
    OPTMAIN& open(int mode) {
        if (mode == 0)
            window->Act_DefOptions();
        else
            window->Act_ProjOptions();
        OPTMAIN* f = ctx->forms().find<OPTMAIN>();
        EXPECT_NE(f, nullptr);
        return *f;
    }
    QString setting(const QString& section, const QString& key) {
        shr::SettingsService svc;
        svc.SetFileName(iniFile);
        return svc.ReadSetting(section, key, QString());
    }
    void select(OPTMAIN& f, const char* key) {
        forms::TreeView::Node* n = f.treOpt->Nodes(QString::fromLatin1(key));
        ASSERT_NE(n, nullptr) << key;
        f.treOpt->setSelectedItem(n);
        f.treOpt_NodeClick(n);
    }
    // An edit typed into a cell and left.
    void edit(OPTMAIN& f, int row, int col, const QString& text) {
        f.ogrdOpt->setTextMatrix(row, col, text);
        emit f.ogrdOpt->EditEnd(col, row);
    }
    void clickCell(OPTMAIN& f, int row, int col, int shift) {
        f.ogrdOpt->setRow(row);
        f.ogrdOpt->setCol(col);
        emit f.ogrdOpt->MouseDown(1, shift, 0, float(f.ogrdOpt->RowHeight(0) + 200));
        emit f.ogrdOpt->CellClick();
    }
    int32_t table(int n) {
        int32_t v = 0;
        std::memcpy(&v, E_SysTable(n), 4);
        return v;
    }
};

TEST_F(OptionsDialog, ModesRecaptionAndReinitialise) {
    load();
    OPTMAIN& f = open(0);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.caption(), QStringLiteral("Oxlen 2000 - Options setup"));
    EXPECT_EQ(f.OptionsMode, 0);
    // The tree: 41 nodes in order, with their keys, captions and flags.
    ASSERT_EQ(f.treOpt->NodeCount(), 41);
    EXPECT_EQ(f.treOpt->NodeAt(1)->Key(), QStringLiteral("Gen"));
    EXPECT_EQ(f.treOpt->NodeAt(41)->Key(), QStringLiteral("Lbl~2"));
    EXPECT_EQ(f.treOpt->Nodes("Col")->Text(), QStringLiteral("Color & Layers"));
    EXPECT_EQ(f.treOpt->Nodes("Siz~21")->Parent()->Key(), QStringLiteral("Siz~2"));
    EXPECT_EQ(f.treOpt->Nodes("Col~1")->Tag, QStringLiteral("12"));
    EXPECT_EQ(f.treOpt->Nodes("Siz~21")->Tag, QStringLiteral("24"));
    EXPECT_EQ(f.treOpt->Nodes("Gen")->Tag, QStringLiteral("2"));
    EXPECT_TRUE(f.treOpt->Nodes("Gen~1")->Tag.isEmpty());
    // The first node is a category: its description shows, the grid does not.
    EXPECT_TRUE(f.lblPropDescrip->isVisible());
    EXPECT_TRUE(f.lblPropDescrip->text().startsWith(QLatin1String("This option allows to set the required")));
    EXPECT_FALSE(f.ogrdOpt->isVisible());
    EXPECT_FALSE(f.cmdCmd[2]->isEnabled());

    // An edit, then mode 0 again: only brought forward, the edit stays.
    select(f, "Siz~22");
    EXPECT_TRUE(f.cboUnits->isVisible());
    edit(f, 1, 1, QStringLiteral("0.01"));
    const int32_t edited = window->store().BusWidth;
    EXPECT_EQ(edited, 25400);
    EXPECT_TRUE(f.cmdCmd[2]->isEnabled());
    open(0);
    EXPECT_EQ(f.CurrentPageKey, QStringLiteral("Siz~22"));
    EXPECT_EQ(window->store().BusWidth, edited);

    // Project mode: re-initialised with the project's values, the general category shown again.
    open(1);
    EXPECT_EQ(f.caption(), QStringLiteral("Oxlen 2000 - Project options setup"));
    EXPECT_EQ(f.OptionsMode, 1);
    EXPECT_EQ(f.treOpt->SelectedItem()->Key(), QStringLiteral("Gen"));
    EXPECT_EQ(window->store().BusWidth, table(13));
    EXPECT_FALSE(f.cmdCmd[2]->isEnabled());
    open(0);
    EXPECT_EQ(f.caption(), QStringLiteral("Oxlen 2000 - Options"));
    EXPECT_TRUE(f.CurrentPageKey.isEmpty());
}

// A layer name typed with letters the 8-bit settings cannot keep is refused with a box naming them, and the
// name stays as it was; a Windows-1252 name is taken.
TEST_F(OptionsDialog, ALayerNameWithLettersTheSettingsCannotKeepIsRefusedByName) {
    load();
    OPTMAIN& f = open(0);
    select(f, "Col~3");
    const QString before = f.ogrdOpt->TextMatrix(1, 1);
    script.clearRecord();
    script.onMessageBox(containing(QStringLiteral("A layer name cannot keep these letters: \u56de")))
        .answer(ui::Answer::OK);
    edit(f, 1, 1, QStringLiteral("SCHICHT-\u56de"));
    EXPECT_EQ(script.record().size(), 1u);
    EXPECT_EQ(f.ogrdOpt->TextMatrix(1, 1), before);
    edit(f, 1, 1, QStringLiteral("L\u00c4YER\u20ac"));
    EXPECT_EQ(f.ogrdOpt->TextMatrix(1, 1), QStringLiteral("L\u00c4YER\u20ac"));
    EXPECT_EQ(script.record().size(), 1u) << "a name the settings keep says no word";
}

TEST_F(OptionsDialog, AcceptInSystemModeWritesTheFileAndLeavesTheProject) {
    load();
    const int32_t wire = table(14);
    OPTMAIN& f = open(0);
    f.cboUnits->setCurrentIndex(1);  // millimetres
    select(f, "Siz~22");
    edit(f, 2, 1, QStringLiteral("0.3"));
    EXPECT_EQ(f.ogrdOpt->TextMatrix(2, 1), QStringLiteral("0.300mm"));
    edit(f, 2, 1, QStringLiteral("6"));  // above 5.08 mm: refused, the stored value shows again
    EXPECT_EQ(f.ogrdOpt->TextMatrix(2, 1), QStringLiteral("0.300mm"));
    select(f, "Gen~3");
    edit(f, 1, 1, QStringLiteral("24"));
    f.cmdCmd[0]->click();
    EXPECT_EQ(ctx->forms().find<OPTMAIN>(), nullptr);
    EXPECT_EQ(table(14), wire) << "the project's tables are not the defaults";
    const QString li = setting(QStringLiteral("SIZES"), QStringLiteral("WireWidth"));
    EXPECT_EQ(setting(QStringLiteral("IMAGES"), QStringLiteral("EXPWIDTH")).trimmed(), QStringLiteral("24"));
    // The unit lasts for the session: the next opening shows millimetres.
    OPTMAIN& again = open(0);
    EXPECT_EQ(again.cboUnits->currentIndex(), 1);
    EXPECT_EQ(window->store().WireWidth, 30000) << li.toStdString();
}

TEST_F(OptionsDialog, ProjectModePutsTheTablesAndSaveAndExitWritesTheDefaults) {
    load();
    const QString fileWire = setting(QStringLiteral("SIZES"), QStringLiteral("WireWidth"));
    OPTMAIN& f = open(1);
    select(f, "Siz~22");
    edit(f, 2, 1, QStringLiteral("0.012"));  // inches
    const int32_t stored = window->store().WireWidth;
    EXPECT_EQ(stored, 30480);
    select(f, "Gen~3");
    edit(f, 2, 1, QStringLiteral("32"));
    E_SetString("SSQ", "0");
    f.cmdCmd[2]->click();  // Apply: the project's tables, the changed flag, the file's system sections
    EXPECT_EQ(table(14), stored);
    EXPECT_EQ(table(19), stored + 20320);
    EXPECT_EQ(table(18), 1) << "the project is changed";
    EXPECT_EQ(setting(QStringLiteral("SIZES"), QStringLiteral("WireWidth")), fileWire);
    EXPECT_EQ(setting(QStringLiteral("IMAGES"), QStringLiteral("TASKWIDTH")).trimmed(), QStringLiteral("32"));
    EXPECT_TRUE(f.cmdCmd[0]->isEnabled());
    EXPECT_FALSE(f.cmdCmd[2]->isEnabled());

    // A new library folder: "SSQ" and the refresh at the commit.
    select(f, "Fil~1");
    const QString lib = QDir(platform.root()).filePath(QStringLiteral("newlib"));
    QDir().mkpath(lib);
    script.onFolderDialog(containing(QStringLiteral("Library"))).answer(lib + u'/');
    emit f.ogrdOpt->ButtonPress(1, 1);
    EXPECT_EQ(window->store().folders.LibDir, lib) << "one trailing separator goes";
    script.onFolderDialog(containing(QStringLiteral("Tarvex3"))).answer(QStringLiteral("/"));
    emit f.ogrdOpt->ButtonPress(1, 4);
    EXPECT_EQ(window->store().folders.Tarvex3JobDir, QStringLiteral("/")) << "the root stays whole";
    script.onFolderDialog(containing(QStringLiteral("Job"))).cancel();
    const QString job = window->store().folders.JobDir;
    emit f.ogrdOpt->ButtonPress(1, 2);
    EXPECT_EQ(window->store().folders.JobDir, job);
    // The library explorer, running, hears of the new folder and of the update.
    window->moduleHost().Act_LIBExplorer(0);
    auto* explorer = dynamic_cast<outside::LibraryExplorerStandIn*>(
        window->moduleHost().moduleOf(QStringLiteral("O2KEXPLR")).get());
    ASSERT_NE(explorer, nullptr);
    // "Save && Exit" through the pop-up menu: the size-like sections become the defaults as well.
    script.onPopup().choose(QStringLiteral("mnuSaveEx"));
    f.cmdPopUp->click();
    EXPECT_EQ(ctx->forms().find<OPTMAIN>(), nullptr);
    EXPECT_STREQ(E_GetString("SSQ"), "1");
    QStringList heard;
    for (const auto& e : explorer->core().journal()) heard << e.command;
    EXPECT_TRUE(heard.contains(QStringLiteral("O2KEXPLR,RF"))) << heard.join(u'|').toStdString();
    EXPECT_TRUE(heard.contains(QStringLiteral("All,UP"))) << heard.join(u'|').toStdString();
    EXPECT_EQ(setting(QStringLiteral("Oxlen2K"), QStringLiteral("LibDir")), lib);
    EXPECT_NE(setting(QStringLiteral("SIZES"), QStringLiteral("WireWidth")), fileWire);
}

TEST_F(OptionsDialog, FormatPagesOfAFreshSettingsFileMarkNoDefault) {
    load();
    OPTMAIN& f = open(0);
    for (const char* key : {"For~1", "For~2"}) {
        SCOPED_TRACE(key);
        select(f, key);
        EXPECT_EQ(f.ogrdOpt->OptionRow(4), 13);
        // Row 13 shows its text once across the name and size columns, and its mark in its own cell.
        forms::O2kGrid& g = *f.ogrdOpt;
        g.scrollTo(g.model()->index(13, 1));
        QCoreApplication::processEvents();
        EXPECT_EQ(g.columnSpan(13, 1), 3);
        EXPECT_EQ(g.columnSpan(13, 4), 1);
        const QRect merged = g.cellRect(13, 1);
        ASSERT_TRUE(g.viewport()->rect().contains(merged.center()));
        EXPECT_EQ(g.indexAt(merged.center()), g.model()->index(13, 1));
        const QImage shown = g.viewport()->grab(merged).toImage();
        int ink = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) ink += qGray(shown.pixel(x, y)) < 100 ? 1 : 0;
        EXPECT_GT(ink, 10);
    }
    EXPECT_EQ(f.ogrdOpt->TextMatrix(13, 1), QStringLiteral("No default Board."));
}

// A default board marked with the mouse and not applied: Restore shows the settings file's "no default"
// again.
TEST_F(OptionsDialog, RestoreTakesBackAnUnappliedDefaultBoard) {
    load();
    OPTMAIN& f = open(0);
    select(f, "For~2");
    forms::O2kGrid& g = *f.ogrdOpt;
    ASSERT_EQ(g.OptionRow(4), 13);
    g.scrollTo(g.model()->index(8, 4));
    QCoreApplication::processEvents();
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.cellRect(8, 4).center());
    ASSERT_EQ(g.OptionRow(4), 8);
    ASSERT_TRUE(f.cmdCmd[3]->isEnabled());
    f.cmdCmd[3]->click();  // Restore
    EXPECT_EQ(f.CurrentPageKey, QStringLiteral("For~2"));
    EXPECT_EQ(f.ogrdOpt->OptionRow(4), 13);
    EXPECT_FALSE(f.cmdCmd[3]->isEnabled());
}

// A board size typed key by key into the focused cell shows every digit it holds, not one decimal of it,
// so the cell edited again keeps it.
TEST_F(OptionsDialog, ABoardSizeShowsEveryDigitItHolds) {
    load();
    OPTMAIN& f = open(0);
    f.show();
    f.activateWindow();
    QCoreApplication::processEvents();
    select(f, "For~2");
    forms::O2kGrid& g = *f.ogrdOpt;
    auto type = [&](const QString& keys, bool replace) {
        g.scrollTo(g.model()->index(1, 2));
        QCoreApplication::processEvents();
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.cellRect(1, 2).center());
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor, g.cellEditor());
        if (!replace) QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, keys);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    type(QStringLiteral("8.25"), true);
    EXPECT_EQ(window->store().DialogBoardFormats[1].XSize, 8.25);
    EXPECT_EQ(g.TextMatrix(1, 2), QStringLiteral("8.25\""));
    type(QStringLiteral("\b\""), false);  // edited again: its last letter typed anew
    EXPECT_EQ(window->store().DialogBoardFormats[1].XSize, 8.25) << g.TextMatrix(1, 2).toStdString();
    type(QStringLiteral("8.5"), true);
    EXPECT_EQ(g.TextMatrix(1, 2), QStringLiteral("8.5\""));
}

TEST_F(OptionsDialog, CancelDiscardsAndRestoreReloads) {
    load();
    OPTMAIN& f = open(0);
    select(f, "Siz~11");
    const QString before = f.ogrdOpt->TextMatrix(2, 1);
    edit(f, 2, 1, QStringLiteral("7.5"));
    EXPECT_EQ(f.ogrdOpt->TextMatrix(2, 1), QStringLiteral("7.5"));
    f.cmdCmd[3]->click();  // Restore
    EXPECT_EQ(f.CurrentPageKey, QStringLiteral("Siz~11"));
    EXPECT_EQ(f.ogrdOpt->TextMatrix(2, 1), before);
    EXPECT_FALSE(f.cmdCmd[3]->isEnabled());
    edit(f, 2, 1, QStringLiteral("7.5"));
    f.cmdCmd[1]->click();  // Cancel
    EXPECT_EQ(ctx->forms().find<OPTMAIN>(), nullptr);
    OPTMAIN& again = open(0);
    select(again, "Siz~11");
    EXPECT_EQ(again.ogrdOpt->TextMatrix(2, 1), before);
}

// The preview shows the kernel's cross pointer while the dialog is open; closing it gives the first two
// kernel cursors of the table back.
TEST_F(OptionsDialog, PreviewPointerIsTheKernelCursorAndUnloadReleasesIt) {
    load();
    OPTMAIN& f = open(0);
    ASSERT_NE(ctx->cursorTable[0], 0);
    ASSERT_NE(ctx->cursorTable[1], 0);
    EXPECT_EQ(f.ViewPicture->cursor().shape(), Qt::CrossCursor);
    const int32_t third = ctx->cursorTable[2];
    f.cmdCmd[1]->click();  // Cancel
    ASSERT_EQ(ctx->forms().find<OPTMAIN>(), nullptr);
    EXPECT_EQ(ctx->cursorTable[0], 0);
    EXPECT_EQ(ctx->cursorTable[1], 0);
    EXPECT_EQ(ctx->cursorTable[2], third) << "only the first two are released";
    // Opening again loads them anew.
    OPTMAIN& again = open(1);
    EXPECT_NE(ctx->cursorTable[0], 0);
    EXPECT_EQ(again.ViewPicture->cursor().shape(), Qt::CrossCursor);
}

TEST_F(OptionsDialog, PaletteAndColourPreview) {
    load();
    const QByteArray categories(reinterpret_cast<const char*>(E_SysTable(1)), 64);
    OPTMAIN& f = open(1);
    select(f, "Col~1");
    EXPECT_TRUE(f.picColPal->isVisible());
    EXPECT_TRUE(f.ViewPicture->isVisible());
    SettingsStore& s = window->store();
    // Ctrl on the swatch of a category coloured 20 marks palette cell (4, 1); a click gives another row it.
    s.SchematicCategories[2].Colour = 20;
    clickCell(f, 3, 0, 2);
    EXPECT_EQ(f.paletteCell(), QPoint(4, 1));
    EXPECT_EQ(f.SelectedPaletteColour(), 20);
    clickCell(f, 1, 0, 0);
    EXPECT_EQ(s.SchematicCategories[0].Colour, 20);
    // Shift on a palette cell recolours the current row; a press on the header recolours nothing.
    const float cell = f.picColPal->ScaleWidth() / 16.0f;
    f.picColPal_MouseUp(1, 1, 3.5f * cell, 1);
    EXPECT_EQ(f.paletteCell(), QPoint(3, 0));
    EXPECT_EQ(s.SchematicCategories[0].Colour, 3);
    f.SelectPaletteCell(9, 0);
    emit f.ogrdOpt->MouseDown(1, 0, 0, 30);
    emit f.ogrdOpt->CellClick();
    EXPECT_EQ(s.SchematicCategories[0].Colour, 3);

    // The preview: the shipped "@SYMB0" on the background of category 21, its outline in category 0's colour.
    s.SchematicCategories[21].Colour = 14;  // yellow background
    s.SchematicCategories[0].Colour = 12;   // red outline
    f.RequestPreviewRedraw();
    const QImage img = f.ViewPicture->composed();
    ASSERT_FALSE(img.isNull());
    const QRgb yellow = qRgb(255, 255, 0) & 0xFFFFFF, red = qRgb(255, 0, 0) & 0xFFFFFF;
    EXPECT_EQ(img.pixel(2, 2) & 0xFFFFFF, yellow);
    int redPixels = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == red) ++redPixels;
    EXPECT_GT(redPixels, 10);
    EXPECT_NE(S_Symbol(options::kSchematicPreviewId), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(E_SysTable(1)), 64), categories)
        << "the project's colours are unchanged";
    // The grid menu: lines on, drawn in category 16's colour.
    script.onPopup().choose(QStringLiteral("Grid Line"));
    f.ViewPicture_MouseUp(2, 0, 10, 10);
    EXPECT_TRUE(f.preview().gridMarks[0][0]);
    // Unloading takes the preview symbols out of the project.
    f.cmdCmd[1]->click();
    EXPECT_EQ(S_Symbol(options::kSchematicPreviewId), 0);
    EXPECT_EQ(S_Symbol(options::kLayoutPreviewId), 0);
}

// The layout preview draws each grid mark in the colour set for it on the page: "Grid Line", "Grid Cross" and
// "Grid Dot", never in the colour of the category listed next to it.
TEST_F(OptionsDialog, LayoutPreviewDrawsEachGridMarkInItsOwnCategoryColour) {
    load();
    OPTMAIN& f = open(0);
    select(f, "Col~2");
    ASSERT_EQ(f.preview().kind, 1);
    SettingsStore& s = window->store();
    const int grid[3] = {4, 5, 9};  // "Grid Line", "Grid Cross", "Grid Dot"
    const char* names[3] = {"Grid Line", "Grid Cross", "Grid Dot"};
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(s.LayoutCategories[size_t(grid[k])].Name.trimmed(), QLatin1String(names[k]));
    ASSERT_EQ(s.LayoutCategories[6].Name.trimmed(), QStringLiteral("Highlight"));
    // Every category in one colour, the background black; the grid categories and Highlight each their own.
    for (CategoryEntry& c : s.LayoutCategories)
        if (!c.Name.isEmpty()) c.Colour = 7;
    s.LayoutCategories[10].Colour = 0;
    const int colours[3] = {12, 10, 9};
    for (int k = 0; k < 3; ++k) s.LayoutCategories[size_t(grid[k])].Colour = colours[k];
    s.LayoutCategories[6].Colour = 14;
    const uint8_t* table = E_SysTable(0);
    auto rgb = [table](int i) { return qRgb(table[4 * i], table[4 * i + 1], table[4 * i + 2]) & 0xFFFFFF; };
    const QRgb distinct[] = {rgb(7), rgb(0), rgb(12), rgb(10), rgb(9), rgb(14)};
    for (size_t i = 0; i < std::size(distinct); ++i)
        for (size_t j = i + 1; j < std::size(distinct); ++j) ASSERT_NE(distinct[i], distinct[j]);
    auto count = [&](QRgb colour) {
        const QImage img = f.ViewPicture->composed();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == colour;
        return n;
    };
    // One mark at a time, switched on and off through the preview's pop-up menu.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(names[k]);
        script.onPopup().choose(QLatin1String(names[k]));
        f.ViewPicture_MouseUp(2, 0, 10, 10);
        ASSERT_TRUE(f.preview().gridMarks[1][size_t(k)]);
        for (int other = 0; other < 3; ++other)
            EXPECT_EQ(count(rgb(colours[other])) > 0, other == k) << names[other];
        EXPECT_EQ(count(rgb(14)), 0) << "nothing in the Highlight colour";
        script.onPopup().choose(QLatin1String(names[k]));
        f.ViewPicture_MouseUp(2, 0, 10, 10);
        ASSERT_FALSE(f.preview().gridMarks[1][size_t(k)]);
    }
    EXPECT_TRUE(script.pending().isEmpty()) << script.pending().join(u' ').toStdString();
}

TEST_F(OptionsDialog, TextPreviewKeepsItsScale) {
    load();
    OPTMAIN& f = open(0);
    f.seedPreviewRandom(7);
    select(f, "Siz~21");
    EXPECT_EQ(f.preview().kind, 2);
    clickCell(f, 1, 0, 0);
    const int32_t scale = f.preview().scale;
    EXPECT_GE(f.previewLetter(), 65);
    EXPECT_LE(f.previewLetter(), 91);
    clickCell(f, 9, 0, 0);
    EXPECT_EQ(f.preview().scale, scale);
    clickCell(f, 15, 0, 0);
    EXPECT_EQ(f.preview().scale, scale);
    // Seeded alike, the generator gives the same letters.
    f.seedPreviewRandom(7);
    clickCell(f, 1, 0, 0);
    const int first = f.previewLetter();
    f.seedPreviewRandom(7);
    clickCell(f, 1, 0, 0);
    EXPECT_EQ(f.previewLetter(), first);
}

TEST_F(OptionsDialog, FontListWithoutOutlineFamilies) {
    platform.fonts = {};
    QStringList names{QStringLiteral("left over")};
    options::ListTrueTypeFonts(names, true);
    EXPECT_EQ(names, QStringList{QStringLiteral("Oxlen 2000 Vector Font")});
    options::ListTrueTypeFonts(names, false);
    EXPECT_EQ(names, QStringList{QString()});
    platform.fonts = {QStringLiteral("Arial")};
    options::ListTrueTypeFonts(names, false);
    EXPECT_EQ(names, QStringList{QStringLiteral("Arial")});
}

TEST_F(OptionsDialog, FontListStartsWithTheVectorFont) {
    // The platform's outline families follow the vector font in the platform's order, in the label
    // page's font list of the opened dialog.
    platform.fonts = {QStringLiteral("Zeta Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")};
    const QStringList expected{QStringLiteral("Oxlen 2000 Vector Font"), QStringLiteral("Zeta Sans"),
                               QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")};
    load();
    OPTMAIN& f = open(0);
    const auto shownFonts = [&] {
        QStringList shown;
        for (int i = 0; i < f.ogrdOpt->ListItemCount(1); ++i) shown << f.ogrdOpt->ListItemText(1, i);
        return shown;
    };
    EXPECT_EQ(shownFonts(), expected);
    // The pages that offer the fonts still have them after other pages were shown.
    for (const char* key : {"Siz~21", "Lbl~1", "Gen~2", "Pck~1", "Lbl~2"}) {
        select(f, key);
        EXPECT_EQ(shownFonts(), expected) << key;
    }
    // A font picked in the name row of the schematic label page is the label's font.
    select(f, "Lbl~1");
    f.ogrdOpt->setRow(8);
    f.ogrdOpt->setCol(1);
    f.ogrdOpt->setListIndex(1, 2);
    EXPECT_EQ(f.ogrdOpt->TextMatrix(8, 1), QStringLiteral("Arial"));
    EXPECT_EQ(window->store().packaging.CompLabelPrefs.FontName, QStringLiteral("Arial"));
    QStringList names{QStringLiteral("left over")};
    options::ListTrueTypeFonts(names, true);
    EXPECT_EQ(names, expected);
    options::ListTrueTypeFonts(names, false);
    EXPECT_EQ(names, platform.fonts);
    platform.fonts.clear();
    options::ListTrueTypeFonts(names, true);
    EXPECT_EQ(names, QStringList{QStringLiteral("Oxlen 2000 Vector Font")});
}

TEST_F(OptionsDialog, ApplyWithAnotherLanguageRecaptions) {
    // A program folder of links to the built one, with a second language.
    const QString program = QDir(platform.root()).filePath(QStringLiteral("program"));
    QDir().mkpath(program + QStringLiteral("/COUNTRY/Test"));
    const QDir bin(QStringLiteral(OXL_PROGRAM_DIR));
    for (const QString& e : bin.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (e != u"COUNTRY") QFile::link(bin.filePath(e), QDir(program).filePath(e));
    QFile::link(bin.filePath(QStringLiteral("COUNTRY/English")),
                program + QStringLiteral("/COUNTRY/English"));
    QFile table(program + QStringLiteral("/COUNTRY/Test/O2KLOCAL.TXT"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("O2KLOCAL 1\n991509\tAnwenden\n48200\tFarben\n99177\tAnnehmen\n");
    table.close();
    QFile::link(bin.filePath(QStringLiteral("COUNTRY/English/TASKEXP.MEN")),
                program + QStringLiteral("/COUNTRY/Test/TASKEXP.MEN"));
    setProgramFolder(program);
    {
        shr::SettingsService svc;
        svc.SetFileName(iniFile);
        svc.WriteSetting(QStringLiteral("COUNTRY"), QStringLiteral("Number"), QStringLiteral("2"));
        svc.WriteSetting(QStringLiteral("COUNTRY"), QStringLiteral("2"), QStringLiteral("Test,Test,65535"));
    }
    load();
    OPTMAIN& f = open(0);
    select(f, "Gen~2");
    ASSERT_EQ(f.ogrdOpt->Rows(), 3);
    emit f.ogrdOpt->CheckToggled(1, 2, true);
    EXPECT_TRUE(f.ogrdOpt->CellChecked(1, 2));
    EXPECT_FALSE(f.ogrdOpt->CellChecked(1, 1));
    f.cmdCmd[2]->click();
    EXPECT_EQ(f.cmdCmd[2]->text(), QStringLiteral("Anwenden"));
    EXPECT_EQ(f.cmdCmd[0]->text(), QStringLiteral("Annehmen"));
    EXPECT_EQ(f.treOpt->Nodes("Col")->Text(), QStringLiteral("Farben"));
    EXPECT_EQ(setting(QStringLiteral("COUNTRY"), QStringLiteral("Default")), QStringLiteral("2"));
}

// The language switched in the options while the program runs: the File menu takes the new captions and
// keeps the keys shown beside them.
TEST_F(OptionsDialog, AnotherLanguageKeepsTheKeysBesideTheFileMenusEntries) {
    const QString program = QDir(platform.root()).filePath(QStringLiteral("program"));
    QDir().mkpath(program + QStringLiteral("/COUNTRY/Test"));
    const QDir bin(QStringLiteral(OXL_PROGRAM_DIR));
    for (const QString& e : bin.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (e != u"COUNTRY") QFile::link(bin.filePath(e), QDir(program).filePath(e));
    QFile::link(bin.filePath(QStringLiteral("COUNTRY/English")),
                program + QStringLiteral("/COUNTRY/English"));
    QFile table(program + QStringLiteral("/COUNTRY/Test/O2KLOCAL.TXT"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write(
        "O2KLOCAL 1\n1023\t&Neues Projekt\n1024\tProjekt \xc3\xb6&ffnen...\n1029\t&Speichern\n"
        "25102\t&Beenden\n");
    table.close();
    QFile::link(bin.filePath(QStringLiteral("COUNTRY/English/TASKEXP.MEN")),
                program + QStringLiteral("/COUNTRY/Test/TASKEXP.MEN"));
    setProgramFolder(program);
    {
        shr::SettingsService svc;
        svc.SetFileName(iniFile);
        svc.WriteSetting(QStringLiteral("COUNTRY"), QStringLiteral("Number"), QStringLiteral("2"));
        svc.WriteSetting(QStringLiteral("COUNTRY"), QStringLiteral("2"), QStringLiteral("Test,Test,65535"));
    }
    load();
    const auto fileMenu = [this] {
        QStringList texts;
        forms::Band* band = window->atbTask->band(QStringLiteral("File1"));
        EXPECT_NE(band, nullptr);
        if (band && band->menu())
            for (QAction* a : band->menu()->actions())
                if (a->objectName() == u"mnuNewdb" || a->objectName() == u"mnuOpendb" ||
                    a->objectName() == u"mnuSavedb" || a->objectName() == u"mnuExit")
                    texts << a->text();
        return texts;
    };
    ASSERT_EQ(fileMenu(),
              (QStringList{QStringLiteral("&New Project\tCtrl+N"), QStringLiteral("&Open Project...\tCtrl+O"),
                           QStringLiteral("&Save Project\tCtrl+S"), QStringLiteral("E&xit")}));
    OPTMAIN& f = open(0);
    select(f, "Gen~2");
    emit f.ogrdOpt->CheckToggled(1, 2, true);
    f.cmdCmd[2]->click();
    EXPECT_EQ(fileMenu(), (QStringList{QStringLiteral("&Neues Projekt\tCtrl+N"),
                                       QStringLiteral("Projekt \u00f6&ffnen...\tCtrl+O"),
                                       QStringLiteral("&Speichern\tCtrl+S"), QStringLiteral("&Beenden")}));
    EXPECT_EQ(window->atbTask->findTool(QStringLiteral("mnuNewdb"))->caption(),
              QStringLiteral("&Neues Projekt"));
}

// A current language this system's locale does not offer falls back to the first on the Languages page; the
// change is the user's to apply, so Apply is enabled, also again after Restore, and Apply stores the first.
TEST_F(OptionsDialog, LanguageFallingBackEnablesApply) {
    {
        shr::SettingsService svc;
        svc.SetFileName(iniFile);
        svc.WriteSetting(QStringLiteral("COUNTRY"), QStringLiteral("Number"), QStringLiteral("2"));
        // The folder is the shipped one: only the locale code (no bit of the system's 65535) differs.
        svc.WriteSetting(QStringLiteral("COUNTRY"), QStringLiteral("2"),
                         QStringLiteral("Other,English,65536"));
        svc.WriteSetting(QStringLiteral("COUNTRY"), QStringLiteral("Default"), QStringLiteral("2"));
    }
    load();
    OPTMAIN& f = open(0);
    ASSERT_EQ(window->store().SelectedLanguage, 2);
    EXPECT_FALSE(f.cmdCmd[2]->isEnabled());
    select(f, "Gen~2");
    EXPECT_EQ(window->store().SelectedLanguage, 1);
    EXPECT_TRUE(window->store().OptionChanges & change::Language);
    EXPECT_TRUE(f.ogrdOpt->CellChecked(1, 1));
    EXPECT_TRUE(f.cmdCmd[2]->isEnabled());
    f.cmdCmd[3]->click();  // Restore: the page falls back once more
    EXPECT_EQ(f.CurrentPageKey, QStringLiteral("Gen~2"));
    EXPECT_TRUE(f.cmdCmd[2]->isEnabled());
    f.cmdCmd[2]->click();
    EXPECT_EQ(setting(QStringLiteral("COUNTRY"), QStringLiteral("Default")), QStringLiteral("1"));
}

}  // namespace
}  // namespace oxl::main

namespace oxl::main {
namespace {

// The program ends while the dialog is open: the dialog goes with the main window.
TEST_F(OptionsDialog, ProgramEndsWithTheDialogOpen) {
    load();
    OPTMAIN& f = open(0);
    select(f, "Col~1");
    script.setLenient(true);
    ctx->forms().unload(*window);
    EXPECT_TRUE(window->isUnloaded());
    EXPECT_EQ(ctx->forms().find<OPTMAIN>(), nullptr);
    window = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace oxl::main
