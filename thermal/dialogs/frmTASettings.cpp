// The thermal analysis settings dialog.
#include "thermal/dialogs/frmTASettings.h"

#include <QEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/decimal_text.h"
#include "platform/compat/numbers.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/module_context.h"
#include "thermal/engine/analysis.h"
#include "thermal/engine/messages.h"

namespace oxl::thermal {

namespace {

// Colours have red in the lowest byte, the order bgrColour unpacks. The table is read through
// StandardColor.
constexpr int32_t kStandard[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                   0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                   0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
// Serves as the largest raster size the display page accepts, so a raster step is at most one
// inch.
constexpr int32_t kUnitsPerInch = 2540000;
const QString kDegC = QStringLiteral(" \u00B0C");
const QString kDegF = QStringLiteral(" \u00B0F");

// Unpacks red from the low byte, green from the middle and blue from the high one: 0x800000 gives
// QColor(0, 0, 128). Passing such a value straight to QColor would swap red and blue.
QColor bgrColour(int32_t v) {
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

QString fmt(double v, const char* mask) {
    return compat::Format(v, QString::fromLatin1(mask));
}

// A typed fan distance in whole millimetres: inches converted, 0 to 16 inches.
int32_t fanMillimetres(double typed, bool inch) {
    // The limit is applied after the conversion, so it is the same distance in both units: 20
    // inches is 508 mm, cut to 406.4 and stored as 406.
    return compat::CLng(std::clamp(inch ? typed * 25.4 : typed, 0.0, 406.4));
}

// Moves a slider without raising valueChanged. slider_Change refreshes a whole page through this
// helper, so an unblocked signal would call it again for each slider and replace exact values in
// the records with rounded positions. QSlider limits the position to its range; the record keeps
// its value even then.
void setSlider(QSlider* s, double position) {
    const QSignalBlocker block(s);
    s->setValue(compat::CLng(position));
    s->update();
}

}  // namespace

// An index outside 0 to 15 is pulled to the nearest end instead of reading past the table.
int32_t StandardColor(int n) {
    return kStandard[std::clamp(n, 0, 15)];
}

// Draws a filled rectangle, with a white outer line and a second line in frameColour inside it
// when framed. A size below 1 is raised to 1, so the image is never null, and the frame is left
// out when there is no room for both lines.
QImage MakeSwatchPicture(bool framed, int32_t frameColour, int width, int height, int32_t backColour) {
    QImage img(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    img.fill(bgrColour(backColour));
    if (framed && width > 2 && height > 2) {
        QPainter p(&img);
        p.setPen(QColor(255, 255, 255));
        // QPainter's rectangle outline covers one pixel more than its width, so width - 1 ends on
        // the last pixel. For 16 x 16 the outer line runs from 0 to 15 and the inner one from 1 to
        // 14, leaving 12 x 12 of plain colour.
        p.drawRect(0, 0, width - 1, height - 1);
        p.setPen(bgrColour(frameColour));
        p.drawRect(1, 1, width - 3, height - 3);
    }
    return img;
}

// Form_Load copies the engine's records into the members, the controls edit those copies, and
// cmdOK_Click sends them back together. The colours follow the same path: they are edited in
// PaletteColors and reach st_.ColorTable at Accept. Both references must outlive the form.
frmTASettings::frmTASettings(shared::ModuleContext& ctx, ThermalModuleState& st)
    : DialogForm(ctx, QStringLiteral("frmTASettings")), ctx_(ctx), st_(st) {}

void frmTASettings::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(7440), forms::twipsToPixels(6330));
    setBorderStyle(3);
    setCaption(QStringLiteral("Settings"));
    setTag(QStringLiteral("13198"));
    tabTASettings = makeControl<forms::TabbedDialog>(*this, nullptr, "tabTASettings", {120, 120, 7200, 5400});
    tabTASettings->setTabs(4);
    const char* captions[4][2] = {{"Board Parameters", "3920"},
                                  {"Cooling Parameters", "3939"},
                                  {"Temperatures", "17214"},
                                  {"Display Options", "39156"}};
    // The tab order is also the page number that showPage and EditThermalSettings take.
    for (int i = 0; i < 4; ++i)
        tabTASettings->setTabCaption(i, QString::fromLatin1(captions[i][0]),
                                     QString::fromLatin1(captions[i][1]));
    const forms::TwipRect page{60, 60, 6960, 4860};
    fraTASettings_BoardParams =
        makeControl<QFrame>(*this, tabTASettings->container(0), "fraTASettings_BoardParams", page);
    fraTASettings_CoolingParams =
        makeControl<QFrame>(*this, tabTASettings->container(1), "fraTASettings_CoolingParams", page);
    fraTASettings_Temperatures =
        makeControl<QFrame>(*this, tabTASettings->container(2), "fraTASettings_Temperatures", page);
    fraTASettings_Display =
        makeControl<QFrame>(*this, tabTASettings->container(3), "fraTASettings_Display", page);

    // board page: a label, a slider and its value per row
    auto sliderRow = [&](QWidget* parent, int top, const char* labelName, const char* caption,
                         const char* tag, const char* sliderName, const char* valueName, int lo, int hi,
                         int large, forms::Ctl<QLabel>& label, forms::Ctl<QSlider>& slider,
                         forms::Ctl<QLabel>& value) {
        // Builds one row at the given height: caption at the left, slider in the middle, value
        // label at the right. The slider holds whole numbers, so lo and hi are in the row's own
        // fraction of the unit, and the factors in the page's InitializeControls method and in
        // slider_Change must match them.
        label = makeControl<QLabel>(*this, parent, labelName, {120, double(top), 2700, 285},
                                    QString::fromLatin1(caption), tag);
        slider = makeControl<QSlider>(*this, parent, sliderName, {2880, double(top - 30), 2700, 345});
        slider->setOrientation(Qt::Horizontal);
        slider->setRange(lo, hi);
        slider->setSingleStep(1);
        slider->setPageStep(large);
        slider->setTickInterval(large);
        slider->setTickPosition(QSlider::NoTicks);
        value = makeControl<QLabel>(*this, parent, valueName, {5700, double(top), 1140, 285});
    };
    QWidget* board = fraTASettings_BoardParams;
    // Positions are tenths of a millimetre: 1 to 100 stands for 0.1 to 10 mm.
    sliderRow(board, 120, "lblThicknessLabel_BoardParams", "Board Thickness", "3921",
              "sldThickness_BoardParams", "lblThicknessValue_BoardParams", 1, 100, 5,
              lblThicknessLabel_BoardParams, sldThickness_BoardParams, lblThicknessValue_BoardParams);
    // Positions are hundredths, 0.01 to 1.00. The range starts at 1, so the slider cannot give an
    // emissivity of 0.
    sliderRow(board, 600, "lblEmissivityLabel_BoardParams", "Board Emissivity Coefficient", "3917",
              "sldEmissivity_BoardParams", "lblEmissivityValue_BoardParams", 1, 100, 5,
              lblEmissivityLabel_BoardParams, sldEmissivity_BoardParams, lblEmissivityValue_BoardParams);
    // Positions are hundredths: 1 to 500 stands for 0.01 to 5.00.
    sliderRow(board, 1080, "lblThmlConductivityLabel_BoardParams", "Insulator Thermal Conductivity", "3952",
              "sldThmlConductivity_BoardParams", "lblThmlConductivityValue_BoardParams", 1, 500, 10,
              lblThmlConductivityLabel_BoardParams, sldThmlConductivity_BoardParams,
              lblThmlConductivityValue_BoardParams);
    // Positions are whole percent and go into the record without scaling; 0 is allowed here,
    // unlike in the other board rows.
    sliderRow(board, 1560, "lblSurfaceCuLabel_BoardParams", "Surface Fraction of Copper", "3994",
              "sldSurfaceCu_BoardParams", "lblSurfaceCuValue_BoardParams", 0, 100, 5,
              lblSurfaceCuLabel_BoardParams, sldSurfaceCu_BoardParams, lblSurfaceCuValue_BoardParams);
    // Positions are thousandths of a millimetre: 1 to 1000 stands for 0.001 to 1 mm.
    sliderRow(board, 2040, "lblCuThicknessLabel_BoardParams", "Total Copper Thickness", "39114",
              "sldCuThickness_BoardParams", "lblCuThicknessValue_BoardParams", 1, 1000, 25,
              lblCuThicknessLabel_BoardParams, sldCuThickness_BoardParams, lblCuThicknessValue_BoardParams);
    fraOrientation_BoardParams =
        makeControl<QGroupBox>(*this, board, "fraOrientation_BoardParams", {120, 2640, 4200, 900},
                               QStringLiteral("Board Orientation"), "3919");
    // The index of the button is the orientation stored in the record, 0 horizontal and 1
    // vertical, so the buttons cannot be renumbered freely.
    optOrientation_BoardParams.add(
        0, makeControl<QRadioButton>(*this, fraOrientation_BoardParams, "optOrientation_BoardParams",
                                     {240, 360, 1800, 315}, QStringLiteral("Horizontal"), "99759"));
    optOrientation_BoardParams.add(
        1, makeControl<QRadioButton>(*this, fraOrientation_BoardParams, "optOrientation_BoardParams",
                                     {2160, 360, 1800, 315}, QStringLiteral("Vertical"), "991390"));
    cmdDefault_BoardParams =
        makeControl<QPushButton>(*this, board, "cmdDefault_BoardParams", {4920, 4260, 1920, 375},
                                 QStringLiteral("Set to Default"), "39163");

    // cooling page
    QWidget* cooling = fraTASettings_CoolingParams;
    fraDirection_CoolingParams =
        makeControl<QGroupBox>(*this, cooling, "fraDirection_CoolingParams", {120, 120, 6720, 900},
                               QStringLiteral("Cooling Direction"), "3938");
    const char* directions[5][2] = {
        {"None", "99958"}, {"Left", "11266"}, {"Right", "11267"}, {"Up", "39135"}, {"Down", "99585"}};
    // The index i is stored as the cooling direction, from 0 for none to 4 for down.
    for (int i = 0; i < 5; ++i)
        optDirection_CoolingParams.add(
            i, makeControl<QRadioButton>(*this, fraDirection_CoolingParams, "optDirection_CoolingParams",
                                         {240.0 + i * 1290, 360, 1200, 315},
                                         QString::fromLatin1(directions[i][0]), directions[i][1]));
    forms::Ctl<QLabel> dummy;
    // Positions are hundredths of a metre per second: 0 to 2500 stands for 0 to 25 m/s, also when
    // feet are shown.
    sliderRow(cooling, 1320, "lblAirVelocityLabel_CoolingParams", "Air Velocity", "3911",
              "sldAirVelocity_CoolingParams", "lblAirVelocityValue_CoolingParams", 0, 2500, 50,
              lblAirVelocityLabel_CoolingParams, sldAirVelocity_CoolingParams,
              lblAirVelocityValue_CoolingParams);
    lblFanDistanceLabel_CoolingParams =
        makeControl<QLabel>(*this, cooling, "lblFanDistanceLabel_CoolingParams", {120, 1920, 3300, 285},
                            QStringLiteral("Distance of Fan from Board edge :"), "39122");
    txtFanDistanceValue_CoolingParams =
        makeControl<QLineEdit>(*this, cooling, "txtFanDistanceValue_CoolingParams", {3480, 1890, 1500, 315});
    cmdDefault_CoolingParams =
        makeControl<QPushButton>(*this, cooling, "cmdDefault_CoolingParams", {4920, 4260, 1920, 375},
                                 QStringLiteral("Set to Default"), "39163");

    // temperatures page
    QWidget* temps = fraTASettings_Temperatures;
    lblAmbientTempLabel_Temperatures =
        makeControl<QLabel>(*this, temps, "lblAmbientTempLabel_Temperatures", {120, 150, 3300, 285},
                            QStringLiteral("Ambient Temperature :"), "3912");
    txtAmbientTempValue_Temperatures =
        makeControl<QLineEdit>(*this, temps, "txtAmbientTempValue_Temperatures", {3480, 120, 1500, 315});
    fraTempScaling_Temperatures =
        makeControl<QGroupBox>(*this, temps, "fraTempScaling_Temperatures", {120, 600, 6720, 1500},
                               QStringLiteral("Temperature Scaling"), "39166");
    QWidget* sc = fraTempScaling_Temperatures;
    lblScalingModeLabel_Temperatures =
        makeControl<QLabel>(*this, sc, "lblScalingModeLabel_Temperatures", {120, 330, 3180, 285},
                            QStringLiteral("Scaling Mode :"), "1897");
    cboScalingModeValue_Temperatures =
        makeControl<QComboBox>(*this, sc, "cboScalingModeValue_Temperatures", {3360, 300, 1800, 315});
    lblTempScalingULimitLabel_Temperatures =
        makeControl<QLabel>(*this, sc, "lblTempScalingULimitLabel_Temperatures", {120, 720, 3180, 285},
                            QStringLiteral("Upper Limit :"), "39117");
    txtTempScalingULimitValue_Temperatures =
        makeControl<QLineEdit>(*this, sc, "txtTempScalingULimitValue_Temperatures", {3360, 690, 1800, 315});
    lblTempScalingLLimitLabel_Temperatures =
        makeControl<QLabel>(*this, sc, "lblTempScalingLLimitLabel_Temperatures", {120, 1110, 3180, 285},
                            QStringLiteral("Lower Limit :"), "3967");
    txtTempScalingLLimitValue_Temperatures =
        makeControl<QLineEdit>(*this, sc, "txtTempScalingLLimitValue_Temperatures", {3360, 1080, 1800, 315});
    fraTempWnd_Temperatures =
        makeControl<QGroupBox>(*this, temps, "fraTempWnd_Temperatures", {120, 2280, 6720, 1500},
                               QStringLiteral("Temperature Window"), "3997");
    QWidget* wnd = fraTempWnd_Temperatures;
    lblTempWndStatusLabel_Temperatures =
        makeControl<QLabel>(*this, wnd, "lblTempWndStatusLabel_Temperatures", {120, 330, 3180, 285},
                            QStringLiteral("Temperature Window status :"), "39169");
    cboTempWndValue_Temperatures =
        makeControl<QComboBox>(*this, wnd, "cboTempWndValue_Temperatures", {3360, 300, 1800, 315});
    lblTempWndMaxLabel_Temperatures =
        makeControl<QLabel>(*this, wnd, "lblTempWndMaxLabel_Temperatures", {120, 720, 3180, 285},
                            QStringLiteral("Maximum temperature to be displayed :"), "39168");
    txtTempWndMaxValue_Temperatures =
        makeControl<QLineEdit>(*this, wnd, "txtTempWndMaxValue_Temperatures", {3360, 690, 1800, 315});
    lblTempWndMinLabel_Temperatures =
        makeControl<QLabel>(*this, wnd, "lblTempWndMinLabel_Temperatures", {120, 1110, 3180, 285},
                            QStringLiteral("Minimum temperature to be displayed :"), "39167");
    txtTempWndMinValue_Temperatures =
        makeControl<QLineEdit>(*this, wnd, "txtTempWndMinValue_Temperatures", {3360, 1080, 1800, 315});
    cmdDefault_Temperatures =
        makeControl<QPushButton>(*this, temps, "cmdDefault_Temperatures", {4920, 4260, 1920, 375},
                                 QStringLiteral("Set to Default"), "39163");

    // display page
    QWidget* disp = fraTASettings_Display;
    fraColors_Display = makeControl<QGroupBox>(*this, disp, "fraColors_Display", {120, 60, 3600, 4740},
                                               QStringLiteral("Colors"), "99429");
    ogrdColors_Display =
        makeControl<forms::O2kGrid>(*this, fraColors_Display, "ogrdColors_Display", {120, 300, 3360, 4320});
    lblRasterSizeLabel_Display =
        makeControl<QLabel>(*this, disp, "lblRasterSizeLabel_Display", {3900, 120, 2940, 285},
                            QStringLiteral("Raster Size used for Display :"), "39165");
    cboRasterSizeValue_Display =
        makeControl<QComboBox>(*this, disp, "cboRasterSizeValue_Display", {3900, 450, 2000, 315});
    // Makes the box editable here, before connectHandlers: a combo box that is not editable has no
    // line edit, and the connections to lineEdit() would have nothing to attach to. NoInsert keeps
    // typed sizes from joining the list.
    cboRasterSizeValue_Display->setEditable(true);
    cboRasterSizeValue_Display->setInsertPolicy(QComboBox::NoInsert);
    lblIsothermDensityLabel_Display =
        makeControl<QLabel>(*this, disp, "lblIsothermDensityLabel_Display", {3900, 1020, 2940, 285},
                            QStringLiteral("Isotherm Density"), "397");
    // The range is left out here because it depends on the temperature unit;
    // InitializeControls_Display sets it.
    sldIsothermDensity_Display =
        makeControl<QSlider>(*this, disp, "sldIsothermDensity_Display", {3900, 1350, 2100, 345});
    sldIsothermDensity_Display->setOrientation(Qt::Horizontal);
    sldIsothermDensity_Display->setSingleStep(1);
    sldIsothermDensity_Display->setPageStep(25);
    lblIsothermDensityValue_Display =
        makeControl<QLabel>(*this, disp, "lblIsothermDensityValue_Display", {6060, 1380, 840, 285});
    cmdDefault_Display = makeControl<QPushButton>(*this, disp, "cmdDefault_Display", {4920, 4260, 1920, 375},
                                                  QStringLiteral("Set to Default"), "39163");
    // The pop-up palette: sixteen colour labels, each with a highlight frame behind it.
    tabThmColorPallete = makeControl<QFrame>(*this, nullptr, "tabThmColorPallete", {0, 0, 1260, 1260});
    tabThmColorPallete->setFrameShape(QFrame::Box);
    tabThmColorPallete->setAutoFillBackground(true);
    // Four rows of four: index 5 is column 1 of row 1, at 345, 345. Each colour label lies 45
    // twips inside its highlight, so the highlight shows as a rim around it. The highlight is
    // created first and so stays behind the label.
    for (int i = 0; i < 16; ++i) {
        const int x = 60 + (i % 4) * 285, y = 60 + (i / 4) * 285;
        picThmClrPalette_Highlight.add(
            i, makeControl<QLabel>(*this, tabThmColorPallete, "picThmClrPalette_Highlight",
                                   {double(x), double(y), 270, 270}));
        picThmClrPalette_Highlight[i]->setAutoFillBackground(true);
        lblThmClrPalette.add(i, makeControl<QLabel>(*this, tabThmColorPallete, "lblThmClrPalette",
                                                    {double(x + 45), double(y + 45), 180, 180}));
        lblThmClrPalette[i]->setAutoFillBackground(true);
        // A QLabel has no clicked signal, so the form watches the labels' mouse events in
        // eventFilter.
        lblThmClrPalette[i]->installEventFilter(this);
    }
    // The palette is a child of the form, not of the display page, so it can lie over the grid; it
    // stays hidden until a colour cell is clicked.
    tabThmColorPallete->hide();
    picThmSelectedColorPicture =
        makeControl<QLabel>(*this, nullptr, "picThmSelectedColorPicture", {0, 0, 240, 240});
    picThmSelectedColorPicture->hide();

    cmdOK = makeControl<QPushButton>(*this, nullptr, "cmdOK", {4680, 5700, 1260, 375},
                                     QStringLiteral("Accept"), "99177");
    cmdCancel = makeControl<QPushButton>(*this, nullptr, "cmdCancel", {6060, 5700, 1260, 375},
                                         QStringLiteral("Cancel"), "99388");
    // With autoDefault off, Enter in one of the text boxes ends the entry without also pressing a
    // button.
    for (QPushButton* b :
         {cmdOK.data(), cmdCancel.data(), cmdDefault_BoardParams.data(), cmdDefault_CoolingParams.data(),
          cmdDefault_Temperatures.data(), cmdDefault_Display.data()})
        b->setAutoDefault(false);
    setCancelButton(cmdCancel);
    KeyPreview = true;
}

void frmTASettings::connectHandlers() {
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdDefault_BoardParams, &QPushButton::clicked, this, [this] { cmdDefault_BoardParams_Click(); });
    connect(cmdDefault_CoolingParams, &QPushButton::clicked, this,
            [this] { cmdDefault_CoolingParams_Click(); });
    connect(cmdDefault_Temperatures, &QPushButton::clicked, this,
            [this] { cmdDefault_Temperatures_Click(); });
    connect(cmdDefault_Display, &QPushButton::clicked, this, [this] { cmdDefault_Display_Click(); });
    // One handler serves all seven sliders and tells them apart by the captured pointer.
    for (QSlider* s : {sldThickness_BoardParams.data(), sldEmissivity_BoardParams.data(),
                       sldThmlConductivity_BoardParams.data(), sldSurfaceCu_BoardParams.data(),
                       sldCuThickness_BoardParams.data(), sldAirVelocity_CoolingParams.data(),
                       sldIsothermDensity_Display.data()})
        connect(s, &QSlider::valueChanged, this, [this, s] { slider_Change(s); });
    // Choosing a radio button raises toggled twice, for the one going off and the one going on;
    // the test passes on the second alone, so the record is set once.
    optOrientation_BoardParams.onMemberCreated([this](int i, QRadioButton* b) {
        connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) optOrientation_BoardParams_Click(i);
        });
    });
    optDirection_CoolingParams.onMemberCreated([this](int i, QRadioButton* b) {
        connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) optDirection_CoolingParams_Click(i);
        });
    });
    for (QLineEdit* box :
         {txtAmbientTempValue_Temperatures.data(), txtTempScalingULimitValue_Temperatures.data(),
          txtTempScalingLLimitValue_Temperatures.data(), txtTempWndMaxValue_Temperatures.data(),
          txtTempWndMinValue_Temperatures.data()}) {
        // editingFinished comes with Enter and with the loss of focus, whether or not anything was
        // typed; the handler checks that itself.
        connect(box, &QLineEdit::editingFinished, this, [this, box] { txtTemperature_LostFocus(box); });
    }
    connect(txtFanDistanceValue_CoolingParams, &QLineEdit::editingFinished, this,
            [this] { txtFanDistanceValue_CoolingParams_LostFocus(); });
    // This signal also comes from program changes: adding the first entry to an empty combo box
    // selects it. The handler therefore needs the loading_ test, and later program changes are
    // made with signals blocked.
    connect(cboScalingModeValue_Temperatures, &QComboBox::currentIndexChanged, this,
            [this] { cboScalingModeValue_Temperatures_Click(); });
    connect(cboTempWndValue_Temperatures, &QComboBox::currentIndexChanged, this,
            [this] { cboTempWndValue_Temperatures_Click(); });
    // activated is raised by the user's choice and not by program changes, so filling the list
    // needs no guard in this handler.
    connect(cboRasterSizeValue_Display, &QComboBox::activated, this,
            [this] { cboRasterSizeValue_Display_Click(); });
    connect(cboRasterSizeValue_Display->lineEdit(), &QLineEdit::textEdited, this,
            [this] { RasterSizeEdited = true; });
    // Enter raises returnPressed first and editingFinished after it. The first applies the size
    // and clears RasterSizeEdited, so the second finds nothing left to do.
    connect(cboRasterSizeValue_Display->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { cboRasterSizeValue_Display_Click(); });
    connect(cboRasterSizeValue_Display->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { cboRasterSizeValue_Display_LostFocus(); });
    connect(ogrdColors_Display, &forms::O2kGrid::CellClick, this, [this] { ogrdColors_Display_CellClick(); });
    connect(ogrdColors_Display, &forms::O2kGrid::Scrolled, this, [this] { ogrdColors_Display_Scrolled(); });
    connect(ogrdColors_Display, &forms::O2kGrid::MouseDown, this,
            [this](int b, int s, float x, float y) { ogrdColors_Display_MouseDown(b, s, x, y); });
}

// A release over a palette label counts as a click on that colour and is used up here. Everything
// else goes on to the base class.
bool frmTASettings::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 16; ++i)
            if (watched == lblThmClrPalette[i]) {
                lblThmClrPalette_Click(i);
                return true;
            }
    }
    return DialogForm::eventFilter(watched, event);
}

// ---- loading and the pages ----

void frmTASettings::Form_Load() {
    // While this is set, the slider and combo box handlers return at once. Without it, adding the
    // first combo entry below would overwrite the scaling mode and window status just read from
    // the engine with 0.
    loading_ = true;
    shared::LocaliseFormFonts(ctx_, *this);
    shr::SettingsService& svc = ctx_.settings();
    thm::THM_A_GetBoardParameters(ThermalBoardParams);
    InitializeControls_BoardParams();
    thm::THM_A_GetCoolingParameters(ThermalCoolingParams);
    InitializeControls_CoolingParams();
    // Must come before InitializeControls_Display as well, since the raster size shown on the
    // display page is part of this record.
    thm::THM_A_GetTemperatureParameters(ThermalTemperatureParams);
    cboScalingModeValue_Temperatures->addItem(
        svc.Message(QStringLiteral("Automatic"), QStringLiteral("99234")));
    cboScalingModeValue_Temperatures->addItem(svc.Message(QStringLiteral("Manual"), QStringLiteral("99871")));
    cboTempWndValue_Temperatures->addItem(svc.Message(QStringLiteral("OFF"), QStringLiteral("99973")));
    cboTempWndValue_Temperatures->addItem(svc.Message(QStringLiteral("ON"), QStringLiteral("99976")));
    InitializeControls_Temperatures();
    // A density in fiftieths of a degree Celsius, so 50 is a step of 1 °C. It must be read before
    // InitializeControls_Display places the slider.
    IsothermDensity = thm::THM_A_GetITDensity();
    InitializeControls_Display();
    loading_ = false;
}

// Shows the board record. Labels are made from the record and not from the slider positions, so an
// emissivity of 0.857 puts the slider at 86 while the record still holds 0.857. The record changes
// when a slider is moved, not when it is shown.
void frmTASettings::InitializeControls_BoardParams() {
    const thm::BoardThermalParams& b = ThermalBoardParams;
    const bool inch = st_.LengthUnit == 0;
    setSlider(sldEmissivity_BoardParams, b.emissivity * 100);
    lblEmissivityValue_BoardParams->setText(fmt(b.emissivity, "0.00"));
    setSlider(sldThickness_BoardParams, b.thickness * 10);
    // The record stays in millimetres and the unit affects the text alone: 1.6 mm puts the slider
    // at 16 in both units and reads 0.063 in inches.
    lblThicknessValue_BoardParams->setText(inch ? fmt(b.thickness / 25.4, "#0.000") + UnitSuffix(0)
                                                : fmt(b.thickness, "#0.000") + UnitSuffix(1));
    setSlider(sldThmlConductivity_BoardParams, b.conductivity * 100);
    lblThmlConductivityValue_BoardParams->setText(
        inch ? fmt(b.conductivity * 0.3048, "0.000") + QStringLiteral(" W/ft")
             : fmt(b.conductivity, "0.00") + QStringLiteral(" W/m"));
    setSlider(sldSurfaceCu_BoardParams, b.surfaceCopper);
    lblSurfaceCuValue_BoardParams->setText(compat::Str(b.surfaceCopper) + QStringLiteral(" %"));
    setSlider(sldCuThickness_BoardParams, b.copperThickness * 1000);
    lblCuThicknessValue_BoardParams->setText(inch ? fmt(b.copperThickness / 25.4, "0.000") + UnitSuffix(0)
                                                  : fmt(b.copperThickness, "0.000") + UnitSuffix(1));
    const int o = compat::CLng(b.orientation);
    // A value without a matching button gives null and leaves the choice as it is. Blocking this
    // one button is enough: the button that goes off still signals, but its handler ignores an off
    // state.
    if (QRadioButton* r = optOrientation_BoardParams[o]) {
        const QSignalBlocker block(r);
        r->setChecked(true);
    }
}

// Shows the cooling record; also called after each move of the air velocity slider, which rewrites
// the fan distance text too.
void frmTASettings::InitializeControls_CoolingParams() {
    const thm::CoolingParams& c = ThermalCoolingParams;
    const bool inch = st_.LengthUnit == 0;
    if (QRadioButton* r = optDirection_CoolingParams[c.direction]) {
        const QSignalBlocker block(r);
        r->setChecked(true);
    }
    // 2.5 m/s puts the slider at 250, and its label reads 8.20 ft/sec when inches are in use.
    setSlider(sldAirVelocity_CoolingParams, c.airVelocity * 100);
    lblAirVelocityValue_CoolingParams->setText(inch ? fmt(c.airVelocity / 0.3048, "#0.00") +
                                                          QStringLiteral(" ft/sec")
                                                    : fmt(c.airVelocity, "#0.00") + QStringLiteral(" m/s"));
    txtFanDistanceValue_CoolingParams->setText(fanDistanceText(c.fanDistance, inch ? "#0.0" : "#0.000"));
}

QString frmTASettings::fanDistanceText(int32_t mm, const char* mask) const {
    // The box is read back whenever it is left: in inches it shows as many decimals as it takes to read
    // back the whole millimetres it holds (100 mm is 3.94", not 3.9", which reads back as 99 mm).
    if (st_.LengthUnit == 1) return fmt(mm, mask) + UnitSuffix(1);
    return compat::FormatHeld(mm / 25.4, QString::fromLatin1(mask), mm,
                              [](double inches) { return double(fanMillimetres(inches, true)); }) +
           UnitSuffix(0);
}

// An absolute temperature, so Fahrenheit needs both the factor and the 32: 25 °C shows as 77.0 °F.
// The lambda is the exact reverse and has to match the conversion in txtTemperature_LostFocus.
QString frmTASettings::temperatureText(double celsius) const {
    // Every digit the temperature holds: the box is read again when it is left.
    if (st_.TemperatureUnit == 1) return compat::FormatHeld(celsius, u"0.0#", celsius) + kDegC;
    return compat::FormatHeld(celsius / (5.0 / 9.0) + 32, u"0.0#", celsius,
                              [](double f) { return (f - 32) * 5.0 / 9.0; }) +
           kDegF;
}

// Shows the scaling limits in manual mode and the window limits while the window is on. Hidden
// limits keep their values in the record and are still sent to the engine at Accept.
void frmTASettings::showTemperatureRows() {
    const bool manual = ThermalTemperatureParams.scalingMode == 1, on = ThermalTemperatureParams.window == 1;
    for (QWidget* w : {static_cast<QWidget*>(lblTempScalingULimitLabel_Temperatures),
                       static_cast<QWidget*>(lblTempScalingLLimitLabel_Temperatures),
                       static_cast<QWidget*>(txtTempScalingULimitValue_Temperatures),
                       static_cast<QWidget*>(txtTempScalingLLimitValue_Temperatures)}) {
        w->setVisible(manual);
        w->setEnabled(manual);
    }
    for (QWidget* w : {static_cast<QWidget*>(lblTempWndMaxLabel_Temperatures),
                       static_cast<QWidget*>(lblTempWndMinLabel_Temperatures),
                       static_cast<QWidget*>(txtTempWndMaxValue_Temperatures),
                       static_cast<QWidget*>(txtTempWndMinValue_Temperatures)}) {
        w->setVisible(on);
        w->setEnabled(on);
    }
}

// Shows the temperature record and also changes it: the window limits arrive as fiftieths of a
// degree and are divided down to degrees in place. It must therefore run once per freshly read or
// default record; a second run on the same one would divide by 50 again.
void frmTASettings::InitializeControls_Temperatures() {
    thm::TemperatureParams& t = ThermalTemperatureParams;
    // Taken before the division below: the limits in degrees first, then as they arrived. For a
    // maximum of 5000 it holds 100 and 5000, and cmdOK_Click uses the pair to return exactly 5000
    // if the 100 was not changed.
    loadedWindow_ = {t.windowMax / 50, t.windowMin / 50, t.windowMax, t.windowMin};
    t.windowMin /= 50;
    t.windowMax /= 50;
    txtAmbientTempValue_Temperatures->setText(temperatureText(t.ambient));
    {
        const QSignalBlocker block(cboScalingModeValue_Temperatures);
        cboScalingModeValue_Temperatures->setCurrentIndex(t.scalingMode);
    }
    txtTempScalingULimitValue_Temperatures->setText(temperatureText(t.upperLimit));
    txtTempScalingLLimitValue_Temperatures->setText(temperatureText(t.lowerLimit));
    {
        const QSignalBlocker block(cboTempWndValue_Temperatures);
        cboTempWndValue_Temperatures->setCurrentIndex(t.window);
    }
    txtTempWndMaxValue_Temperatures->setText(temperatureText(t.windowMax));
    txtTempWndMinValue_Temperatures->setText(temperatureText(t.windowMin));
    showTemperatureRows();
}

QString frmTASettings::rasterText(int32_t units) const {
    const double scale = ctx_.settings().GetUnitScale(), factor = RulerUnitFactor(st_.LengthUnit);
    // Enter in the box or a pick from its list reads the text back: it shows as many decimals as it takes
    // to give back the very size (65000 units is 0.025591", not 0.02559", which reads back as 64999).
    return compat::FormatHeld(
               units / scale * factor, UnitFormat(st_.LengthUnit), units,
               [scale, factor](double v) { return double(compat::CLng(v * scale / factor)); }) +
           UnitSuffix(st_.LengthUnit);
}

// Offers six grid steps from the module's table, entries 1 to 6 for inches and 8 to 13 otherwise.
void frmTASettings::FillRasterSizeList() {
    const QSignalBlocker block(cboRasterSizeValue_Display);
    cboRasterSizeValue_Display->clear();
    const int first = st_.LengthUnit == 0 ? 1 : 8;
    for (int i = first; i < first + 6; ++i)
        cboRasterSizeValue_Display->addItem(rasterText(st_.LayoutGridTable[size_t(i)]));
    // Has to follow the loop, because the first entry added becomes the current one and puts its
    // own text in the box. Setting the text from code does not raise textEdited, so it does not
    // count as typed.
    cboRasterSizeValue_Display->setEditText(rasterText(ThermalTemperatureParams.rasterSize));
}

// The slider counts tenths of a degree in the unit shown, so the position needs no conversion: 18
// reads 1.8 °F in Fahrenheit and 1.8 °C in Celsius.
QString frmTASettings::densityLabel(int position) const {
    return st_.TemperatureUnit == 1 ? fmt(position / 10.0, "#0.0") + kDegC
                                    : fmt(position / 10.0, "#0.0") + kDegF;
}

// Sets up the pop-up palette, the colour grid, the raster size list and the density slider. The
// palette and the grid both run backwards through their colour tables, so index 0 in either
// belongs to table entry 15.
void frmTASettings::InitializeControls_Display() {
    shr::SettingsService& svc = ctx_.settings();
    const QColor face = palette().color(QPalette::Button);
    for (int i = 0; i < 16; ++i) {
        QPalette hp = picThmClrPalette_Highlight[i]->palette();
        hp.setColor(QPalette::Window, face);
        picThmClrPalette_Highlight[i]->setPalette(hp);
        QPalette lp = lblThmClrPalette[i]->palette();
        lp.setColor(QPalette::Window, bgrColour(StandardColor(15 - i)));
        lp.setColor(QPalette::WindowText, bgrColour(StandardColor(15 - i)));
        lblThmClrPalette[i]->setPalette(lp);
    }
    ChosenColor = 0;
    QPalette hp = picThmClrPalette_Highlight[0]->palette();
    hp.setColor(QPalette::Window, bgrColour(0xEFFFFF));
    picThmClrPalette_Highlight[0]->setPalette(hp);

    forms::O2kGrid& g = *ogrdColors_Display;
    g.setFixedRows(0);
    g.setRows(16);
    g.setCols(2);
    g.setEditable(false);
    for (int r = 0; r < 16; ++r) g.setRowHeight(r, 255);  // all sixteen bands in view
    g.setColWidth(1, 500);
    g.setColWidth(0, std::max(0, int(forms::controlRect(ogrdColors_Display).width) - 500 - 90));
    g.setTextMatrix(0, 0, svc.Message(QStringLiteral("Maximum Temperature"), QStringLiteral("3970")));
    g.setTextMatrix(15, 0, svc.Message(QStringLiteral("Minimum Temperature"), QStringLiteral("3972")));
    // The labels step down by sixteenths of the maximum: row 8 reads 50 and row 12 reads 25. Rows
    // 0 and 15 have their own texts.
    for (int r = 1; r <= 14; ++r)
        g.setTextMatrix(r, 0,
                        fmt((16 - r) * 100.0 / 16, "#0") +
                            svc.Message(QStringLiteral(" % of Max. Temp."), QStringLiteral("39157")));
    for (int r = 0; r < 16; ++r) {
        // The hottest band is the top row but the last entry of ColorTable; cmdOK_Click turns the
        // order round again with the same 15 - r.
        PaletteColors[size_t(r)] = st_.ColorTable[size_t(15 - r)];
        g.setCellPicture(r, 1, MakeSwatchPicture(true, 0, 16, 16, PaletteColors[size_t(r)]));
    }
    FillRasterSizeList();
    // Held to the end of the method, so setting the range and position does not count as a move.
    // Otherwise densityMoved_ would be set and Accept would replace the engine's density with the
    // rounded slider position.
    const QSignalBlocker block(sldIsothermDensity_Display);
    if (st_.TemperatureUnit == 1) {
        // The range comes before the value, because a slider cuts a value to the range it has at
        // that moment. 1 to 1000 stands for 0.1 to 100.0 °C; a density of 50 divided by 5 gives
        // position 10, which is 1.0 °C.
        sldIsothermDensity_Display->setRange(1, 1000);
        sldIsothermDensity_Display->setValue(compat::CLng(IsothermDensity / 5.0));
    } else {
        // The density is a step: a Fahrenheit step is the Celsius step x 9/5, without the 32 of an absolute
        // temperature.
        sldIsothermDensity_Display->setRange(1, 1800);
        // A density of 50 is 1 °C, which is a step of 1.8 °F and position 18. The range of 1800
        // reaches 180 °F, the same largest step as in Celsius.
        sldIsothermDensity_Display->setValue(compat::CLng(IsothermDensity / 50.0 * 9.0 / 5.0 * 10.0));
    }
    lblIsothermDensityValue_Display->setText(densityLabel(sldIsothermDensity_Display->value()));
    sldIsothermDensity_Display->setToolTip(lblIsothermDensityValue_Display->text());
}

void frmTASettings::showPage(int page) {
    // A page below 0: every page, as the form is designed, the first one selected.
    for (int i = 0; i < tabTASettings->Tabs(); ++i) tabTASettings->setTabVisible(i, page < 0 || i == page);
    QFrame* frames[4] = {fraTASettings_BoardParams, fraTASettings_CoolingParams, fraTASettings_Temperatures,
                         fraTASettings_Display};
    for (int i = 0; i < 4; ++i)
        if (page < 0 || i == page) frames[i]->setVisible(true);
    // For all pages the number is -1, which selects tab 0.
    tabTASettings->setTab(std::max(page, 0));
    // Returns when the dialog has been closed, and the form may be unloaded by then, so no member
    // should be used after this call.
    ShowFormModal(ctx_, *this, true);
}

void frmTASettings::ShowAllPages() {
    showPage(-1);
}

void frmTASettings::EditSettings_BoardParams() {
    showPage(0);
}
void frmTASettings::EditSettings_CoolingParams() {
    showPage(1);
}
void frmTASettings::EditSettings_Temperatures() {
    showPage(2);
}
void frmTASettings::EditSettings_Display() {
    showPage(3);
}

// ---- handlers ----

void frmTASettings::slider_Change(QSlider* s) {
    if (loading_) return;
    // The density belongs to neither record shown below. It is left in the slider, marked as
    // moved, and converted in cmdOK_Click.
    if (s == sldIsothermDensity_Display) {
        densityMoved_ = true;
        lblIsothermDensityValue_Display->setText(densityLabel(s->value()));
        s->setToolTip(lblIsothermDensityValue_Display->text());
        return;
    }
    thm::BoardThermalParams& b = ThermalBoardParams;
    const double v = s->value();
    QLabel* label = nullptr;
    // Each factor here undoes the one used to place the slider: position 16 stores 1.6 mm, which
    // is shown at 16 again. The values stored are metric whatever unit the label uses.
    if (s == sldThickness_BoardParams) b.thickness = v / 10, label = lblThicknessValue_BoardParams;
    if (s == sldEmissivity_BoardParams) b.emissivity = v / 100, label = lblEmissivityValue_BoardParams;
    if (s == sldThmlConductivity_BoardParams)
        b.conductivity = v / 100, label = lblThmlConductivityValue_BoardParams;
    if (s == sldSurfaceCu_BoardParams) b.surfaceCopper = v, label = lblSurfaceCuValue_BoardParams;
    if (s == sldCuThickness_BoardParams)
        b.copperThickness = v / 1000, label = lblCuThicknessValue_BoardParams;
    if (s == sldAirVelocity_CoolingParams) {
        ThermalCoolingParams.airVelocity = v / 100;
        label = lblAirVelocityValue_CoolingParams;
        InitializeControls_CoolingParams();
    } else {
        InitializeControls_BoardParams();
    }
    // Comes after the refresh above, since the label has its new text only then.
    if (label) s->setToolTip(label->text());
}

void frmTASettings::optOrientation_BoardParams_Click(int Index) {
    ThermalBoardParams.orientation = Index;
}

void frmTASettings::optDirection_CoolingParams_Click(int Index) {
    ThermalCoolingParams.direction = Index;
}

// Serves the five temperature boxes: converts the typed number to Celsius, stores it in the field
// that belongs to the box and rewrites the text with its unit.
void frmTASettings::txtTemperature_LostFocus(QLineEdit* box) {
    // A box entered and left without a key typed keeps its number as it is.
    if (!box->isModified()) return;
    const double v = compat::StrToNumber(box->text());
    // 77 °F gives 45 x 5 / 9 = 25 °C. The window limits are stored in degrees here as well; the
    // factor of 50 is applied at Accept.
    const double c = st_.TemperatureUnit == 1 ? v : (v - 32) * 5.0 / 9.0;
    thm::TemperatureParams& t = ThermalTemperatureParams;
    // The minimum of the window is the last case and has no test of its own, so another box
    // connected to this handler would need one.
    double* field = box == txtAmbientTempValue_Temperatures         ? &t.ambient
                    : box == txtTempScalingULimitValue_Temperatures ? &t.upperLimit
                    : box == txtTempScalingLLimitValue_Temperatures ? &t.lowerLimit
                    : box == txtTempWndMaxValue_Temperatures        ? &t.windowMax
                                                                    : &t.windowMin;
    *field = c;
    // setText also clears the box's modified mark, so leaving it again without typing changes
    // nothing.
    box->setText(temperatureText(c));
}

// Stores whole millimetres and shows what was stored: 4 typed in inches is 101.6 mm, kept as 102,
// and the box then reads 4.02. An untouched box is skipped, as its text is just a rounded form of
// the number held.
void frmTASettings::txtFanDistanceValue_CoolingParams_LostFocus() {
    if (!txtFanDistanceValue_CoolingParams->isModified()) return;
    ThermalCoolingParams.fanDistance =
        fanMillimetres(compat::StrToNumber(txtFanDistanceValue_CoolingParams->text()), st_.LengthUnit == 0);
    txtFanDistanceValue_CoolingParams->setText(
        fanDistanceText(ThermalCoolingParams.fanDistance, st_.LengthUnit == 0 ? "#0.00" : "#0.000"));
}

void frmTASettings::cboScalingModeValue_Temperatures_Click() {
    if (loading_) return;
    // A combo box without a current entry reports -1, which is stored as 0, the first entry.
    ThermalTemperatureParams.scalingMode = std::max(0, cboScalingModeValue_Temperatures->currentIndex());
    showTemperatureRows();
}

void frmTASettings::cboTempWndValue_Temperatures_Click() {
    if (loading_) return;
    ThermalTemperatureParams.window = std::max(0, cboTempWndValue_Temperatures->currentIndex());
    showTemperatureRows();
}

// Takes the text of the box as the new raster size, whether it was picked from the list or typed.
void frmTASettings::cboRasterSizeValue_Display_Click() {
    // Cleared first, so that the editingFinished following an Enter does not apply the same text a
    // second time.
    RasterSizeEdited = false;
    const double v = compat::StrToNumber(cboRasterSizeValue_Display->currentText()) *
                     ctx_.settings().GetUnitScale() / RulerUnitFactor(st_.LengthUnit);
    // The size must be at least 1 unit and at most one inch. Anything else gives a beep, the
    // earlier size stays and the line after the test puts its text back.
    if (v >= 1 && v <= kUnitsPerInch)
        ThermalTemperatureParams.rasterSize = compat::CLng(v);
    else
        ctx_.ui().beep();
    cboRasterSizeValue_Display->setEditText(rasterText(ThermalTemperatureParams.rasterSize));
}

// Only typed text is applied on leaving; without the test, passing through the box would read the
// size back from its text.
void frmTASettings::cboRasterSizeValue_Display_LostFocus() {
    if (RasterSizeEdited) cboRasterSizeValue_Display_Click();
}

// The defaults are those of a newly made record. They replace the dialog's copy and reach the
// engine at Accept, so Cancel still undoes them; the other three default buttons work the same
// way.
void frmTASettings::cmdDefault_BoardParams_Click() {
    ThermalBoardParams = thm::BoardThermalParams{};
    InitializeControls_BoardParams();
}

void frmTASettings::cmdDefault_CoolingParams_Click() {
    ThermalCoolingParams = thm::CoolingParams{};
    InitializeControls_CoolingParams();
}

void frmTASettings::cmdDefault_Temperatures_Click() {
    thm::TemperatureParams& t = ThermalTemperatureParams;
    const int32_t raster = t.rasterSize;
    t = thm::TemperatureParams{};
    t.rasterSize = raster;  // only the display page's default sets the raster size
    // The record was just replaced, so its window limits are undivided again and this call may
    // scale them once more. It also renews loadedWindow_ to match the defaults.
    InitializeControls_Temperatures();
}

void frmTASettings::cmdDefault_Display_Click() {
    for (int i = 0; i < 16; ++i) {
        // Row i gets standard colour 15 - i, and Accept stores row i at table entry 15 - i, so the
        // default makes each entry n of ColorTable the standard colour n.
        PaletteColors[size_t(i)] = StandardColor(15 - i);
        ogrdColors_Display->setCellPicture(i, 1, MakeSwatchPicture(true, 0, 16, 16, StandardColor(15 - i)));
    }
    // A tenth of kUnitsPerInch, that is 0.1 inch.
    ThermalTemperatureParams.rasterSize = 254000;
    cboRasterSizeValue_Display->setEditText(rasterText(254000));
    densityMoved_ = true;  // the default is 1 °C even where the slider already stands at it
    // Position 10 is 1.0 °C and 18 is 1.8 °F, both a density of 50. Signals are not blocked, so
    // slider_Change refreshes the label and tooltip when the position changes.
    sldIsothermDensity_Display->setValue(st_.TemperatureUnit == 1 ? 10 : 18);
}

// Opens the palette beside the clicked swatch; a click in the label column does nothing. The row
// stays the current one and lblThmClrPalette_Click colours it.
void frmTASettings::ogrdColors_Display_CellClick() {
    if (ogrdColors_Display->Col() != 1) return;
    const QRect cell = ogrdColors_Display->cellRect(ogrdColors_Display->Row(), 1);
    // The cell is measured in the grid's viewport but the palette is placed in the form, so the
    // corner has to be mapped from one to the other.
    const QPoint at = ogrdColors_Display->viewport()->mapTo(this, cell.topRight());
    tabThmColorPallete->move(at.x() + forms::twipsToPixels(60), at.y() + forms::twipsToPixels(60));
    tabThmColorPallete->raise();
    tabThmColorPallete->show();
}

// The palette was placed for where the cell stood at the click and does not move with it, so a
// scroll closes it.
void frmTASettings::ogrdColors_Display_Scrolled() {
    tabThmColorPallete->hide();
}

void frmTASettings::ogrdColors_Display_MouseDown(int, int, float, float) {
    // No selection highlight over the colour swatches.
    if (ogrdColors_Display->MouseCol() == 1) {
        ogrdColors_Display->setRowHighlight(0);
        ogrdColors_Display->setFocusRect(0);
    } else {
        ogrdColors_Display->setRowHighlight(2);
        ogrdColors_Display->setFocusRect(0);
    }
}

void frmTASettings::Form_KeyDown(int& KeyCode, int&) {
    // Acts while the palette is showing; otherwise the key code is left as it is for the rest of
    // the form.
    if (KeyCode == 27 && tabThmColorPallete->isVisible()) {
        tabThmColorPallete->hide();
        KeyCode = 0;  // the palette closes; the dialog stays
    }
}

// Gives the picked colour to the current row and to the selected rows beyond it. The change goes
// into PaletteColors and the swatches; the module's colour table follows at Accept.
void frmTASettings::lblThmClrPalette_Click(int Index) {
    tabThmColorPallete->hide();
    // The same 15 - Index that coloured the labels in InitializeControls_Display, so the colour
    // stored is the one the user sees.
    ChosenColor = StandardColor(15 - Index);
    const QColor face = palette().color(QPalette::Button);
    for (int i = 0; i < 16; ++i) {
        QPalette hp = picThmClrPalette_Highlight[i]->palette();
        hp.setColor(QPalette::Window, i == Index ? bgrColour(0xEFFFFF) : face);
        picThmClrPalette_Highlight[i]->setPalette(hp);
    }
    int current = ogrdColors_Display->Row();
    // Without a current row there is nothing to colour, and a negative row would index outside
    // PaletteColors.
    if (current < 0) return;
    // Finds the far end of the selection, starting from the current row. Dragging from row 3 to 7
    // or back leaves the current row at one end: current 7 with rows 3 to 7 selected gives 3, and
    // the loop below then steps upwards by -1.
    int last = current;
    for (const QTableWidgetSelectionRange& r : ogrdColors_Display->selectedRanges()) {
        if (r.topRow() < current) last = std::min(last, r.topRow());
        if (r.bottomRow() > current) last = std::max(last, r.bottomRow());
    }
    const int step = current <= last ? 1 : -1;
    for (int r = current;; r += step) {
        PaletteColors[size_t(r)] = ChosenColor;
        ogrdColors_Display->setCellPicture(r, 1, MakeSwatchPicture(true, 0, 16, 16, ChosenColor));
        // The test stands after the painting, so the last row is included and a single row, where
        // last equals current, is painted once.
        if (r == last) break;
    }
}

void frmTASettings::cmdOK_Click() {
    // Works on a copy, because the limits are scaled by 50 for the engine. Scaling the dialog's
    // own record would leave it wrong if the engine refuses, and a second Accept would scale it
    // again.
    thm::TemperatureParams temps = ThermalTemperatureParams;
    // A window limit left as it was goes back as the engine gave it, not through °C and back.
    temps.windowMax = temps.windowMax == loadedWindow_[0] ? loadedWindow_[2] : temps.windowMax * 50;
    temps.windowMin = temps.windowMin == loadedWindow_[1] ? loadedWindow_[3] : temps.windowMin * 50;
    // The slider holds whole tenths of a degree: only a moved slider gives the density.
    const int v = sldIsothermDensity_Display->value();
    // An unmoved slider returns the number that was read: 52 stands at position 10, which would
    // come back as 50. When moved, position 18 in Fahrenheit gives 1.8 x 5 / 9 x 50 = 50.
    const int32_t density = !densityMoved_             ? IsothermDensity
                            : st_.TemperatureUnit == 1 ? v * 5
                                                       : compat::CLng(v / 10.0 * 5.0 / 9.0 * 50.0);
    // All or nothing: a refused value puts the earlier ones back and keeps the dialog open.
    thm::BoardThermalParams oldBoard;
    thm::CoolingParams oldCooling;
    thm::TemperatureParams oldTemps;
    // The earlier records are read before the first set call, as they are all there is to go back
    // to.
    thm::THM_A_GetBoardParameters(oldBoard);
    thm::THM_A_GetCoolingParameters(oldCooling);
    thm::THM_A_GetTemperatureParameters(oldTemps);
    // Evaluation stops at the first refusal. The density is set last, so no later step can fail
    // after it and it needs no earlier value kept.
    const bool ok = thm::THM_A_SetBoardParameters(ThermalBoardParams) &&
                    thm::THM_A_SetCoolingParameters(ThermalCoolingParams) &&
                    thm::THM_A_SetTemperatureParameters(temps) && thm::THM_A_SetITDensity(density);
    if (!ok) {
        // The message is fetched before the calls that put the old records back, so it still
        // concerns the refused value and not one of those calls.
        const QString message = QString::fromStdString(thm::THM_A_ErrorMessage());
        thm::THM_A_SetBoardParameters(oldBoard);
        thm::THM_A_SetCoolingParameters(oldCooling);
        thm::THM_A_SetTemperatureParameters(oldTemps);
        ShowThermalError(ctx_, st_, 113, QStringLiteral(": ") + message);
        return;
    }
    // Reached only when the engine has taken all four, so a refusal leaves the module's colours as
    // they were too. Row 0 goes back to entry 15.
    for (int i = 0; i < 16; ++i) st_.ColorTable[size_t(15 - i)] = PaletteColors[size_t(i)];
    IsothermDensity = density;
    // Tells the caller before the form is unloaded; Cancel unloads without touching the flag.
    if (acceptedFlag) *acceptedFlag = true;
    ctx_.forms().unload(*this);
}

void frmTASettings::cmdCancel_Click() {
    ctx_.forms().unload(*this);
}

// Pages 0 to 3 open alone and any other number opens all of them. The result is true when the
// engine accepted the settings.
bool EditThermalSettings(shared::ModuleContext& ctx, ThermalModuleState& st, int page) {
    // A fresh form at every opening: the records are read from the engine again.
    if (frmTASettings* old = ctx.forms().find<frmTASettings>()) ctx.forms().unload(*old);
    frmTASettings& f = ctx.forms().load<frmTASettings>(ctx, st);
    bool accepted = false;
    // Points into this function's stack, which is valid because each call in the switch runs the
    // dialog to its end before returning. The form is not used after the switch, as it may be
    // unloaded by then.
    f.acceptedFlag = &accepted;
    switch (page) {
        case 0:
            f.EditSettings_BoardParams();
            break;
        case 1:
            f.EditSettings_CoolingParams();
            break;
        case 2:
            f.EditSettings_Temperatures();
            break;
        case 3:
            f.EditSettings_Display();
            break;
        default:
            f.ShowAllPages();
            break;
    }
    return accepted;
}

}  // namespace oxl::thermal
