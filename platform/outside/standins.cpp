/*
 * Provides replacement modules for the suite's outside programs and registers them with the module
 * factory. The key table drives everything: registration goes through it, and createStandIn picks
 * a class for a key found there. The modules talk to the main program by text commands through
 * core_ and show what they know as info text. The schematic editor does real work on the kernel's
 * current design, adding pages with an outline, and both editors take library objects dropped on
 * their window.
 */
#include "platform/outside/standins.h"

#include "oxlkrn/kernel.h"
#include "platform/os/platform.h"
#include "platform/outside/page_print.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <vector>

#include "platform/outside/text_viewer.h"
#include "platform/outside/viewer_window.h"
#include "platform/outside/waveform_viewer.h"

#ifndef OXLEN_OUTSIDE_STANDINS
// Applies when the build sets no value of its own; a build with 0 makes registerOutsideStandIns
// register nothing.
#define OXLEN_OUTSIDE_STANDINS 1
#endif

namespace oxl::outside {

// A key must stand in this table to get a module at all: createStandIn gives null for others, even
// if it has a branch for them.
const std::vector<OutsideKey>& outsideKeys() {
    static const std::vector<OutsideKey> keys = {
        {"O2KLIBED", "Part and padstack editor"},
        {"O2KSCHED", "Schematic editor"},
        {"O2KEXPLR", "Library explorer"},
        {"O2KFLDED", "Field editor"},
        {"O2KLAYED", "Layout editor"},
        {"O2KLAYPS", "Fabrication manager"},
        {"O2KLAYRT", "Layout tool"},
        {"O2KDIAGR", "Waveform viewer"},
        {"O2KTFMST", "Layout tool TFMST"},
        {"O2KTFSPC", "Layout tool TFSPC"},
        {"O2KDXFSC", "Schematic DXF export"},
        {"O2KDXFLY", "Layout DXF exchange"},
        {"O2KSPCVR", "Text viewer"},
        {"O2KLOMED", "List of materials editor"},
        {"O2KEMA", "Electromagnetic analyser"},
        {"O2KSPCLE", "SPICE symbol editor"},
        {"O2KSPCIP", "SPICE netlist import"},
        {"O2KFNTED", "Font editor"},
        {"O2KSMBVIEWER", "Symbol viewer"},
        {"O2KPACKAGEVIEWER", "Package viewer"},
        {"O2KPSTACKVIEWER", "Padstack viewer"},
        {"O2KLAYVIEWER", "Layout viewer"},
        {"O2KSCHVIEWER", "Schematic viewer"},
        {"O2KPRNMG", "Print manager"},
        {"O2KDBCHK", "Database check"},
    };
    return keys;
}

// Compares without regard to case. The empty result for an unknown key doubles as createStandIn's
// test.
QString outsideModuleName(const QString& key) {
    for (const auto& k : outsideKeys())
        if (key.compare(QLatin1String(k.key), Qt::CaseInsensitive) == 0) return QString::fromLatin1(k.name);
    return {};
}

bool standInsEnabled() {
    return OXLEN_OUTSIDE_STANDINS != 0;
}

std::shared_ptr<com::ModuleClass> createStandIn(const QString& rawKey) {
    const QString name = outsideModuleName(rawKey);
    if (name.isEmpty()) return nullptr;
    // The comparisons below are exact, so the key is brought to the table's upper case first.
    const QString key = rawKey.toUpper();
    if (key == u"O2KSCHED" || key == u"O2KLAYED") return com::makeModule<EditorStandIn>(key, name);
    if (key == u"O2KLIBED") return com::makeModule<LibraryEditorStandIn>(key, name);
    if (key == u"O2KEXPLR") return com::makeModule<LibraryExplorerStandIn>(key, name);
    if (key == u"O2KPRNMG") return com::makeModule<PrintManagerStandIn>(key, name);
    if (key == u"O2KDIAGR") return com::makeModule<WaveformViewerStandIn>();
    if (key == u"O2KSPCVR") return com::makeModule<TextViewerStandIn>();
    // Five keys end this way, from the symbol viewer to the schematic viewer. The text and
    // waveform viewers do not and have their own branches above.
    if (key.endsWith(u"VIEWER")) return com::makeModule<ViewerModuleStandIn>(key, name);
    return com::makeModule<OutsideModule>(key, name);
}

int registerOutsideStandIns(com::ModuleFactory& factory) {
    if (!standInsEnabled()) return 0;
    int n = 0;
    for (const auto& k : outsideKeys()) {
        const QString key = QString::fromLatin1(k.key);
        // The key is captured by value, since the function runs long after this loop variable is
        // gone.
        factory.registerClass(key, [key](os::Platform&) { return createStandIn(key); });
        ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------------------------------------

namespace {

// The outline of page `from` given to page `to` (nothing when `from` has none).
void copyPageOutline(int32_t from, int32_t to) {
    KBranchRecord rec{};
    // An outline is the branch numbered -100 minus the page id: copying from page 3 to page 7
    // reads -103 and creates -107.
    const int32_t source = -100 - from, target = -100 - to;
    if (from == 0 || B_ReadBranch(source, rec) == 0 || B_CreateBranch(target, 4, 0) != target) return;
    // A corner met again (the closing one) is the junction made for it the first time.
    std::vector<std::pair<int32_t, int32_t>> made;
    for (int32_t i = 1; i <= rec.recordCount; ++i) {
        KBranchPointRecord r{};
        if (B_ReadRecord(source, i, r) == 0) continue;
        int32_t junction = 0;
        // A rectangle stored as corners A, B, C, D, A makes four junctions and five records: the
        // last A finds the copy made for the first, so the new outline closes on itself.
        for (const auto& [old, copy] : made)
            if (old == r.ref && (r.kind & 4) != 0) junction = copy;
        if (junction == 0) {
            junction = J_CreateJunction(0, 2, r.x, r.y);
            // A kernel failure ends the copying, and what was inserted before it stays.
            if (junction == 0) return;
            made.emplace_back(r.ref, junction);
        }
        if (B_InsertRecord(target, -1, 5, junction) == 0) return;
    }
}

}  // namespace

// The result says whether the command was dealt with, not whether a page exists. False lets
// handleVerb go on to refresh its display; a page that could not be created gives true, so that
// the message shown here is not overwritten.
bool EditorStandIn::addPage() {
    // As the schematic editor does: a new page of the current circuit under the next free name, made
    // current, the design marked changed, and the main program asked to show it.
    if (DB_DataBase() == 0 || DB_CurHier() == 0) return false;
    QString name;
    // Tries PAGE2 to PAGE99 and takes the first name not in use: with PAGE2 and PAGE4 present the
    // new page is PAGE3.
    for (int n = 2; n < 100 && name.isEmpty(); ++n) {
        const QString candidate = QStringLiteral("PAGE%1").arg(n);
        if (OM_FindName(DB_PageMap(), candidate.toLatin1().constData()) == 0) name = candidate;
    }
    if (name.isEmpty()) return false;
    // Has to be read before DB_SetCurPage moves on to the new page, or the outline's source would
    // be lost.
    const int32_t from = DB_CurPage();
    const int32_t page = DB_CreatePage(0, name.toLatin1().constData());
    if (page == 0 || DB_SetCurPage(page) == 0) {
        core_.setInfo(QStringLiteral("No page could be added: %1").arg(QString::fromUtf8(K_LastError())));
        return true;
    }
    // The new sheet has the format of the page it was added from: the modules that draw a page (the
    // simulator, the print preview) refuse one without its outline.
    copyPageOutline(from, page);
    const int32_t changed = 1;
    if (uint8_t* t = E_SysTable(18)) E_MemCopy(t, &changed, 4);
    circuit_ = currentCircuitName();
    page_ = currentPageName();
    core_.setInfo(QStringLiteral("Added page %2 to circuit %1").arg(circuit_, page_));
    // The design changed under every module: each shows the new current page.
    core_.send(QStringLiteral("All,UP"));
    return true;
}

void EditorStandIn::loaded(int, const QVariant&) {
    // The editor opens on the project's current circuit and page.
    core_.setInfo(QStringLiteral("Circuit: %1\nPage: %2").arg(currentCircuitName(), currentPageName()));
}

bool EditorStandIn::handleVerb(const QString& verb, const CommandFields&) {
    // Only the schematic editor adds a page. For the layout editor, or when addPage gives false,
    // ADDPAGE falls through and refreshes the display like UP.
    if (verb == u"ADDPAGE" && core_.key() == u"O2KSCHED" && addPage()) return true;
    if (verb == u"UP" || verb == u"ADDPAGE") {
        circuit_ = currentCircuitName();
        page_ = currentPageName();
        core_.setInfo(QStringLiteral("Circuit: %1\nPage: %2").arg(circuit_, page_));
        return true;
    }
    if (verb == u"SENDTO") {
        fetchDropRecords();
        return true;
    }
    return false;
}

namespace {

// The drag formats of the browser's library objects (parts, symbols, packages, padstacks).
QStringList libraryObjectMimeTypes() {
    QStringList types;
    // Without a platform the list is empty, so every drag is turned away.
    if (!os::Platform::hasCurrent()) return types;
    os::Platform& p = os::Platform::current();
    for (const char* name : {"OLEPARTLIBFORMAT", "OLESYMLIBFORMAT", "OLEPKGLIBFORMAT", "OLEPADLIBFORMAT"})
        types << p.mimeTypeOfFormat(p.registerClipboardFormat(QString::fromLatin1(name)));
    return types;
}

// Returns the first matching format in the order of the list above, or an empty string when the
// drag carries none of them.
QString libraryObjectFormatOf(const QMimeData* data) {
    if (!data) return {};
    for (const QString& type : libraryObjectMimeTypes())
        if (data->hasFormat(type)) return type;
    return {};
}

}  // namespace

void EditorStandIn::buildWindow(StandInWindow& window) {
    // Both lines are needed: Qt sends drag events only to a widget that accepts drops, and the
    // filter brings them to this object.
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

bool EditorStandIn::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return OutsideModule::eventFilter(watched, event);
    // Qt's drag enter and drag move events derive from QDropEvent, so one cast serves all three
    // types.
    auto* drop = static_cast<QDropEvent*>(event);
    const QString format = libraryObjectFormatOf(drop->mimeData());
    if (format.isEmpty()) {
        // Returning true for a refused drag as well keeps the window's own handling from accepting
        // it after all.
        drop->ignore();
        return true;
    }
    // Copying leaves the objects in the browser; a move would ask the source to remove them.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) {
        // Asking for the data makes the browser upload the dragged rows to the main program.
        drop->mimeData()->data(format);
        // Must follow the data request above, which is what gets the records uploaded.
        fetchDropRecords();
    }
    return true;
}

void EditorStandIn::fetchDropRecords() {
    // The main program hands over the records the browser uploaded at once on "DROP"; without an answer
    // the records received before stand.
    core_.send(QStringLiteral("Oxlen2000,DROP,") + core_.key());
    // Rebuilt from the core's records each time, so repeated drops do not pile up.
    sent_.clear();
    // Element 0 of the browser's array is an empty placeholder, not an object.
    for (const auto& r : core_.dropRecords())
        if (!r.Name.isEmpty()) sent_.push_back(r);
    QStringList names;
    for (const auto& r : sent_) names << r.Name;
    core_.setInfo(QStringLiteral("Received %1 record(s): %2").arg(sent_.size()).arg(names.join(u", ")));
}

QString LibraryEditorStandIn::modeName(int mode) {
    switch (mode) {
        case 6:
            return QStringLiteral("PAD");
        case 5:
            return QStringLiteral("PART");
        case 2:
            return QStringLiteral("NEWPAD");
        case 1:
            return QStringLiteral("NEWPART");
        default:
            return {};
    }
}

void LibraryEditorStandIn::loaded(int, const QVariant& extra) {
    // A module loaded without an extra value gets mode 0, which has no name and shows as a bare
    // number.
    mode_ = extra.isValid() ? extra.toInt() : 0;
    core_.setInfo(QStringLiteral("Mode: %1 %2").arg(mode_).arg(modeName(mode_)));
}

void LibraryExplorerStandIn::buildWindow(StandInWindow& window) {
    auto* part = new QPushButton(QStringLiteral("New part"), &window);
    part->setObjectName(QStringLiteral("newPart"));
    auto* pad = new QPushButton(QStringLiteral("New padstack"), &window);
    pad->setObjectName(QStringLiteral("newPadstack"));
    window.buttons().addWidget(part);
    window.buttons().addWidget(pad);
    QObject::connect(part, &QPushButton::clicked, this, [this] { newPart(); });
    QObject::connect(pad, &QPushButton::clicked, this, [this] { newPadstack(); });
}

void LibraryExplorerStandIn::newPart() {
    core_.send(QStringLiteral("NEWPART"));
}

void LibraryExplorerStandIn::newPadstack() {
    core_.send(QStringLiteral("NEWPAD"));
}

void PrintManagerStandIn::buildWindow(StandInWindow& window) {
    auto* preview = new QPushButton(QStringLiteral("Print preview..."), &window);
    preview->setObjectName(QStringLiteral("preview"));
    window.buttons().addWidget(preview);
    // "this->" is needed because the local button variable has the same name as the method.
    QObject::connect(preview, &QPushButton::clicked, this, [this] { this->preview(); });
}

// Previews whatever circuit and page are current at the click. Any false from ShowPagePreview,
// including a missing preview function, leads to the same message.
bool PrintManagerStandIn::preview() {
    if (ShowPagePreview(core_.key(), core_.moduleName(), DB_CurHier(), DB_CurPage(), true)) return true;
    core_.message(QStringLiteral("There is no page to preview: open a project with a page first."), 64);
    return false;
}

void PrintManagerStandIn::loaded(int, const QVariant&) {
    core_.setInfo(QStringLiteral("Circuit: %1\nPage: %2").arg(currentCircuitName(), currentPageName()));
}

bool PrintManagerStandIn::handleVerb(const QString& verb, const CommandFields&) {
    if (verb != u"UP") return false;
    // loaded() ignores its arguments, so placeholders do for reading the current names again.
    loaded(0, {});
    return true;
}

}  // namespace oxl::outside
