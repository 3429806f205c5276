#pragma once
// frmTASettings: the thermal analysis settings on four pages (board, cooling, temperatures, display).
// Every opening is a fresh form that shows one page; nothing reaches the engine before OK.
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <array>

#include "o2ktherm_export.h"
#include "platform/engines/thermal/oxlthm2k.h"
#include "platform/forms/controls.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/controls/grid.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "thermal/engine/state.h"

namespace oxl::thermal {

// The standard 16-colour palette (0x00BBGGRR) in its own numbering.
O2KTHERM_EXPORT int32_t StandardColor(int n);
// A width x height picture of the back colour, framed white outside and in the frame colour inside.
O2KTHERM_EXPORT QImage MakeSwatchPicture(bool framed, int32_t frameColour, int width, int height,
                                         int32_t backColour);

class O2KTHERM_EXPORT frmTASettings : public forms::DialogForm {
    Q_OBJECT
public:
    frmTASettings(shared::ModuleContext& ctx, ThermalModuleState& st);

    // the dialog's records, filled from the engine at load
    thm::BoardThermalParams ThermalBoardParams;
    thm::CoolingParams ThermalCoolingParams;
    thm::TemperatureParams ThermalTemperatureParams;  // window limits in °C while the dialog is open
    int32_t IsothermDensity = 250;
    std::array<int32_t, 16> PaletteColors{};  // entry i: colour of band 15 - i
    bool RasterSizeEdited = false;
    int32_t ChosenColor = 0;
    bool* acceptedFlag = nullptr;  // set true when OK handed everything to the engine

    forms::Ctl<forms::TabbedDialog> tabTASettings;
    forms::Ctl<QFrame> fraTASettings_BoardParams, fraTASettings_CoolingParams, fraTASettings_Temperatures,
        fraTASettings_Display;
    // board page
    forms::Ctl<QSlider> sldThickness_BoardParams, sldEmissivity_BoardParams, sldThmlConductivity_BoardParams,
        sldSurfaceCu_BoardParams, sldCuThickness_BoardParams;
    forms::Ctl<QLabel> lblThicknessLabel_BoardParams, lblEmissivityLabel_BoardParams,
        lblThmlConductivityLabel_BoardParams, lblSurfaceCuLabel_BoardParams, lblCuThicknessLabel_BoardParams;
    forms::Ctl<QLabel> lblThicknessValue_BoardParams, lblEmissivityValue_BoardParams,
        lblThmlConductivityValue_BoardParams, lblSurfaceCuValue_BoardParams, lblCuThicknessValue_BoardParams;
    forms::Ctl<QGroupBox> fraOrientation_BoardParams;
    forms::ControlArray<QRadioButton> optOrientation_BoardParams;
    // cooling page
    forms::Ctl<QGroupBox> fraDirection_CoolingParams;
    forms::ControlArray<QRadioButton> optDirection_CoolingParams;
    forms::Ctl<QLabel> lblAirVelocityLabel_CoolingParams, lblAirVelocityValue_CoolingParams,
        lblFanDistanceLabel_CoolingParams;
    forms::Ctl<QSlider> sldAirVelocity_CoolingParams;
    forms::Ctl<QLineEdit> txtFanDistanceValue_CoolingParams;
    // temperatures page
    forms::Ctl<QLabel> lblAmbientTempLabel_Temperatures, lblScalingModeLabel_Temperatures,
        lblTempScalingULimitLabel_Temperatures, lblTempScalingLLimitLabel_Temperatures,
        lblTempWndStatusLabel_Temperatures, lblTempWndMaxLabel_Temperatures, lblTempWndMinLabel_Temperatures;
    forms::Ctl<QLineEdit> txtAmbientTempValue_Temperatures, txtTempScalingULimitValue_Temperatures,
        txtTempScalingLLimitValue_Temperatures, txtTempWndMaxValue_Temperatures,
        txtTempWndMinValue_Temperatures;
    forms::Ctl<QGroupBox> fraTempScaling_Temperatures, fraTempWnd_Temperatures;
    forms::Ctl<QComboBox> cboScalingModeValue_Temperatures, cboTempWndValue_Temperatures;
    // display page
    forms::Ctl<QGroupBox> fraColors_Display;
    forms::Ctl<forms::O2kGrid> ogrdColors_Display;
    forms::Ctl<QFrame> tabThmColorPallete;
    forms::ControlArray<QLabel> lblThmClrPalette;
    forms::ControlArray<QLabel> picThmClrPalette_Highlight;
    forms::Ctl<QLabel> picThmSelectedColorPicture;
    forms::Ctl<QLabel> lblRasterSizeLabel_Display, lblIsothermDensityLabel_Display,
        lblIsothermDensityValue_Display;
    forms::Ctl<QComboBox> cboRasterSizeValue_Display;
    forms::Ctl<QSlider> sldIsothermDensity_Display;
    // buttons
    forms::Ctl<QPushButton> cmdOK, cmdCancel, cmdDefault_BoardParams, cmdDefault_CoolingParams,
        cmdDefault_Temperatures, cmdDefault_Display;

    // Each shows the dialog modally on its one page and returns when it is closed.
    void EditSettings_BoardParams();
    void EditSettings_CoolingParams();
    void EditSettings_Temperatures();
    void EditSettings_Display();
    // The Analysis menu's settings: the form with all four pages.
    void ShowAllPages();

    void InitializeControls_BoardParams();
    void InitializeControls_CoolingParams();
    void InitializeControls_Temperatures();
    void InitializeControls_Display();
    void FillRasterSizeList();

    // handlers
    void Form_Load() override;
    void Form_KeyDown(int& KeyCode, int& Shift) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdDefault_BoardParams_Click();
    void cmdDefault_CoolingParams_Click();
    void cmdDefault_Temperatures_Click();
    void cmdDefault_Display_Click();
    void cboRasterSizeValue_Display_Click();
    void cboRasterSizeValue_Display_LostFocus();
    void cboScalingModeValue_Temperatures_Click();
    void cboTempWndValue_Temperatures_Click();
    void optOrientation_BoardParams_Click(int Index);
    void optDirection_CoolingParams_Click(int Index);
    void slider_Change(QSlider* slider);
    void txtTemperature_LostFocus(QLineEdit* box);
    void txtFanDistanceValue_CoolingParams_LostFocus();
    void ogrdColors_Display_CellClick();
    void ogrdColors_Display_Scrolled();
    void ogrdColors_Display_MouseDown(int Button, int Shift, float X, float Y);
    void lblThmClrPalette_Click(int Index);

    // The shown texts of a temperature and a length.
    QString temperatureText(double celsius) const;
    QString rasterText(int32_t units) const;

private:
    void createControls() override;
    void connectHandlers() override;
    void showPage(int page);
    void showTemperatureRows();
    QString densityLabel(int position) const;
    QString fanDistanceText(int32_t mm, const char* mask) const;
    shared::ModuleContext& ctx_;
    ThermalModuleState& st_;
    bool loading_ = false;
    bool densityMoved_ = false;
    // The window limits as loaded: maximum and minimum in °C, then as the engine gave them (1/50 °C).
    std::array<double, 4> loadedWindow_{};
};

// Loads a fresh settings dialog and shows it on one page (0 board, 1 cooling, 2 temperatures, 3 display),
// or with all four (any other page); true when OK handed the values to the engine.
O2KTHERM_EXPORT bool EditThermalSettings(shared::ModuleContext& ctx, ThermalModuleState& st, int page);

}  // namespace oxl::thermal
