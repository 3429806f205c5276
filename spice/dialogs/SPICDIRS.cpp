// The SPICE folders dialog and the folders' settings.
#include "spice/dialogs/SPICDIRS.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>

#include "platform/compat/paths.h"
#include "platform/forms/registry.h"
#include "platform/os/platform.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"
#include "shared/spicedata/netlist.h"
#include "spice/dialogs/dialog_show.h"

namespace oxl::spice {

namespace {
// Default subfolders of the data folder. Their order is shared with the settings keys, the targets
// in applyFolders and the rows of the dialog: an entry moved here must be moved in all of them.
const char* const kDefaults[5] = {"OXS_CML", "OXS_UDN", "OXS_MOD", "OXS_SBK", "OXS_WRK"};

// Falls back to the system's default data folder when no platform object has been set up.
QString dataFolder() {
    return os::Platform::hasCurrent() ? os::Platform::current().dataFolder() : os::defaultDataFolder();
}

// Copies the five paths into the shared folder record that the rest of the SPICE code reads, such
// as the bridge model list. Only these copies are resolved and lose their trailing separator; the
// caller's texts stay as they were typed.
void applyFolders(const std::array<QString, 5>& f) {
    spicedata::SpiceFolders& d = spicedata::Folders();
    QString* targets[5] = {&d.CodeModels, &d.UserNodes, &d.Models, &d.Subcircuits, &d.Work};
    for (int i = 0; i < 5; ++i)
        *targets[i] = compat::paths::withoutTrailingSeparator(compat::paths::resolvePathNoCase(f[i]));
}
}  // namespace

const std::array<const char*, 5>& SpiceFolderKeys() {
    static constexpr std::array<const char*, 5> keys{"OXScml", "OXSudn", "OXSmod", "OXSsbk", "OXSwrk"};
    return keys;
}

// A key that is not in the settings gets its default below the data folder, for example "OXSmod"
// the subfolder "OXS_MOD". Loading also updates the shared folder record, so a call has an effect
// even when its result is not used.
std::array<QString, 5> LoadSpiceDirectories(shared::ModuleContext& ctx) {
    std::array<QString, 5> f;
    for (int i = 0; i < 5; ++i)
        f[i] =
            ctx.settings().ReadSetting(QStringLiteral("Oxlen2K"), QString::fromLatin1(SpiceFolderKeys()[i]),
                                       compat::paths::join(dataFolder(), QString::fromLatin1(kDefaults[i])));
    applyFolders(f);
    return f;
}

// The write stands before "&& ok", so the remaining folders are still written after one has
// failed. The shared record takes the new folders whatever the result, which tells only whether
// all five settings were stored.
bool SaveSpiceDirectories(shared::ModuleContext& ctx, const std::array<QString, 5>& folders) {
    bool ok = true;
    for (int i = 0; i < 5; ++i)
        ok = ctx.settings().WriteSetting(QStringLiteral("Oxlen2K"), QString::fromLatin1(SpiceFolderKeys()[i]),
                                         folders[i]) == 0 &&
             ok;
    applyFolders(folders);
    return ok;
}

bool CheckDirectory(const QString& folder) {
    // A bare drive, "C:" or "C:\", is accepted by its form alone, without a look at the disk.
    // Anything else must be an existing folder.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:\\\\?$"));
    if (drive.match(folder).hasMatch()) return true;
    // A file-system check: the current folder of the process is never changed for it.
    const QFileInfo info(compat::paths::resolvePathNoCase(folder));
    return !folder.trimmed().isEmpty() && info.isDir();
}

SPICDIRS::SPICDIRS(shared::ModuleContext& ctx, SpiceModule& m)
    : DialogForm(ctx, QStringLiteral("SPICDIRS")), ctx_(ctx), m_(m) {}

QString SPICDIRS::msg(const char* english, const char* number) const {
    return shared::Msg(ctx_, english, number);
}

void SPICDIRS::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(8400), forms::twipsToPixels(5400));
    setBorderStyle(3);
    setCaption(msg("OxSpice - Subdirectories", "99602"));
    Drive1 = makeControl<forms::DriveListBox>(*this, nullptr, "Drive1", {120, 120, 2880, 700});
    Dir1 = makeControl<forms::DirListBox>(*this, nullptr, "Dir1", {120, 900, 2880, 3120});
    Frame3D1 = makeControl<QGroupBox>(*this, nullptr, "Frame3D1", {120, 4140, 8160, 660},
                                      QStringLiteral(" Path: "), "991019");
    CurPath = makeControl<QLineEdit>(*this, Frame3D1, "CurPath", {120, 260, 7920, 315});
    Frame3D2 = makeControl<QGroupBox>(*this, nullptr, "Frame3D2", {3120, 120, 2040, 3900},
                                      QStringLiteral("Assign  for: "), "99224");
    Frame3D3 = makeControl<QGroupBox>(*this, nullptr, "Frame3D3", {5280, 120, 3000, 3900},
                                      QStringLiteral("Currently Selected Paths for: "), "99500");
    const char* buttons[5][2] = {{"CM DLLs Library", "99424"},
                                 {"UDN DLLs Library", "991349"},
                                 {"Models Library", "99903"},
                                 {"Subcircuits Library", "991268"},
                                 {"Circuits", "99412"}};
    const char* labels[5][2] = {{"CM DLLs Library:", "99425"},
                                {"UDN DLLs Library:", "991350"},
                                {"Models Library:", "99904"},
                                {"Subcircuits Library:", "991269"},
                                {"Circuits:", "99413"}};
    // Index i ties together a button, a caption, a path label and folders[i]. The rows are 700
    // twips apart: row 2 has its button at 300 + 1400 = 1700 and its path label at 1940.
    for (int i = 0; i < 5; ++i) {
        const QByteArray name = "SelDsk(" + QByteArray::number(i) + ")";
        SelDsk[i] =
            makeControl<QPushButton>(*this, Frame3D2, name.constData(), {120, 300.0 + i * 700, 1800, 375},
                                     QString::fromLatin1(buttons[i][0]), buttons[i][1]);
        SelDsk[i]->setAutoDefault(false);
        const QByteArray caption = "CurDiskCaption(" + QByteArray::number(i) + ")";
        CurDiskCaption[i] =
            makeControl<QLabel>(*this, Frame3D3, caption.constData(), {120, 300.0 + i * 700, 2760, 240},
                                QString::fromLatin1(labels[i][0]), labels[i][1]);
        const QByteArray label = "CurDisk(" + QByteArray::number(i) + ")";
        CurDisk[i] =
            makeControl<QLabel>(*this, Frame3D3, label.constData(), {120, 540.0 + i * 700, 2760, 420});
        // layoutFolders asks the label how high it gets at a fixed width, and that grows with a
        // long path only when the text may wrap.
        CurDisk[i]->setWordWrap(true);
    }
    DskAccept = makeControl<QPushButton>(*this, nullptr, "DskAccept", {5640, 4920, 1260, 375},
                                         QStringLiteral("Accept"), "99177");
    F_Cancel = makeControl<QPushButton>(*this, nullptr, "F_Cancel", {7020, 4920, 1260, 375},
                                        QStringLiteral("Cancel"), "99388");
    DskAccept->setAutoDefault(false);
    F_Cancel->setAutoDefault(false);
    setCancelButton(F_Cancel);
    KeyPreview = true;
}

void SPICDIRS::connectHandlers() {
    connect(Drive1, &forms::DriveListBox::Change, this, [this] { Drive1_Change(); });
    connect(Dir1, &forms::DirListBox::Change, this, [this] { Dir1_Change(); });
    // Activating an entry opens that folder in the list. The row is checked because a list without
    // a current entry gives -1.
    connect(Dir1, &QListWidget::itemActivated, this, [this](QListWidgetItem*) {
        const int i = Dir1->currentRow();
        if (i >= 0) Dir1->setPath(Dir1->List(i));
    });
    for (int i = 0; i < 5; ++i)
        connect(SelDsk[i], &QPushButton::clicked, this, [this, i] { SelDsk_Click(i); });
    connect(DskAccept, &QPushButton::clicked, this, [this] { DskAccept_Click(); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
}

// The folders must be loaded first, because that also sets the shared models folder from which the
// list starts.
void SPICDIRS::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    folders = LoadSpiceDirectories(ctx_);
    // The folder list starts at the model folder when it exists, else at the drive's root.
    const QString start = spicedata::Folders().Models;
    if (QFileInfo(start).isDir())
        Dir1->setPath(start);
    else
        Drive1_Change();
    CurPath->setText(Dir1->Path());
    showFolders();
    // Set again only by a new choice of the subcircuits folder in this showing of the dialog.
    SubcircuitFolderChanged = false;
}

void SPICDIRS::showFolders() {
    for (int i = 0; i < 5; ++i) CurDisk[i]->setText(folders[i]);
    layoutFolders();
}

// Stacks the five captions and paths, lets a long path push the rows below it down, and then makes
// the frames and the dialog higher by what is missing. It runs after each change of a path, so
// everything is worked out from the designed positions and not from the current ones. That way the
// dialog also shrinks again when a path gets shorter.
void SPICDIRS::layoutFolders() {
    using forms::twipsToPixels;
    // Taken once, on the first call, before anything has grown. Measured later, it would add the
    // growth of earlier calls again.
    if (designedHeight_ == 0) designedHeight_ = QWidget::height();
    const int left = twipsToPixels(120), width = twipsToPixels(2760);
    int y = twipsToPixels(300);
    for (int i = 0; i < 5; ++i) {
        // A row starts where it was designed, beside its button, or lower when the path above needed more.
        y = std::max(y, twipsToPixels(300 + 700 * i));
        const int captionHeight = std::max(twipsToPixels(240), CurDiskCaption[i]->sizeHint().height());
        CurDiskCaption[i]->setGeometry(left, y, width, captionHeight);
        y += captionHeight;
        const int pathHeight = std::max(twipsToPixels(420), CurDisk[i]->heightForWidth(width));
        CurDisk[i]->setGeometry(left, y, width, pathHeight);
        y += pathHeight + twipsToPixels(40);
    }
    // Without growth the last row ends at 3800, and 3800 + 80 is below 3900, so nothing is added.
    const int extra = std::max(0, y + twipsToPixels(80) - twipsToPixels(3900));
    Frame3D3->resize(Frame3D3->width(), twipsToPixels(3900) + extra);
    Frame3D2->resize(Frame3D2->width(), twipsToPixels(3900) + extra);
    Frame3D1->move(Frame3D1->x(), twipsToPixels(4140) + extra);
    DskAccept->move(DskAccept->x(), twipsToPixels(4920) + extra);
    F_Cancel->move(F_Cancel->x(), twipsToPixels(4920) + extra);
    setFixedSize(QWidget::width(), designedHeight_ + extra);  // the dialog's size is fixed: it is set
    // Grown while shown: it stays on its screen.
    if (QScreen* screen = QWidget::screen(); screen && isVisible()) {
        // Positive when the lower edge lies below the usable screen: an edge at 1100 with the
        // screen ending at 1040 moves the dialog up by 60. The top edge of the screen is the
        // limit, so a dialog that is too high keeps its title in view.
        const int below = frameGeometry().bottom() - screen->availableGeometry().bottom();
        if (below > 0) move(QWidget::x(), std::max(screen->availableGeometry().top(), QWidget::y() - below));
    }
}

// Also called by Form_Load when the models folder does not exist, to start at the root of the
// current drive.
void SPICDIRS::Drive1_Change() {
    Dir1->setPath(Drive1->driveRoot());
    CurPath->setText(Dir1->Path());
}

void SPICDIRS::Dir1_Change() {
    CurPath->setText(Dir1->Path());
}

// Takes the path from the text field and not from the folder list, so a path typed by hand can be
// assigned too. If the folder is not there, a message appears and the assignment stays as it was.
void SPICDIRS::SelDsk_Click(int index) {
    QString path = CurPath->text().trimmed();
    // One trailing separator is dropped, but a lone "/" is kept, as it would otherwise become
    // empty.
    if (path.size() > 1 && (path.endsWith(u'\\') || path.endsWith(u'/'))) path.chop(1);
    if (!CheckDirectory(path)) {
        ctx_.ui().msgBox(msg("Path: ", "991019") + path + msg(" not available", "99961"), 48,
                         QStringLiteral("Oxlen 2000 - ") + m_.ModuleTitle);
        return;
    }
    folders[static_cast<size_t>(index)] = path;
    // Index 3 is the subcircuits folder, the only one whose change is reported to the caller.
    if (index == 3) SubcircuitFolderChanged = true;
    showFolders();
}

// The folders are saved before the callback runs, so the callback already finds the new
// subcircuits folder in the shared record. The flag and the callback are both optional. Unloading
// comes last, since the lines before it still use the form's members.
void SPICDIRS::DskAccept_Click() {
    SaveSpiceDirectories(ctx_, folders);
    if (changedFlag) *changedFlag = SubcircuitFolderChanged;
    if (SubcircuitFolderChanged && onSubcircuitFolderChanged) onSubcircuitFolderChanged();
    ctx_.forms().unload(*this);
}

void SPICDIRS::F_Cancel_Click() {
    // Reads the stored folders again, which drops the choices made here and puts the stored paths
    // back into the shared record.
    folders = LoadSpiceDirectories(ctx_);
    if (changedFlag) *changedFlag = SubcircuitFolderChanged;
    ctx_.forms().unload(*this);
}

void SPICDIRS::Form_KeyUp(int& KeyCode, int& Shift) {
    HelpKeyUp(ctx_, KeyCode, Shift);
}

bool ShowSpiceFolders(shared::ModuleContext& ctx, SpiceModule& m) {
    SPICDIRS& f = LoadFreshDialog<SPICDIRS>(ctx, ctx, m);
    bool changed = false;
    // The form gets a pointer to a local variable, so the dialog has to be finished before this
    // function returns. The flag must be hooked up before the dialog is shown, because the buttons
    // write to it as they close the form.
    f.changedFlag = &changed;
    ShowDialogAtEditor(ctx, f);
    return changed;
}

}  // namespace oxl::spice
