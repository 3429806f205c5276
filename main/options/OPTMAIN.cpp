/*
 * Runs the options dialog: a tree of pages on the left, and on the right a grid, joined by a
 * colour palette and a preview where a page needs them. A tree click arranges the panes and has a
 * page built from store_, which is then copied onto the grid. Grid events return through
 * applyAndShow, which changes store_; the buttons save it or load it afresh. filling_ marks
 * changes made by the code itself, so that their events are not taken for edits. CurrentPageKey
 * names the page on the grid, and clearing it forces the next tree click to rebuild.
 */
#include "main/options/OPTMAIN.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "main/options/fontlist.h"
#include "main/settings/frame.h"
#include "main/settings/kernelstrings.h"
#include "main/settings/sections.h"
#include "main/settings/settingshost.h"
#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/forms/registry.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/modal.h"
#include "shared/module_context.h"
#include "shared/services/fonts.h"
#include "shared/services/help.h"
#include "shared/services/placement.h"
#include "shared/services/window_helpers.h"

namespace oxl::main {

using options::CellKind;
using options::ColumnKind;

namespace {

// The right-hand side's geometry (twips): margins inside the panel, the palette's height, the preview's
// width.
constexpr int kMargin = 60, kPaletteHeight = 840, kPreviewWidth = 2400;

// One line of the option tree. An empty parent makes a top-level category, english and number go
// together to shared::Msg for the shown text, and image is a key of imgLst. flags is a decimal
// number kept as text: BuildOptionTree puts it into the node's Tag and treOpt_NodeClick reads it
// from there.
struct TreeRow {
    const char* key;
    const char* parent;
    const char* number;
    const char* english;
    const char* image;
    const char* flags;
};

// The flags are a sum of bits read by ArrangeOptionPanes: 2 shows the description instead of the
// grid, 4 the palette, 8 the preview and 16 the unit list. So "12" is palette and preview, "24"
// preview and unit list, and a page without flags has the grid alone. A parent must stand above
// its children, because they are added under its key. The first three letters of a key also
// matter: ogrdOpt_CellClick uses them to recognise the colour and size pages.
const TreeRow kTree[] = {
    {"Gen", "", "11287", "General", "Gen", "2"},
    {"Gen~1", "Gen", "48196", "Active Apps", "Dot", ""},
    {"Gen~2", "Gen", "48188", "Languages", "Dot", ""},
    {"Gen~3", "Gen", "48197", "Icon Sizes", "Dot", ""},
    {"Gen~4", "Gen", "48198", "Recovery & Units", "Dot", ""},
    {"Fil", "", "4842", "Files", "Fil", "2"},
    {"Fil~1", "Fil", "48199", "Folders", "Dot", ""},
    {"Col", "", "48200", "Color & Layers", "Col", "2"},
    {"Col~1", "Col", "4836", "Schematic", "Dot", "12"},
    {"Col~2", "Col", "4837", "Layout", "Dot", "12"},
    {"Col~3", "Col", "4867", "Layers", "Dot", "4"},
    {"For", "", "4845", "Formats", "For", "2"},
    {"For~1", "For", "48201", "Schematic Page", "Dot", ""},
    {"For~2", "For", "48202", "Layout Board", "Dot", ""},
    {"Siz", "", "4846", "Sizes", "Siz", "2"},
    {"Siz~1", "Siz", "11287", "General", "Dot", "2"},
    {"Siz~11", "Siz~1", "1074", "Angle Snap", "BDot", ""},
    {"Siz~12", "Siz~1", "10221", "Pick Area", "BDot", ""},
    {"Siz~2", "Siz", "991154", "Schematic", "Dot", "2"},
    {"Siz~21", "Siz~2", "1559", "Texts", "BDot", "24"},
    {"Siz~22", "Siz~2", "48203", "Bus/Wire", "BDot", "16"},
    {"Siz~23", "Siz~2", "991150", "Symbol", "BDot", "16"},
    {"Siz~24", "Siz~2", "99728", "Grid", "BDot", ""},
    {"Siz~25", "Siz~2", "17194", "Snap", "BDot", ""},
    {"Siz~26", "Siz~2", "48155", "Precision", "BDot", ""},
    {"Siz~3", "Siz", "99813", "Layout", "Dot", "2"},
    {"Siz~31", "Siz~3", "1559", "Texts", "BDot", "24"},
    {"Siz~32", "Siz~3", "991450", "Trace/Pkg.", "BDot", "16"},
    {"Siz~33", "Siz~3", "15462", "Airgap", "BDot", "16"},
    {"Siz~34", "Siz~3", "48204", "Square Pad", "BDot", "16"},
    {"Siz~35", "Siz~3", "48205", "Round Pad", "BDot", "16"},
    {"Siz~36", "Siz~3", "99728", "Grid", "BDot", ""},
    {"Siz~37", "Siz~3", "17194", "Snap", "BDot", ""},
    {"Siz~38", "Siz~3", "48155", "Precision", "BDot", ""},
    {"Pck", "", "48206", "Packaging Prefs.", "Pck", "2"},
    {"Pck~1", "Pck", "1363", "Comp. Name", "Dot", ""},
    {"Pck~2", "Pck", "991044", "Pinout", "Dot", ""},
    {"Pck~3", "Pck", "99542", "Description", "Dot", ""},
    {"Lbl", "", "48207", "Comp. Label Scheme", "Lbl", "2"},
    {"Lbl~1", "Lbl", "991154", "Schematic", "Dot", ""},
    {"Lbl~2", "Lbl", "4837", "Layout", "Dot", ""},
};

// The description shown when a top-level category is selected, found by the category's tree key.
struct CategoryHelp {
    const char* key;
    const char* number;
    const char* english;
};

// The order counts as well as the keys: treOpt_NodeClick passes the position plus one to the
// context help, so "Siz" at position 4 asks for 5. That loop runs over exactly seven entries and
// has to change together with this table.
const CategoryHelp kHelp[] = {
    {"Gen", "48268",
     "This option allows to set the required applications active, change working language dynamically,set "
     "the icon size of the project & task window, facilitates autobackup and sets the level of UNDO/ REDO "
     "functions."},
    {"Fil", "48269",
     "This option allows to set the working directory for SYSTEM files, LIBRARY files, PROJECT files and "
     "Tarvex3 files."},
    {"Col", "48270",
     "This option allows to set the color for Schematic and Layout categories. The layer names may also be "
     "changed here."},
    {"For", "48271",
     "This option allows to set the default page/ board size. Available American and European standard "
     "formats are displayed."},
    {"Siz", "48275",
     "The various default sizes for Schematic and Layout objects may be set. Angle snap and Pick area may be "
     "set generally for all modules/ editors."},
    {"Pck", "48276",
     "The necessary packaging information that require to appear while packaging may be set. Component name, "
     "Pinout and Component description are the information that may be set here."},
    {"Lbl", "48277",
     "The necessary schematic/ layout labeling information that require to appear while components are "
     "placed may be set."},
};

// The tree's small pictures, drawn here: a dot for the pages and a lettered square for the categories.
QImage TreePicture(const QString& key) {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // "Dot" is green and marks the pages directly under a category, and "BDot" is blue and marks
    // those one level deeper. Both return here, before the lettered square is drawn.
    if (key == u"Dot" || key == u"BDot") {
        p.setBrush(key == u"Dot" ? QColor(0, 128, 0) : QColor(0, 0, 192));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(5, 5, 6, 6));
        return img;
    }
    constexpr std::pair<const char*, QRgb> colours[] = {
        {"Gen", 0x4060A0}, {"Fil", 0xC09020}, {"Col", 0xC03030}, {"For", 0x309030},
        {"Siz", 0x7030A0}, {"Pck", 0x208080}, {"Lbl", 0x806040}};
    // Grey stays for a key that is not in the list, which would still get its first letter.
    QRgb c = 0x808080;
    for (const auto& [k, rgb] : colours)
        if (key == QLatin1String(k)) c = rgb;
    p.setBrush(QColor::fromRgb(c));
    p.setPen(QColor(40, 40, 40));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, key.left(1));
    return img;
}

// The stored colours keep red in the lowest byte, while QRgb keeps blue there. 0xC08040 therefore
// gives red 0x40, green 0x80 and blue 0xC0, that is 0x4080C0 in Qt's order.
QRgb ToRgb(int32_t bgr) {
    return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

}  // namespace

OPTMAIN::OPTMAIN(shared::ModuleContext& ctx, SettingsStore& store, SettingsHost& host, QWidget* owner)
    : DialogForm(ctx, QStringLiteral("OPTMAIN")), ctx_(ctx), store_(store), host_(host), owner_(owner) {}

OPTMAIN::~OPTMAIN() = default;

void OPTMAIN::createControls() {
    setBorderStyle(3);
    setCaption(QStringLiteral("Oxlen 2000 - Options setup"));
    setTag(QStringLiteral("10155"));
    // A fixed dialog: its panes are placed by the layout routine, not by a Qt layout.
    setFixedSize(forms::twipsToPixels(9840), forms::twipsToPixels(6540));
    imgLst = new forms::ImageList(this);
    imgLst->setImageSize(16, 16);
    // The keys must cover the image names used in kTree, since the tree finds its pictures by
    // them.
    for (const char* k : {"Dot", "BDot", "Col", "Fil", "For", "Lbl", "Gen", "Pck", "Siz"})
        imgLst->Add(TreePicture(QString::fromLatin1(k)), QString::fromLatin1(k));
    treOpt = forms::makeControl<forms::TreeView>(*this, nullptr, "treOpt", {120, 120, 2760, 5835});
    treOpt->setImageList(imgLst);
    Label1 = forms::makeControl<QLabel>(*this, nullptr, "Label1", {120, 5670, 640, 255},
                                        QStringLiteral("&Unit:"), "991510");
    cboUnits = forms::makeControl<QComboBox>(*this, nullptr, "cboUnits", {780, 5640, 2100, 315});
    cboUnits->addItems({QStringLiteral("Inches"), QStringLiteral("Millimetres")});
    Label1->setBuddy(cboUnits);
    opnOpt = forms::makeControl<forms::O2kPanel>(*this, nullptr, "opnOpt", {3000, 120, 6720, 5835});
    ogrdOpt = forms::makeControl<forms::O2kGrid>(*this, opnOpt, "ogrdOpt",
                                                 {kMargin, kMargin, 6720 - 2 * kMargin, 5835 - 2 * kMargin});
    // The palette's place is reckoned from the panel's lower edge: 5835 - 60 - 840 puts its top at
    // 4935 twips. ArrangeOptionPanes uses the same constants when it lays the panes out again.
    picColPal = forms::makeControl<forms::PictureBox>(
        *this, opnOpt, "picColPal",
        {kMargin, 5835 - kMargin - kPaletteHeight, 6720 - 2 * kMargin, kPaletteHeight});
    picColPal->setFocusPolicy(Qt::StrongFocus);
    // The preview starts at 6720 - 60 - 2400 = 4260 twips. Its height here is provisional, since
    // ArrangeOptionPanes sets it for each page.
    ViewPicture = forms::makeControl<forms::PictureBox>(
        *this, opnOpt, "ViewPicture", {6720 - kMargin - kPreviewWidth, kMargin, kPreviewWidth, 3000});
    lblNoProps =
        forms::makeControl<QLabel>(*this, opnOpt, "lblNoProps", {kMargin, kMargin, 6600, 300},
                                   QStringLiteral("Select a sub category to set the Options ..."), "48264");
    lblPropDescrip = forms::makeControl<QLabel>(*this, opnOpt, "lblPropDescrip", {kMargin, 480, 6600, 1500});
    lblPropDescrip->setWordWrap(true);
    lblPropDescrip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const char* captions[5][2] = {{"Accept", "99177"},
                                  {"Cancel", "99388"},
                                  {"A&pply", "991509"},
                                  {"&Restore", "9970"},
                                  {"&Help", "993"}};
    const int lefts[5] = {3000, 4560, 5850, 7140, 8430};
    // The position in this array is the button's identity: 0 accepts, 1 cancels, 2 applies, 3
    // restores and 4 opens the help. cmdCmd_Click and the calls of setButtons rely on this order.
    for (int i = 0; i < 5; ++i) {
        cmdCmd[size_t(i)] =
            forms::makeControl<QPushButton>(*this, nullptr, "cmdCmd", {double(lefts[i]), 6060, 1200, 360},
                                            QString::fromLatin1(captions[i][0]), captions[i][1]);
        cmdCmd[size_t(i)]->setProperty("Index", i);
        // An automatic default button could be pressed by the Enter key, which this dialog needs
        // for ending a cell edit.
        cmdCmd[size_t(i)]->setAutoDefault(false);
    }
    // The arrow button touches the Accept button, which ends at 3000 + 1200 = 4200 twips. It ends
    // at 4500 itself, leaving a gap of 60 before Cancel.
    cmdPopUp = forms::makeControl<QPushButton>(*this, nullptr, "cmdPopUp", {4200, 6060, 300, 360},
                                               QString(QChar(0x25BE)));
    cmdPopUp->setAutoDefault(false);
    setCancelButton(cmdCmd[1]);

    mnuPopUp = new QMenu(this);
    mnuPopUp->setObjectName(QStringLiteral("mnuPopUp"));
    const char* grids[3][2] = {{"&Grid Line", "48265"}, {"&Grid Cross", "48266"}, {"&Grid Dot", "48267"}};
    for (int i = 0; i < 3; ++i) {
        mnuGrid[size_t(i)] = mnuPopUp->addAction(QString::fromLatin1(grids[i][0]));
        mnuGrid[size_t(i)]->setObjectName(QStringLiteral("mnuGrid"));
        mnuGrid[size_t(i)]->setCheckable(true);
        forms::setTag(mnuGrid[size_t(i)], QString::fromLatin1(grids[i][1]));
    }
    mnuSep1 = mnuPopUp->addSeparator();
    mnuTrueSize = mnuPopUp->addAction(QStringLiteral("&True Size"));
    mnuTrueSize->setObjectName(QStringLiteral("mnuTrueSize"));
    mnuTrueSize->setCheckable(true);
    forms::setTag(mnuTrueSize, QStringLiteral("9986"));
    mnuEx = new QMenu(this);
    mnuEx->setObjectName(QStringLiteral("mnuEx"));
    mnuSaveEx = mnuEx->addAction(QStringLiteral("Save && E&xit"));
    mnuSaveEx->setObjectName(QStringLiteral("mnuSaveEx"));
    forms::setTag(mnuSaveEx, QStringLiteral("48278"));
}

// Joins the controls' signals to the handler methods. The connections last as long as the form, so
// handlers that must ignore changes made by the code test filling_ at the time of the signal.
void OPTMAIN::connectHandlers() {
    connect(treOpt, &forms::TreeView::NodeClick, this,
            [this](forms::TreeView::Node* n) { treOpt_NodeClick(n); });
    // InitOptionsDialog sets the list from the stored unit, which raises this signal as a user's
    // choice would. Without the test it would rebuild a page in the middle of the initialisation.
    connect(cboUnits, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) cboUnits_Click();
    });
    for (int i = 0; i < 5; ++i)
        connect(cmdCmd[size_t(i)], &QPushButton::clicked, this, [this, i] { cmdCmd_Click(i); });
    connect(cmdPopUp, &QPushButton::clicked, this, [this] { cmdPopUp_Click(); });
    for (int i = 0; i < 3; ++i)
        connect(mnuGrid[size_t(i)], &QAction::triggered, this, [this, i] { mnuGrid_Click(i); });
    connect(mnuTrueSize, &QAction::triggered, this, [this] { mnuTrueSize_Click(); });
    connect(mnuSaveEx, &QAction::triggered, this, [this] { mnuSaveEx_Click(); });
    connect(picColPal, &forms::PictureBox::MouseUp, this,
            [this](int b, int s, float x, float y) { picColPal_MouseUp(b, s, x, y); });
    connect(picColPal, &forms::PictureBox::KeyDown, this,
            [this](int& k, int& s) { picColPal_KeyDown(k, s); });
    connect(picColPal, &forms::PictureBox::Paint, this, [this] { picColPal_Paint(); });
    connect(ViewPicture, &forms::PictureBox::MouseUp, this,
            [this](int b, int s, float x, float y) { ViewPicture_MouseUp(b, s, x, y); });
    connect(ViewPicture, &forms::PictureBox::Paint, this, [this] { ViewPicture_Paint(); });
    connect(ogrdOpt, &forms::O2kGrid::EditEnd, this, [this](int c, int r) { ogrdOpt_EditEnd(c, r); });
    connect(ogrdOpt, &forms::O2kGrid::ListItemPick, this,
            [this](int l, int c, int r) { ogrdOpt_ListItemPick(l, c, r); });
    connect(ogrdOpt, &forms::O2kGrid::CheckToggled, this,
            [this](int c, int r, bool t) { ogrdOpt_CheckToggled(c, r, t); });
    connect(ogrdOpt, &forms::O2kGrid::OptionChanged, this,
            [this](int c, int r) { ogrdOpt_OptionChanged(c, r); });
    connect(ogrdOpt, &forms::O2kGrid::ButtonPress, this, [this](int c, int r) { ogrdOpt_ButtonPress(c, r); });
    connect(ogrdOpt, &forms::O2kGrid::MouseDown, this,
            [this](int b, int s, float x, float y) { ogrdOpt_MouseDown(b, s, x, y); });
    connect(ogrdOpt, &forms::O2kGrid::CellClick, this, [this] { ogrdOpt_CellClick(); });
    connect(ogrdOpt, &forms::O2kGrid::MouseMove, this,
            [this](int b, int s, float x, float y) { ogrdOpt_MouseMove(b, s, x, y); });
    connect(ogrdOpt, &forms::O2kGrid::CellKeyPress, this,
            [this](int& k, int c, int r) { ogrdOpt_CellKeyPress(k, c, r); });
    // Scrolling ends an open cell edit, so that its text is taken over while the cell is still in
    // place.
    connect(ogrdOpt, &forms::O2kGrid::Scrolled, this, [this] { ogrdOpt->EndEdit(); });
}

// ---- load, modes and initialisation ----

void OPTMAIN::Form_Load() {
    SetServerPath(store_, host_);
    centreOnScreen();
    shared::SelectUiFont(ctx_, *this);
    shared::LocaliseFormFonts(ctx_, *this);
    QCoreApplication::processEvents();
    // The main program has handed the settings file to the service; the kernel string names the same file.
    if (!detail::GetKernelString("IniFile").isEmpty()) SetSettingsFileName(ctx_.settings());
    // Comes after the settings file has been named, because the unit tables, options and colours
    // are loaded through that service.
    InitOptionsDialog();
    shared::LoadCursors(ctx_);
    // The table has to be filled by LoadCursors first. Form_Unload gives its first two cursors
    // back.
    shared::SetClassCursor(*ViewPicture, ctx_.cursorTable[0]);
    shared::ShowContextHelp(ctx_, 1, 1, 0, 0, false);
}

void OPTMAIN::Setoptmode(int32_t Dmode) {
    // Changing the mode hides the form, reloads everything for the new mode and shows it again.
    // Asking for the mode already in use takes the short way below: the form comes to the front
    // with its page and pending changes as they are.
    if (Dmode != OptionsMode) {
        hide();
        // Must be set before InitOptionsDialog, which hands it to LoadOptionSettings to choose
        // what is loaded.
        OptionsMode = Dmode;
        setCaption(Dmode == 0 ? shared::Msg(ctx_, "Oxlen 2000 - Options", "48208")
                              : shared::Msg(ctx_, "Oxlen 2000 - Project options setup", "48209"));
        InitOptionsDialog();
        shared::ShowModeless(ctx_, *this, owner_);
        return;
    }
    shared::ShowModeless(ctx_, *this, owner_);
    raise();
    activateWindow();
}

// Brings the dialog to its starting state. It runs when the form loads, after a change of mode and
// after a language has been applied, so each step here has to stand being repeated on a form
// already in use.
void OPTMAIN::InitOptionsDialog() {
    // The drawing context is created once and kept through later initialisations. Form_Unload
    // deletes it and sets it back to 0.
    if (preview_.dc == 0) preview_.dc = G_GetDC(ViewPicture->hDC());
    filling_ = true;
    cboUnits->setCurrentIndex(store_.DisplayUnit == 1 ? 1 : 0);  // the unit lasts for the session
    filling_ = false;
    // Bit 32 set means that true size is off. mnuTrueSize_Click clears the bit to turn it on.
    preview_.layFlags = 32;
    ogrdOpt->setDropDownLists(7);
    ogrdOpt->setComboLists(2);
    InitUnitTables(store_, ctx_.settings());
    // The names are gathered once here and kept in FontNames, because the grid's own font list is
    // emptied with every page and must be refilled from them.
    options::ListTrueTypeFonts(FontNames, true);
    FillFontList();
    SettingsEnv env{store_, ctx_.settings(), host_};
    LoadOptionSettings(env, OptionsMode);
    int32_t error = 0;
    ReadAptFile(store_, ctx_.settings(), host_, error, QStringLiteral(".APT"));
    DrawColourPalette();
    BuildOptionTree();
    // The store has just been loaded, so there is nothing to apply or restore yet.
    setButtons({cmdCmd[2], cmdCmd[3]}, false);
    // Both keys are cleared so that the click below starts afresh: the first category opens even
    // if it was the last one clicked before, and no page counts as shown.
    CurrentPageKey.clear();
    lastCategoryKey_.clear();
    if (forms::TreeView::Node* first = treOpt->NodeAt(1)) {
        treOpt->setSelectedItem(first);
        treOpt_NodeClick(first);
    }
}

// Builds the nodes from kTree in table order. Their captions are fetched through shared::Msg at
// this moment, so a new language needs the tree built again.
void OPTMAIN::BuildOptionTree() {
    treOpt->Clear();
    for (const TreeRow& r : kTree) {
        forms::TreeView::Node& n = treOpt->Add(
            QString::fromLatin1(r.parent), *r.parent ? forms::TreeView::Child : forms::TreeView::Last,
            QString::fromLatin1(r.key), shared::Msg(ctx_, r.english, r.number), QString::fromLatin1(r.image));
        n.Tag = QString::fromLatin1(r.flags);
    }
}

// List 1 of the grid is reserved for the fonts. Each entry carries its index in FontNames as its
// number, so the list's order must stay that of FontNames.
void OPTMAIN::FillFontList() {
    ogrdOpt->ClearList(1);
    for (int i = 0; i < FontNames.size(); ++i) ogrdOpt->AddListItem(1, FontNames[i], i);
}

// ---- tree and panes ----

void OPTMAIN::ArrangeOptionPanes(int32_t flags) {
    // The grid stays hidden while the panes move and comes back at the end, unless the description
    // takes its place.
    ogrdOpt->hide();
    const double pw = opnOpt->Width(), ph = opnOpt->Height();
    double gw = pw - 2 * kMargin, gh = ph - 2 * kMargin;
    // With the panel at 6720 by 5835 twips the grid starts at 6600 by 5715. A preview takes 2400 +
    // 60 off the width, leaving 4140, and the palette takes 840 + 60 off the height, leaving 4815.
    if (flags & 8) gw -= kPreviewWidth + kMargin;
    if (flags & 4) gh -= kPaletteHeight + kMargin;
    moveCtl(ogrdOpt, kMargin, kMargin, gw, gh);
    moveCtl(ViewPicture, pw - kMargin - kPreviewWidth, kMargin, kPreviewWidth, gh);
    moveCtl(picColPal, kMargin, ph - kMargin - kPaletteHeight, pw - 2 * kMargin, kPaletteHeight);
    picColPal->setVisible(flags & 4);
    ViewPicture->setVisible(flags & 8);
    lblNoProps->setVisible(flags & 2);
    lblPropDescrip->setVisible(flags & 2);
    if (flags & 2)
        lblNoProps->setText(shared::Msg(ctx_, "Select a sub category to set the Options ...", "48264"));
    Label1->setVisible(flags & 16);
    cboUnits->setVisible(flags & 16);
    // With the unit list shown the tree ends just above it and is 5640 - 6 - 120 = 5514 twips
    // high. Without it the tree reaches down to the list's lower edge, which gives 5640 + 315 -
    // 120 = 5835.
    const double treeTop = 120, comboTop = 5640, comboHeight = 315;
    moveCtl(treOpt, 120, treeTop, 2760,
            (flags & 16) ? comboTop - 6 - treeTop : comboTop + comboHeight - treeTop);
    if (!(flags & 2)) ogrdOpt->show();
}

// Serves the user's clicks and also calls from the code that want the selected node shown again.
// The node's flags decide whether it is a page with a grid or a heading with a description.
void OPTMAIN::treOpt_NodeClick(forms::TreeView::Node* node) {
    QCoreApplication::processEvents();
    if (!node) return;
    node->EnsureVisible();
    const int32_t flags = int32_t(compat::Val(node->Tag));
    ArrangeOptionPanes(flags);
    // Headings have exactly the flag 2, and any other value belongs to a page. A heading leaves
    // CurrentPageKey alone, so returning from it to the same page shows the grid again without
    // building it anew.
    if (flags != 2) {
        if (node->Key() != CurrentPageKey)
            ShowOptionPage(node->Key());
        else if (!CurrentPageKey.isEmpty())
            ogrdOpt->show();
        return;
    }
    // The branch opens or closes when another heading was clicked last. A repeated click on the
    // same heading, or a call from the code after Restore, leaves it as it is.
    if (node->Key() != lastCategoryKey_) node->setExpanded(!node->Expanded());
    lastCategoryKey_ = node->Key();
    lblPropDescrip->clear();
    // Only the top-level categories have a description. For the groups Siz~1, Siz~2 and Siz~3
    // nothing matches and the text stays cleared.
    for (int k = 0; k < 7; ++k) {
        if (node->Key() == QLatin1String(kHelp[k].key)) {
            lblPropDescrip->setText(shared::Msg(ctx_, kHelp[k].english, kHelp[k].number));
            shared::ShowContextHelp(ctx_, 1, 1, k + 1, 0, false);
        }
    }
}

void OPTMAIN::cboUnits_Click() {
    store_.DisplayUnit = cboUnits->currentIndex() == 1 ? 1 : 0;
    // The page on the grid still shows lengths in the old unit. With the key cleared, the click on
    // the same node builds it again in the new one.
    CurrentPageKey.clear();
    treOpt_NodeClick(treOpt->SelectedItem());
}

// ---- pages ----

options::PageEnv OPTMAIN::pageEnv() {
    // The page builder gets its message lookup as a function and so needs no access to the form.
    // The function captures the form, so the environment must not outlive it.
    options::PageEnv env{
        store_, [this](const QString& e, const QString& n) { return ctx_.settings().Message(e, n); }};
    env.unitScale = ctx_.settings().GetUnitScale();
    env.displayUnit = store_.DisplayUnit;
    const QString locale = detail::GetKernelString("LanguageLocalID");
    env.localeCode = locale.isEmpty() ? 65535 : int32_t(compat::Val(locale));
    return env;
}

// Builds the page for a key and puts it on the grid, keeping the current cell where the new page
// has one at the same place. It also runs after an edit that changes other cells of the page.
void OPTMAIN::ShowOptionPage(const QString& key) {
    // An open edit ends while CurrentPageKey still names the old page, so its text is applied
    // there. Where a caller has cleared the key first, as Restore does, applyAndShow drops the
    // text instead.
    ogrdOpt->EndEdit();
    QCoreApplication::processEvents();
    ogrdOpt->hide();
    const int savedCol = ogrdOpt->Col(), savedRow = ogrdOpt->Row(), savedTop = ogrdOpt->TopRow();
    CurrentPageKey = key;
    options::PageEnv env = pageEnv();
    // Remembered in order to find changes made by the building itself. If the value goes from 1 to
    // 3, the test below leaves 2 and enables Apply; bits that were already set do not count.
    const int32_t changesBefore = store_.OptionChanges;
    page_ = options::BuildOptionPage(key, env);
    // A page that changed the settings as it was built (a language this system cannot show falls back to the
    // first) has something to apply.
    if ((store_.OptionChanges & ~changesBefore) != 0) setButtons({cmdCmd[2]}, true);
    // A negative kind means a page without a preview. The previous kind is then kept and no redraw
    // is requested.
    if (page_.previewKind >= 0) preview_.kind = page_.previewKind;
    mapPageOntoGrid();
    filling_ = true;
    // The position is restored under filling_ and only as far as the new page reaches. Row 0 is
    // the header, so a saved row or top row below 1 is not taken over.
    if (ogrdOpt->Cols() > savedCol && savedCol >= 0) ogrdOpt->setCol(savedCol);
    if (ogrdOpt->Rows() > savedRow && savedRow >= 1) {
        ogrdOpt->setRow(savedRow);
        if (ogrdOpt->Rows() > savedTop && savedTop >= 1) ogrdOpt->setTopRow(savedTop);
    }
    // The text preview shows the current row: the first size when no value row is current.
    if (page_.previewKind >= 2 && ogrdOpt->Row() < 1) ogrdOpt->setRow(1);
    filling_ = false;
    ogrdOpt->show();
    fitPageColumns();
    // Requested after the row has been set, because the text preview draws the size of the grid's
    // current row.
    if (page_.previewKind >= 0) RequestPreviewRedraw();
    ogrdOpt->setFocus();
}

// The grid shows the page: texts, cell and column kinds, lists, hidden rows and widths.
void OPTMAIN::mapPageOntoGrid() {
    forms::O2kGrid& g = *ogrdOpt;
    // Filling the cells can raise the same signals as an edit. While this flag is set,
    // applyAndShow ignores them and the store stays untouched.
    filling_ = true;
    g.EndEdit();
    g.ClearCells();
    g.clearContents();
    g.setFixedCols(0);
    g.setRows(page_.rowCount());
    g.setCols(page_.colCount());
    g.setFixedRows(1);
    // Clearing the cells empties every list: the font list, filled once per initialisation, comes back.
    FillFontList();
    // Starts at 2 because list 1 holds the fonts just refilled. The highest number is the count
    // given to setDropDownLists in InitOptionsDialog.
    for (int l = 2; l <= 7; ++l) g.ClearList(l);
    for (const auto& [list, items] : page_.lists)
        for (int i = 0; i < items.size(); ++i) g.AddListItem(list, items[i], i);
    g.ClearCombo(2);
    for (const auto& [combo, items] : page_.combos)
        for (int i = 0; i < items.size(); ++i) g.AddComboItem(combo, items[i], i);
    // The column kinds are set before the cells, whose own kinds are then laid over them where a
    // cell needs something else. The header row is made bold here, which fitPageColumns allows for
    // when it measures.
    for (int c = 0; c < page_.colCount(); ++c) {
        const options::PageColumn& col = page_.columns[size_t(c)];
        g.setColAlignment(c, col.alignment);
        g.setCellAlignment(0, c, 4);
        g.setCellBold(0, c, true);
        switch (col.kind) {
            case ColumnKind::Edit:
                g.setColumnKind(c, forms::O2kGrid::ColumnKind::Edit);
                break;
            case ColumnKind::Check:
                g.setColumnKind(c, forms::O2kGrid::ColumnKind::Check);
                break;
            case ColumnKind::Option:
                g.setColumnKind(c, forms::O2kGrid::ColumnKind::Option);
                break;
            case ColumnKind::None:
                break;
        }
    }
    for (int r = 0; r < page_.rowCount(); ++r) {
        const options::PageRow& row = page_.rows[size_t(r)];
        for (int c = 0; c < page_.colCount(); ++c) {
            const options::PageCell& cell = row.cells[size_t(c)];
            // A plain text cell needs nothing beyond its text. List and combo cells also name the
            // list they open, which must be one of those filled above.
            switch (cell.kind) {
                case CellKind::Text:
                    break;
                case CellKind::Edit:
                    g.setCellKind(r, c, forms::O2kGrid::CellKind::Edit, cell.enabled);
                    break;
                case CellKind::Check:
                    g.setCellKind(r, c, forms::O2kGrid::CellKind::Check, cell.enabled);
                    g.setCellChecked(c, r, cell.checked);
                    break;
                case CellKind::List:
                    g.setCellKind(r, c, forms::O2kGrid::CellKind::List, cell.enabled, cell.list);
                    break;
                case CellKind::Combo:
                    g.setCellCombo(r, c, cell.list, cell.enabled);
                    break;
                case CellKind::Button:
                    g.setCellKind(r, c, forms::O2kGrid::CellKind::Button, cell.enabled);
                    break;
                case CellKind::Swatch:
                    g.setCellBackColor(r, c, cell.colour);
                    break;
            }
            g.setTextMatrix(r, c, cell.text);
        }
        if (row.merged) g.setMergeRow(r, true);
    }
    for (int c = 0; c < page_.colCount(); ++c)
        if (page_.columns[size_t(c)].kind == ColumnKind::Option)
            g.setOptionRow(c, page_.columns[size_t(c)].optionRow);
    const int h = g.RowHeight(0);
    // A hidden row keeps its place with a height of 0. Row numbers therefore stay the same in the
    // page, the grid and the edit handlers.
    for (int r = 1; r < page_.rowCount(); ++r) g.setRowHeight(r, page_.rows[size_t(r)].shown ? h : 0);
    filling_ = false;
}

// Column widths: fitted to the texts (the grid must be shown for that), narrowed by 50; a swatch or number
// column is 1.5 header heights wide; the last column takes the room the grid has left, so long values
// (folders, fonts) stay readable.
void OPTMAIN::fitPageColumns() {
    forms::O2kGrid& g = *ogrdOpt;
    const int h = g.RowHeight(0);
    QFont boldFont = g.font();
    boldFont.setBold(true);
    const QFontMetrics plain(g.font()), bold(boldFont);
    for (int c = 0; c < page_.colCount(); ++c) {
        int pixels = 0;
        for (int r = 0; r < page_.rowCount(); ++r) {
            if (r > 0 && !page_.rows[size_t(r)].shown) continue;
            // A merged row's text runs across the columns, so from column 2 on it does not widen
            // them.
            if (page_.rows[size_t(r)].merged && c > 1) continue;  // shown across the merged cells
            const options::PageCell& cell = page_.rows[size_t(r)].cells[size_t(c)];
            // The header is measured in bold, as it is drawn. Measured in the plain font, a long
            // heading could be cut off.
            int w = (r == 0 ? bold : plain).horizontalAdvance(g.TextMatrix(r, c));
            if (cell.kind == CellKind::Check) w = std::max(w, 20);
            if (cell.kind == CellKind::List || cell.kind == CellKind::Combo || cell.kind == CellKind::Button)
                w += 24;  // the cell's drop-down or button
            pixels = std::max(pixels, w);
        }
        // The 16 pixels are room around the text. At 15 twips to the pixel, a text of 40 pixels
        // gives 56 * 15 - 50 = 790 twips. The width stays at 1 or more even if the subtraction
        // would go below.
        g.setColWidth(c, std::max(1, int(forms::pixelsToTwips(pixels + 16)) - 50));
    }
    // Replaces the width measured for the first column. With a header height of 240 twips it
    // becomes 360.
    if (page_.swatchLayout) g.setColWidth(0, int(std::lround(1.5 * h)));
    int used = 0;
    for (int c = 0; c + 1 < page_.colCount(); ++c) used += g.ColWidth(c);
    const int last = page_.colCount() - 1;
    // The room of the vertical scroll bar is set aside whether it is visible or not, so the last
    // column stays clear of it. The column is widened but not narrowed here, and a page with one
    // column keeps its width.
    const int room =
        int(forms::pixelsToTwips(g.viewport()->width() - g.verticalScrollBar()->sizeHint().width())) - used;
    if (last >= 1 && room > g.ColWidth(last)) g.setColWidth(last, room);
}

// ---- editing ----

bool OPTMAIN::ApplyCellValue(const QVariant& value, int row, int col, int choice) {
    setButtons({cmdCmd[2], cmdCmd[3]}, true);
    options::EditEnv env{store_};
    env.unitScale = ctx_.settings().GetUnitScale();
    env.displayUnit = store_.DisplayUnit;
    env.paletteColour = SelectedPaletteColour();
    env.folderExists = [](const QString& folder) {
        const QString path = compat::paths::fromStored(folder);
        // The test for an empty path is needed because QDir takes an empty path for the current
        // directory, which exists.
        return !path.isEmpty() && QDir(path).exists();
    };
    const options::EditOutcome out = options::ApplyCellValue(CurrentPageKey, value, row, col, choice, env);
    if (out.paletteCell) SelectPaletteCell(out.paletteCell->x(), out.paletteCell->y());
    if (out.redrawPreview) RequestPreviewRedraw();
    if (!out.refusal.isEmpty())
        ctx_.ui().msgBox(out.refusal, ui::mb::OKOnly | ui::mb::Exclamation, ctx_.libraryName());
    return out.reshow;
}

// The common way from the grid's events to the store. It stops while the code fills the grid and
// while no page is shown, for there would be no page the value belongs to. choice carries a list
// index or the state of the modifier keys, and 0 where there is neither.
void OPTMAIN::applyAndShow(const QVariant& value, int row, int col, int choice) {
    if (filling_ || CurrentPageKey.isEmpty()) return;
    if (ApplyCellValue(value, row, col, choice)) ShowOptionPage(CurrentPageKey);
}

void OPTMAIN::ogrdOpt_EditEnd(int col, int row) {
    const QString text = ogrdOpt->TextMatrix(row, col);
    // A cell left as it was shown keeps what it holds: the shown text may be rounded (a length shows three
    // decimals in millimetres) and would not read back to the held number.
    if (row < page_.rowCount() && col < page_.colCount() && text == page_.text(row, col)) return;
    applyAndShow(text, row, col, 0);
}

// The cell's text and the position in the list are both passed on, so the page's rule can go by
// either.
void OPTMAIN::ogrdOpt_ListItemPick(int list, int col, int row) {
    applyAndShow(ogrdOpt->TextMatrix(row, col), row, col, ogrdOpt->ListIndex(list));
}

void OPTMAIN::ogrdOpt_CheckToggled(int col, int row, bool ticked) {
    applyAndShow(ticked, row, col, 0);
}

// The value of an option column is the row that was chosen, so the row is passed twice: as the
// value and as the place.
void OPTMAIN::ogrdOpt_OptionChanged(int col, int row) {
    applyAndShow(row, row, col, 0);
}

void OPTMAIN::ogrdOpt_ButtonPress(int col, int row) {
    // The folder prompts below belong to rows 1 to 4 of column 1. Any other row in that column
    // would read outside the table and is turned away. Buttons in other columns open the chooser
    // without a prompt or a starting folder.
    if (col == 1 && (row < 1 || row > 4)) return;
    const char* prompts[4][2] = {{"Select Library Files path :", "4880"},
                                 {"Select Job Files path :", "4881"},
                                 {"Select System Files path :", "4882"},
                                 {"Select Tarvex3 Files path :", "4883"}};
    const QString prompt = col == 1 ? shared::Msg(ctx_, prompts[row - 1][0], prompts[row - 1][1]) : QString();
    // A folder row's chooser opens in the folder the row holds now.
    const QString start = col == 1 ? compat::paths::fromStored(ogrdOpt->TextMatrix(row, col)) : QString();
    QString folder = BrowseForFolder(host_, prompt, start);
    if (!folder.isEmpty()) {
        // One trailing separator goes; the root folder stays whole.
        if (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\'))) folder.chop(1);
        ogrdOpt->setTextMatrix(row, col, folder);
    }
    // If the chooser returned nothing, the cell has kept its text, and that text is what gets
    // applied below.
    ogrdOpt->EndEdit();
    applyAndShow(ogrdOpt->TextMatrix(row, col), row, col, 0);
}

void OPTMAIN::ogrdOpt_MouseDown(int Button, int Shift, float, float Y) {
    // A press on the fixed header row makes no cell current: it is no click on a swatch.
    const bool header = forms::twipsToPixels(Y) < forms::twipsToPixels(ogrdOpt->RowHeight(0));
    // CellClick carries no modifier keys, so they are kept from the press before it. -1 says that
    // the press was with another button or on the header, and ogrdOpt_CellClick then does nothing.
    mouseShift_ = Button == 1 && !header ? Shift : -1;
}

// A click in column 0, where the swatches are, applies the selected palette colour to the current
// row. On colour pages the modifier keys go along as the choice, while size pages get 0. The page
// key is passed as the value, as the cell has no text to offer. The palette handlers call this
// too, after setting mouseShift_ to 0.
void OPTMAIN::ogrdOpt_CellClick() {
    if (mouseShift_ < 0 || ogrdOpt->Col() != 0) return;
    const QString code = CurrentPageKey.left(3).toUpper();
    if (code == u"COL")
        applyAndShow(CurrentPageKey, ogrdOpt->Row(), 0, mouseShift_);
    else if (code == u"SIZ")
        applyAndShow(CurrentPageKey, ogrdOpt->Row(), 0, 0);
}

void OPTMAIN::ogrdOpt_MouseMove(int, int Shift, float, float) {
    // The pointer shows beforehand which kind of click a swatch would receive: bit 2 of Shift
    // gives the hand, and its absence the cross. Elsewhere the arrow returns.
    if (CurrentPageKey.left(3).toUpper() == u"COL" && ogrdOpt->MouseCol() == 0)
        ogrdOpt->setMouseIcon(QCursor((Shift & 2) ? Qt::PointingHandCursor : Qt::CrossCursor));
    else
        ogrdOpt->setMouseIcon(QCursor(Qt::ArrowCursor));
}

void OPTMAIN::ogrdOpt_CellKeyPress(int& key, int, int) {
    // 13 is the Enter key. Setting it to 0 uses it up, so that it ends the edit and does nothing
    // more.
    if (key == 13) {
        key = 0;
        ogrdOpt->EndEdit();
    }
}

// ---- buttons and menus ----

void OPTMAIN::setButtons(std::initializer_list<QWidget*> buttons, bool enabled) {
    for (QWidget* b : buttons)
        if (b) b->setEnabled(enabled);
}

void OPTMAIN::cmdCmd_Click(int Index) {
    // Read before the switch, because saving may reset the pending changes. The Apply branch needs
    // the answer after its save, to know whether the form must be shown in another language.
    const bool language = store_.OptionChanges & change::Language;
    store_.OptionChanges |= change::Refresh;
    SettingsEnv env{store_, ctx_.settings(), host_};
    switch (Index) {
        case 0:
            SaveOptionSettings(env, OptionsMode, SaveAndExit);
            ctx_.forms().unload(*this);
            return;
        case 1:
            ctx_.forms().unload(*this);
            return;
        case 2:
            // Disabling Accept also locks the window: Form_QueryUnload refuses to close while that
            // button is disabled. The form therefore cannot go away during the save, and the lock
            // ends when the button is enabled below.
            setButtons({cmdCmd[0], cmdCmd[1], cmdPopUp, cmdCmd[2], cmdCmd[3]}, false);
            SaveOptionSettings(env, OptionsMode, SaveAndExit);
            if (language) {
                // A new language can need another font, so the font is chosen first, the fixed
                // texts follow, and InitOptionsDialog then rebuilds the tree and the page.
                shared::SelectUiFont(ctx_, *this);
                shared::LocaliseFormFonts(ctx_, *this);
                InitOptionsDialog();
            }
            setFocus();
            setButtons({cmdCmd[0], cmdCmd[1], cmdPopUp}, true);
            return;
        case 3:
            setButtons({cmdCmd[2], cmdCmd[3]}, false);
            LoadOptionSettings(env, OptionsMode);
            // The store was loaded anew under the same page. Without clearing the key, the click
            // would take the page as already shown and leave the discarded values on the grid.
            CurrentPageKey.clear();
            treOpt_NodeClick(treOpt->SelectedItem());
            return;
        case 4:
            shared::ShowContextHelp(ctx_, 1, 1, 0, 0, true);
            return;
        default:
            return;
    }
}

void OPTMAIN::cmdPopUp_Click() {
    // The menu opens at the lower left corner of the Accept button, not at the small arrow that
    // was pressed.
    const QPoint at = cmdCmd[0]->mapToGlobal(QPoint(0, cmdCmd[0]->height()));
    ctx_.ui().popupMenu(*mnuEx, at);  // the chosen entry is triggered by the menu
}

void OPTMAIN::mnuSaveEx_Click() {
    // The flag must be set before the call, since the Accept branch passes it on to
    // SaveOptionSettings.
    SaveAndExit = true;
    cmdCmd_Click(0);
    // The form is unloaded (deleted later); the flag belongs to this opening only.
    SaveAndExit = false;
}

void OPTMAIN::mnuGrid_Click(int Index) {
    // The grid marks exist for the two colour previews, kinds 0 and 1, and are kept separately for
    // each. The text previews have none, and their kind would lie outside the array.
    if (preview_.kind != 0 && preview_.kind != 1) return;
    bool& mark = preview_.gridMarks[size_t(preview_.kind)][size_t(Index)];
    mark = !mark;
    mnuGrid[size_t(Index)]->setChecked(mark);
    RequestPreviewRedraw();
}

void OPTMAIN::mnuTrueSize_Click() {
    // The state is taken from the flag and not from the menu entry, so the result is the same
    // however the method is called. From the starting value 32, on is false, the entry gets its
    // check mark and the bit is cleared.
    const bool on = !(preview_.layFlags & 32);
    // The action's own check mark has already flipped when it was triggered from the menu.
    const bool checked = !on;
    mnuTrueSize->setChecked(checked);
    if (checked)
        preview_.layFlags &= ~32;
    else
        preview_.layFlags |= 32;
    RequestPreviewRedraw();
}

void OPTMAIN::ViewPicture_MouseUp(int Button, int, float X, float Y) {
    // Button 2, the right one, opens the menu, and only over a colour preview. The check marks are
    // set just before it opens because the two kinds share the same entries. The separator and the
    // true size entry are shown for kind 1 alone.
    if (Button != 2 || (preview_.kind != 0 && preview_.kind != 1)) return;
    for (int i = 0; i < 3; ++i)
        mnuGrid[size_t(i)]->setChecked(preview_.gridMarks[size_t(preview_.kind)][size_t(i)]);
    mnuSep1->setVisible(preview_.kind == 1);
    mnuTrueSize->setVisible(preview_.kind == 1);
    mnuTrueSize->setChecked(!(preview_.layFlags & 32));
    ctx_.ui().popupMenu(*mnuPopUp, ViewPicture->mapToGlobal(QPoint(int(X), int(Y))));
}

// ---- palette ----

void OPTMAIN::DrawColourPalette() {
    // Selecting the first cell also refreshes the picture, which draws the palette with the
    // colours just loaded.
    SelectPaletteCell(0, 0);
}

void OPTMAIN::picColPal_Paint() {
    QPainter& p = picColPal->basePainter();
    // The 32 colours stand in two rows of 16. Column x of row y shows entry 16 * y + x, so the
    // fourth cell of the second row is 19.
    const double cw = picColPal->ScaleWidth() / 16.0, ch = picColPal->ScaleHeight() / 2.0;
    p.fillRect(QRectF(0, 0, picColPal->ScaleWidth(), picColPal->ScaleHeight()),
               palette().color(QPalette::Window));
    p.setRenderHint(QPainter::Antialiasing);
    const QColor highlight = palette().color(QPalette::Highlight);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 16; ++x) {
            p.setBrush(QColor::fromRgb(ToRgb(store_.ColourTable[size_t(16 * y + x)])));
            p.setPen(QPen(highlight, 1));
            p.drawEllipse(QPointF((x + 0.5) * cw, (y + 0.5) * ch), 0.45 * cw, 0.45 * ch);
        }
    }
    // The marks: a circle in the inverse of the cell's colour and a yellow rectangle.
    const QRectF mark((palette_.x() + 0.1) * cw, (palette_.y() + 0.1) * ch, 0.9 * cw - 1, 0.9 * ch - 1);
    // Inverting the three colour bytes makes the mark stand out from most colours: 0x4080C0 gets a
    // mark in 0xBF7F3F. The top byte is left out of the inversion.
    const QRgb cell = ToRgb(store_.ColourTable[size_t(16 * palette_.y() + palette_.x())]);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgb(cell ^ 0xFFFFFFu), 2));
    p.drawEllipse(mark);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(255, 255, 0), 1));
    p.drawRect(mark);
}

void OPTMAIN::SelectPaletteCell(int x, int y) {
    // Clamping keeps the colour index within 0 to 31 whatever the caller passes. A click on the
    // outer right edge can give column 16, which becomes 15.
    palette_ = QPoint(std::clamp(x, 0, 15), std::clamp(y, 0, 1));
    picColPal->Refresh();
}

// The inverse of the layout used for painting. Column 3 in row 1 gives 19, the colour number
// handed to the edit rules.
int32_t OPTMAIN::SelectedPaletteColour() const {
    return 16 * palette_.y() + palette_.x();
}

void OPTMAIN::picColPal_MouseUp(int, int Shift, float X, float Y) {
    const double cw = picColPal->ScaleWidth() / 16.0, ch = picColPal->ScaleHeight() / 2.0;
    SelectPaletteCell(int(X / cw), int(Y / ch));
    // With bit 1 of Shift set, the chosen colour goes straight to the grid's current row.
    // mouseShift_ is set to 0 to stand for a plain click, and ogrdOpt_CellClick still requires
    // column 0 to be current.
    if (Shift & 1) {
        mouseShift_ = 0;
        ogrdOpt_CellClick();
    }
    picColPal->setFocus();
}

void OPTMAIN::picColPal_KeyDown(int& KeyCode, int& Shift) {
    int x = palette_.x(), y = palette_.y();
    // 37 to 40 are the left, up, right and down arrow keys. At an edge the key is treated like any
    // other and the method returns, so holding Shift there applies nothing.
    if (KeyCode == 37 && x > 0)
        --x;
    else if (KeyCode == 38 && y > 0)
        --y;
    else if (KeyCode == 39 && x < 15)
        ++x;
    else if (KeyCode == 40 && y < 1)
        ++y;
    else
        return;
    SelectPaletteCell(x, y);
    if (Shift & 1) {
        mouseShift_ = 0;
        ogrdOpt_CellClick();
    }
    picColPal->setFocus();
}

// ---- preview ----

QString OPTMAIN::previewLibrary() const {
    return compat::paths::join(compat::paths::fromStored(store_.folders.SysDir),
                               QStringLiteral("SCHLAY.PRV"));
}

void OPTMAIN::RequestPreviewRedraw() {
    // The flag has to be set before the refresh, because ViewPicture_Paint renews the drawing only
    // when it finds it set.
    preview_.redraw = true;
    ViewPicture->Refresh();
}

void OPTMAIN::ViewPicture_Paint() {
    // A repaint that nobody requested, such as after the window was covered, skips the drawing.
    // The flag is cleared before drawing, so that a request made meanwhile is kept for the next
    // paint.
    if (preview_.redraw && preview_.dc) {
        preview_.redraw = false;
        const QSize pixels(ViewPicture->ScaleWidth(), ViewPicture->ScaleHeight());
        if (preview_.kind == 0 || preview_.kind == 1) {
            options::DrawColourPreview(store_, preview_, pixels, previewLibrary());
        } else if (preview_.kind == 2 || preview_.kind == 3) {
            // The letter changes with each requested redraw and is kept in lastLetter_.
            lastLetter_ = std::uniform_int_distribution<int>(65, 91)(random_);
            options::DrawTextPreview(store_, preview_, pixels, ogrdOpt->Row(), ctx_.settings().GetUnitScale(),
                                     lastLetter_);
        }
    }
    if (preview_.dc) G_CloseDC(preview_.dc, 1);
}

// ---- unload ----

void OPTMAIN::Form_QueryUnload(int& Cancel, forms::UnloadMode) {
    // Accept is disabled while Apply is saving, and that state doubles as the sign that the form
    // must stay.
    if (!cmdCmd[0]->isEnabled()) Cancel = 1;
}

void OPTMAIN::Form_Unload(int&) {
    shared::CloseHelp(ctx_, shared::HelpOwner(ctx_), ctx_.helpFile);
    // Gives back the cursors loaded in Form_Load and stores the result in the table, so that no
    // deleted handle remains there.
    for (size_t i = 0; i < 2; ++i) ctx_.cursorTable[i] = G_DelCur(ctx_.cursorTable[i]);
    if (preview_.dc) G_DeleteDC(preview_.dc);
    // 0 means that there is no context: a paint that still arrives draws nothing, and
    // InitOptionsDialog would create a new one.
    preview_.dc = 0;
    // The preview symbols were only borrowed: a later save must not store them with the project.
    options::RemovePreviewSymbols();
}

namespace options {

// Loads the form and then sets its mode, which also shows it. The reference belongs to a form kept
// by ctx.forms() and ends with its unloading, so callers should not hold it beyond that.
OPTMAIN& OpenOptionsDialog(shared::ModuleContext& ctx, SettingsStore& store, SettingsHost& host, int32_t mode,
                           QWidget* owner) {
    OPTMAIN& form = ctx.forms().load<OPTMAIN>(ctx, store, host, owner);
    form.Setoptmode(mode);
    return form;
}

}  // namespace options

}  // namespace oxl::main
