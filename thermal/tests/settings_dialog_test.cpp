// The settings dialog offscreen: each page in both unit systems, defaults, clamps, refused values, Cancel,
// and the parameters' way through the settings file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <cstring>
#include <functional>

#include "platform/engines/thermal/oxlthm2k.h"
#include "platform/forms/controls/tests/control_input.h"
#include "platform/testkit/input.h"
#include "thermal/dialogs/frmTASettings.h"
#include "thermal/engine/handover.h"
#include "thermal/tests/thermal_fixture.h"

namespace oxl::thermal::testing {
namespace {

const QString kDegF = QStringLiteral(" \u00B0F");

class SettingsDialog : public ThermalTest {
protected:
    // A press on a row's colour swatch, the pointer moved to another row's with the button held, released.
    static void dragRows(forms::O2kGrid& g, int fromRow, int toRow) {
        QWidget* port = g.viewport();
        const QPoint from = g.cellRect(fromRow, 1).center(), to = g.cellRect(toRow, 1).center();
        QTest::mousePress(port, Qt::LeftButton, {}, from);
        const int step = from.y() < to.y() ? 3 : -3;
        for (int y = from.y(); step > 0 ? y <= to.y() : y >= to.y(); y += step) {
            QMouseEvent move(QEvent::MouseMove, QPointF(to.x(), y), port->mapToGlobal(QPointF(to.x(), y)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(port, &move);
        }
        QTest::mouseRelease(port, Qt::LeftButton, {}, to);
    }
    SettingsDialog() {
        // Raster sizes of the layout grid table: inch entries 1..6, millimetre entries 8..13.
        const int32_t grid[14] = {0, 25400, 50800, 63500, 127000, 254000, 508000,
                                  0, 10000, 25000, 50000, 100000, 200000, 500000};
        for (int i = 0; i < 14; ++i) st.LayoutGridTable[size_t(i)] = grid[i];
    }
    // Opens the dialog on a page; the driver works on the shown form. True when OK took the values.
    bool edit(int page, std::function<void(frmTASettings&)> drive) {
        script.onModalForm(QStringLiteral("frmTASettings"), [drive](QWidget& w) {
            auto& f = dynamic_cast<frmTASettings&>(w);
            QApplication::processEvents();
            drive(f);
        });
        return EditThermalSettings(ctx, st, page);
    }
    static void visibleOnly(frmTASettings& f, int page) {
        for (int i = 0; i < 4; ++i) EXPECT_EQ(f.tabTASettings->isTabVisible(i), i == page) << i;
        EXPECT_EQ(f.tabTASettings->Tab(), page);
    }
};

TEST_F(SettingsDialog, BoardPageInMillimetresAndInches) {
    ASSERT_EQ(thm::THM_A_SetBoardParameters({0.2, 0.035, 0.9, 30, 0, 1.6}), 1);
    struct Case {
        int unit;
        const char *thickness, *conductivity, *copper;
    } cases[] = {{1, "1.600mm", "0.20 W/m", "0.035mm"}, {0, "0.063\"", "0.061 W/ft", "0.001\""}};
    for (const Case& c : cases) {
        st.LengthUnit = c.unit;
        EXPECT_FALSE(edit(0, [&](frmTASettings& f) {
            visibleOnly(f, 0);
            EXPECT_EQ(f.lblThicknessValue_BoardParams->text(), c.thickness);
            EXPECT_EQ(f.lblThmlConductivityValue_BoardParams->text(), c.conductivity);
            EXPECT_EQ(f.lblCuThicknessValue_BoardParams->text(), c.copper);
            EXPECT_EQ(f.lblEmissivityValue_BoardParams->text(), "0.90");
            EXPECT_EQ(f.lblSurfaceCuValue_BoardParams->text(), " 30 %");
            EXPECT_EQ(f.sldThickness_BoardParams->value(), 16);
            EXPECT_EQ(f.sldThmlConductivity_BoardParams->value(), 20);
            EXPECT_EQ(f.sldCuThickness_BoardParams->value(), 35);
            EXPECT_TRUE(f.optOrientation_BoardParams[0]->isChecked());
            testkit::click(f.cmdCancel);
        }));
    }
    // Sliders and option buttons change the record; OK hands it over; Default restores the defaults.
    st.LengthUnit = 1;
    EXPECT_TRUE(edit(0, [&](frmTASettings& f) {
        f.sldThickness_BoardParams->setValue(20);
        EXPECT_EQ(f.lblThicknessValue_BoardParams->text(), "2.000mm");
        EXPECT_EQ(f.sldThickness_BoardParams->toolTip(), "2.000mm");
        testkit::click(f.optOrientation_BoardParams[1]);
        testkit::click(f.cmdOK);
    }));
    thm::BoardThermalParams b;
    thm::THM_A_GetBoardParameters(b);
    EXPECT_EQ(b.thickness, 2.0);
    EXPECT_EQ(b.orientation, 1);
    EXPECT_EQ(b.conductivity, 0.2);
    EXPECT_TRUE(edit(0, [&](frmTASettings& f) {
        testkit::click(f.cmdDefault_BoardParams);
        EXPECT_EQ(f.lblThicknessValue_BoardParams->text(), "1.500mm");
        testkit::click(f.cmdOK);
    }));
    thm::THM_A_GetBoardParameters(b);
    const thm::BoardThermalParams defaults;
    EXPECT_EQ(std::memcmp(&b, &defaults, sizeof b), 0);
}

TEST_F(SettingsDialog, CoolingPageUnitsAndFanDistanceClamps) {
    ASSERT_EQ(thm::THM_A_SetCoolingParameters({2, 2.5, 100}), 1);
    st.LengthUnit = 1;
    EXPECT_FALSE(edit(1, [&](frmTASettings& f) {
        visibleOnly(f, 1);
        EXPECT_EQ(f.lblAirVelocityValue_CoolingParams->text(), "2.50 m/s");
        EXPECT_EQ(f.txtFanDistanceValue_CoolingParams->text(), "100.000mm");
        EXPECT_TRUE(f.optDirection_CoolingParams[2]->isChecked());
        testkit::click(f.cmdCancel);
    }));
    st.LengthUnit = 0;
    EXPECT_TRUE(edit(1, [&](frmTASettings& f) {
        EXPECT_EQ(f.lblAirVelocityValue_CoolingParams->text(), "8.20 ft/sec");
        testkit::simulateEdit(f.txtFanDistanceValue_CoolingParams, "20");
        EXPECT_EQ(f.ThermalCoolingParams.fanDistance, 406);
        EXPECT_EQ(f.txtFanDistanceValue_CoolingParams->text(), "15.98\"");
        testkit::simulateEdit(f.txtFanDistanceValue_CoolingParams, "-5");
        EXPECT_EQ(f.ThermalCoolingParams.fanDistance, 0);
        testkit::simulateEdit(f.txtFanDistanceValue_CoolingParams, "1");
        testkit::click(f.optDirection_CoolingParams[4]);
        testkit::click(f.cmdOK);
    }));
    thm::CoolingParams c;
    thm::THM_A_GetCoolingParameters(c);
    EXPECT_EQ(c.fanDistance, 25);  // 25.4 mm rounded
    EXPECT_EQ(c.direction, 4);
    EXPECT_EQ(c.airVelocity, 2.5);
}

TEST_F(SettingsDialog, TemperaturesPageInFahrenheit) {
    thm::TemperatureParams t;
    t.rasterSize = 127000;
    t.scalingMode = 1;
    t.window = 0;
    t.windowMax = 4000;  // 80 °C
    ASSERT_EQ(thm::THM_A_SetTemperatureParameters(t), 1);
    st.TemperatureUnit = 0;
    EXPECT_TRUE(edit(2, [&](frmTASettings& f) {
        visibleOnly(f, 2);
        EXPECT_EQ(f.txtAmbientTempValue_Temperatures->text(), "77.0" + kDegF);
        EXPECT_EQ(f.ThermalTemperatureParams.windowMax, 80);  // °C while the dialog is open
        EXPECT_TRUE(f.txtTempScalingULimitValue_Temperatures->isVisible());
        EXPECT_FALSE(f.txtTempWndMaxValue_Temperatures->isVisible());
        testkit::simulateEdit(f.txtAmbientTempValue_Temperatures, "212");
        EXPECT_EQ(f.ThermalTemperatureParams.ambient, 100);
        EXPECT_EQ(f.txtAmbientTempValue_Temperatures->text(), "212.0" + kDegF);
        // Every digit the temperature holds is shown: the box typed again as it shows keeps the temperature.
        testkit::simulateEdit(f.txtAmbientTempValue_Temperatures, "77.777");
        const double held = f.ThermalTemperatureParams.ambient;
        EXPECT_DOUBLE_EQ(held, (77.777 - 32) * 5 / 9);
        EXPECT_EQ(f.txtAmbientTempValue_Temperatures->text(), "77.777" + kDegF);
        testkit::simulateEdit(f.txtAmbientTempValue_Temperatures, f.txtAmbientTempValue_Temperatures->text());
        EXPECT_EQ(f.ThermalTemperatureParams.ambient, held);
        testkit::simulateEdit(f.txtAmbientTempValue_Temperatures, "212");
        testkit::simulateListPick(f.cboScalingModeValue_Temperatures, 0);
        EXPECT_FALSE(f.txtTempScalingULimitValue_Temperatures->isVisible());
        testkit::simulateListPick(f.cboTempWndValue_Temperatures, 1);
        EXPECT_TRUE(f.txtTempWndMaxValue_Temperatures->isVisible());
        EXPECT_EQ(f.txtTempWndMaxValue_Temperatures->text(), "176.0" + kDegF);
        testkit::click(f.cmdOK);
    }));
    thm::THM_A_GetTemperatureParameters(t);
    EXPECT_EQ(t.ambient, 100);
    EXPECT_EQ(t.scalingMode, 0);
    EXPECT_EQ(t.window, 1);
    EXPECT_EQ(t.windowMax, 4000);
    EXPECT_EQ(t.windowMin, 1250);
    // The page's Default leaves the raster size alone.
    EXPECT_TRUE(edit(2, [&](frmTASettings& f) {
        testkit::click(f.cmdDefault_Temperatures);
        EXPECT_EQ(f.txtAmbientTempValue_Temperatures->text(), "77.0" + kDegF);
        testkit::click(f.cmdOK);
    }));
    thm::THM_A_GetTemperatureParameters(t);
    EXPECT_EQ(t.rasterSize, 127000);
    EXPECT_EQ(t.ambient, 25);
    EXPECT_EQ(t.window, 0);
    EXPECT_EQ(t.windowMax, 4500);
}

TEST_F(SettingsDialog, DisplayPageRasterSizesColoursAndDensity) {
    st.LengthUnit = 1;
    EXPECT_TRUE(edit(3, [&](frmTASettings& f) {
        visibleOnly(f, 3);
        ASSERT_EQ(f.cboRasterSizeValue_Display->count(), 6);
        EXPECT_EQ(f.cboRasterSizeValue_Display->itemText(0), "0.100mm");
        EXPECT_EQ(f.cboRasterSizeValue_Display->currentText(), "2.540mm");
        EXPECT_EQ(f.ogrdColors_Display->TextMatrix(0, 0), "Maximum Temperature");
        EXPECT_EQ(f.ogrdColors_Display->TextMatrix(2, 0), "88 % of Max. Temp.");
        EXPECT_EQ(f.sldIsothermDensity_Display->value(), 50);  // 250 = 5 °C
        testkit::typeInto(f.cboRasterSizeValue_Display, "0.5");
        QTest::keyClick(f.cboRasterSizeValue_Display->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(f.ThermalTemperatureParams.rasterSize, 50000);
        EXPECT_EQ(f.cboRasterSizeValue_Display->currentText(), "0.500mm");
        testkit::click(f.cmdDefault_Display);
        EXPECT_EQ(f.sldIsothermDensity_Display->value(), 10);
        EXPECT_EQ(f.cboRasterSizeValue_Display->currentText(), "2.540mm");
        testkit::click(f.cmdOK);
    }));
    for (int k = 0; k < 16; ++k) EXPECT_EQ(st.ColorTable[size_t(k)], StandardColor(k)) << k;
    EXPECT_EQ(thm::THM_A_GetITDensity(), 50);
    thm::TemperatureParams t;
    thm::THM_A_GetTemperatureParameters(t);
    EXPECT_EQ(t.rasterSize, 254000);

    // Inches: two inches is more than the limit of one inch: a beep, the old size stays.
    st.LengthUnit = 0;
    st.TemperatureUnit = 0;
    EXPECT_FALSE(edit(3, [&](frmTASettings& f) {
        EXPECT_EQ(f.cboRasterSizeValue_Display->itemText(0), "0.0100\"");
        EXPECT_EQ(f.cboRasterSizeValue_Display->currentText(), "0.1000\"");
        EXPECT_EQ(f.sldIsothermDensity_Display->value(), 18);  // 1 °C is a step of 1.8 °F
        EXPECT_EQ(f.lblIsothermDensityValue_Display->text(), "1.8" + kDegF);
        testkit::typeInto(f.cboRasterSizeValue_Display, "2");
        QTest::keyClick(f.cboRasterSizeValue_Display->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(f.ThermalTemperatureParams.rasterSize, 254000);
        EXPECT_EQ(f.cboRasterSizeValue_Display->currentText(), "0.1000\"");
        testkit::click(f.cmdCancel);
    }));
    EXPECT_EQ(script.record().back().kind, ui::Shown::Kind::Beep);
    // A Fahrenheit step of 9 °F is 5 °C.
    EXPECT_TRUE(edit(3, [&](frmTASettings& f) {
        f.sldIsothermDensity_Display->setValue(90);
        testkit::click(f.cmdOK);
    }));
    EXPECT_EQ(thm::THM_A_GetITDensity(), 250);
}

// A raster size the box shows rounded (65000 units set in millimetres, shown in inches; a grid entry of
// 0.033333" typed in the options) is kept whole when Enter is pressed in the box untouched and when the
// entry is picked from the list: the analysis runs on the raster the user chose, not on its display.
TEST_F(SettingsDialog, ARasterSizeShownInTheOtherUnitKeepsEveryUnitOnEnterAndPick) {
    st.LayoutGridTable[2] = 84666;  // 0.033333" typed into the options
    thm::TemperatureParams t;
    ASSERT_EQ(thm::THM_A_GetTemperatureParameters(t), 1);
    struct Case {
        int unit;
        int32_t held;
        int pick;        // the list entry picked afterwards, -1 none
        int32_t picked;  // what the pick holds
    } cases[] = {{0, 65000, 1, 84666}, {0, 130000, -1, 0}, {1, 12700, -1, 0}, {1, 63500, 2, 50000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        st.LengthUnit = c.unit;
        t.rasterSize = c.held;
        ASSERT_EQ(thm::THM_A_SetTemperatureParameters(t), 1);
        EXPECT_TRUE(edit(3, [&](frmTASettings& f) {
            QLineEdit* box = f.cboRasterSizeValue_Display->lineEdit();
            f.activateWindow();
            QApplication::setActiveWindow(&f);
            QTest::mouseClick(box, Qt::LeftButton);
            // The focus is the box (the combo box, which hands the key to its line).
            ASSERT_TRUE(QApplication::focusWidget() == f.cboRasterSizeValue_Display ||
                        QApplication::focusWidget() == box);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_EQ(f.ThermalTemperatureParams.rasterSize, c.held)
                << f.cboRasterSizeValue_Display->currentText().toStdString();
            if (c.pick >= 0) {
                testkit::simulateListPick(f.cboRasterSizeValue_Display, c.pick);
                EXPECT_EQ(f.ThermalTemperatureParams.rasterSize, c.picked)
                    << f.cboRasterSizeValue_Display->currentText().toStdString();
            }
            testkit::click(f.cmdOK);
        }));
        thm::TemperatureParams after;
        thm::THM_A_GetTemperatureParameters(after);
        EXPECT_EQ(after.rasterSize, c.pick >= 0 ? c.picked : c.held);
    }
}

TEST_F(SettingsDialog, PaletteColoursTheSelectedRowsAndEscapeOnlyClosesIt) {
    EXPECT_TRUE(edit(3, [&](frmTASettings& f) {
        forms::O2kGrid& g = *f.ogrdColors_Display;
        testkit::clickCell(g, 3, 1);
        EXPECT_TRUE(f.tabThmColorPallete->isVisible());
        testkit::pressKey(&f, 27);
        EXPECT_FALSE(f.tabThmColorPallete->isVisible());
        EXPECT_TRUE(f.isVisible());
        testkit::clickCell(g, 5, 0);  // not the colour column: no palette
        EXPECT_FALSE(f.tabThmColorPallete->isVisible());
        // Rows 6 down to 3 dragged over from row 6's swatch; label 3 of the palette shows standard colour 12.
        dragRows(g, 6, 3);
        EXPECT_TRUE(f.tabThmColorPallete->isVisible());
        testkit::click(f.lblThmClrPalette[3]);
        for (int r = 0; r < 16; ++r) {
            const int32_t expected = r >= 3 && r <= 6 ? StandardColor(12) : st.ColorTable[size_t(15 - r)];
            EXPECT_EQ(f.PaletteColors[size_t(r)], expected) << r;
        }
        testkit::click(f.cmdOK);
    }));
    EXPECT_EQ(st.ColorTable[15 - 4], StandardColor(12));
    EXPECT_EQ(st.ColorTable[15 - 7], StandardColor(8));
}

// The palette colours every row the user selected on the colour column, however the rows were selected: a
// drag up or down from a swatch, Shift with a click, Shift with the arrow keys, or one click for one row.
// The grid kept one cell selected whatever the user did, so a colour reached one row only.
TEST_F(SettingsDialog, ThePaletteColoursTheRowsTheUserSelected) {
    const auto shiftClick = [](frmTASettings& f, int from, int to) {
        testkit::clickCell(*f.ogrdColors_Display, from, 1);
        testkit::pressKey(&f, 27);  // the palette closes; the row stays current
        QTest::mouseClick(f.ogrdColors_Display->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          f.ogrdColors_Display->cellRect(to, 1).center());
    };
    const auto shiftArrows = [](frmTASettings& f, int from, int to) {
        testkit::clickCell(*f.ogrdColors_Display, from, 1);
        for (int r = from; r != to; r += to > from ? 1 : -1) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_EQ(focus, static_cast<QWidget*>(f.ogrdColors_Display.data()));
            QTest::keyClick(focus, to > from ? Qt::Key_Down : Qt::Key_Up, Qt::ShiftModifier);
        }
    };
    const struct {
        const char* how;
        std::function<void(frmTASettings&, int, int)> select;
        int from, to;
    } cases[] = {
        {"drag up", [](frmTASettings& f, int a, int b) { dragRows(*f.ogrdColors_Display, a, b); }, 6, 3},
        {"drag down", [](frmTASettings& f, int a, int b) { dragRows(*f.ogrdColors_Display, a, b); }, 2, 9},
        {"shift click", shiftClick, 6, 3},
        {"shift arrows", shiftArrows, 6, 3},
        {"shift arrows down", shiftArrows, 10, 12},
        {"one click", [](frmTASettings& f, int a, int) { testkit::clickCell(*f.ogrdColors_Display, a, 1); },
         5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        EXPECT_FALSE(edit(3, [&](frmTASettings& f) {
            c.select(f, c.from, c.to);
            ASSERT_TRUE(f.tabThmColorPallete->isVisible());
            EXPECT_EQ(f.ogrdColors_Display->Row(), c.from);
            testkit::click(f.lblThmClrPalette[3]);
            for (int r = 0; r < 16; ++r) {
                const bool chosen = r >= std::min(c.from, c.to) && r <= std::max(c.from, c.to);
                EXPECT_EQ(f.PaletteColors[size_t(r)],
                          chosen ? StandardColor(12) : st.ColorTable[size_t(15 - r)])
                    << r;
            }
            testkit::click(f.cmdCancel);
        }));
    }
}

TEST_F(SettingsDialog, CancelAndRefusedValuesLeaveTheEngineAsItWas) {
    const thm::BoardThermalParams before{0.3, 0.07, 0.9, 55, 0, 1.6};
    ASSERT_EQ(thm::THM_A_SetBoardParameters(before), 1);
    EXPECT_FALSE(edit(0, [&](frmTASettings& f) {
        f.sldThickness_BoardParams->setValue(30);
        testkit::click(f.cmdCancel);
    }));
    thm::BoardThermalParams b;
    thm::THM_A_GetBoardParameters(b);
    EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0);

    // Copper thicker than the board: refused with the engine's reason; the dialog stays open.
    script.onMessageBox(ui::containing("Out of Range")).answer(ui::Answer::OK);
    EXPECT_FALSE(edit(0, [&](frmTASettings& f) {
        f.sldThickness_BoardParams->setValue(1);
        f.sldCuThickness_BoardParams->setValue(1000);
        testkit::click(f.cmdOK);
        EXPECT_TRUE(f.isVisible());
        testkit::click(f.cmdCancel);
    }));
    EXPECT_TRUE(script.record().back().text.contains("Copper thickness"))
        << script.record().back().text.toStdString();
    thm::THM_A_GetBoardParameters(b);
    EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0);
}

TEST_F(SettingsDialog, AcceptedValuesSurviveTheSettingsFile) {
    sampleBoard();
    ASSERT_TRUE(LoadBoardIntoEngine(ctx, st));
    EXPECT_TRUE(edit(1, [&](frmTASettings& f) {
        f.sldAirVelocity_CoolingParams->setValue(375);
        testkit::click(f.optDirection_CoolingParams[1]);
        testkit::click(f.cmdOK);
    }));
    ASSERT_NE(thm::THM_A_SaveParameters(), 0);
    thm::THM_A_SetCoolingParameters({});
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("AirVelocity=3.75"));
    thm::THM_A_LoadParameters();
    thm::CoolingParams c;
    thm::THM_A_GetCoolingParameters(c);
    EXPECT_EQ(c.direction, 1);
    EXPECT_EQ(c.airVelocity, 3.75);
}

TEST_F(SettingsDialog, SettingsCommandSendsTheColoursEvenAfterCancel) {
    // Each page, cancelled: the temperatures redraw the scale, the display page and the whole form send the
    // colours and redraw the scale and the view; board and cooling show nothing new.
    const struct {
        int page;
        QStringList calls;
        bool sent;
    } cases[] = {{0, {}, false},
                 {1, {}, false},
                 {2, {"scale"}, false},
                 {3, {"scale", "redraw"}, true},
                 {-1, {"scale", "redraw"}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        st.ColorTable[0] = 0xFFFFFF;
        st.ColorIndexTable.fill(0);
        host.calls.clear();
        script.onModalForm(QStringLiteral("frmTASettings"), [this, &c](QWidget& w) {
            auto& f = dynamic_cast<frmTASettings&>(w);
            EXPECT_EQ(ctx.dialogCount, 1);  // the module publishes its open dialog
            if (c.page >= 0) {
                EXPECT_TRUE(f.tabTASettings->isTabVisible(c.page));
            }
            testkit::click(f.cmdCancel);
        });
        ThermalSettingsCommand(ctx, st, host, c.page);
        EXPECT_EQ(ctx.dialogCount, 0);
        EXPECT_EQ(st.ColorIndexTable[0], c.sent ? 15 : 0);
        EXPECT_EQ(host.calls, c.calls);
    }
    // The menu's command shows the form with all four pages, the first one selected.
    bool allShown = false;
    int selected = -1;
    script.onModalForm(QStringLiteral("frmTASettings"), [&](QWidget& w) {
        auto& f = dynamic_cast<frmTASettings&>(w);
        allShown = true;
        for (int i = 0; i < 4; ++i) allShown = allShown && f.tabTASettings->isTabVisible(i);
        selected = f.tabTASettings->Tab();
        testkit::click(f.cmdCancel);
    });
    ThermalSettingsCommand(ctx, st, host, -1);
    EXPECT_TRUE(allShown);
    EXPECT_EQ(selected, 0);
}

}  // namespace
}  // namespace oxl::thermal::testing
