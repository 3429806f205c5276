/*
 * Draws the shown page, board, symbol or package into a small image and puts it in the viewer
 * window above a few lines of text. Each show call records ids and names in shown_, then showInfo
 * rebuilds the text, calls draw and publishes the state if the window is open. The module key
 * decides which renderer draw picks. The renderers measure a frame first and then draw it scaled
 * to fit. LibraryViewerObject owns one such module and passes its calls on to it.
 */
#include "platform/outside/viewer_window.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"

#include "platform/outside/page_print.h"
#include "platform/outside/standins.h"

namespace oxl::outside {
namespace {

constexpr QSize PictureSize(360, 240);

// The first frame is copied whole, because merging it with the zeroed start value would pull the
// box to the origin. Later ones widen it: (10,10,20,20) with (15,5,40,12) gives (10,5,40,20).
void unite(KRect& into, bool& any, const KRect& f) {
    if (!any) {
        into = f;
        any = true;
        return;
    }
    into.x1 = std::min(into.x1, f.x1);
    into.y1 = std::min(into.y1, f.y1);
    into.x2 = std::max(into.x2, f.x2);
    into.y2 = std::max(into.y2, f.y2);
}

// Draws into a fresh picture with the frame fitted to it (a tenth left free around it).
QImage renderFitted(const KRect& frame, int32_t flags, const std::function<void(int32_t)>& draw) {
    QImage image(PictureSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    auto surface = K_ImageSurface(image);
    const int32_t dc = G_GetDC(surface.get());
    // Without a device context the result is a null image, which draw shows as an empty canvas.
    if (dc <= 0) return {};
    // Subtracting as doubles keeps far-apart int32 coordinates from overflowing, and the minimum
    // of 1 gives a flat frame a usable size.
    const double w = std::max<double>(1, double(frame.x2) - frame.x1);
    const double h = std::max<double>(1, double(frame.y2) - frame.y1);
    // Frame units per pixel, rounded up so that the tighter direction still fits. A frame of 6500
    // by 2160 needs 6500/324 = 20.06 and 2160/216 = 10, so the scale is 21. The minimum of 1 means
    // a small object is not enlarged.
    const int32_t scale = std::max<int32_t>(
        1, int32_t(std::ceil(std::max(w / (PictureSize.width() * 0.9), h / (PictureSize.height() * 0.9)))));
    const KViewRecord view{scale,
                           PictureSize.width(),
                           PictureSize.height(),
                           int32_t((double(frame.x1) + frame.x2) / 2),
                           int32_t((double(frame.y1) + frame.y2) / 2),
                           flags};
    G_OpenDC(dc, view, 1);
    draw(dc);
    G_CloseDC(dc, 1);
    G_DeleteDC(dc);
    // The surface was made on this image, so it is released after its context and before the image
    // is handed out.
    surface.reset();
    return image;
}

QImage renderSymbol(int32_t id, int32_t flags) {
    // Set before both the measuring and the drawing, so that the two work from the same placement.
    S_SetCompLocation(0, 0, 0, 0);
    KRect frame{}, f{};
    bool any = false;
    // Items and entries are measured separately; either one is enough for a picture, and with
    // neither the image is null.
    if (S_FrameSymbolItems(id, -1, f)) unite(frame, any, f);
    if (S_FrameSymbolEntries(id, -1, f)) unite(frame, any, f);
    if (!any) return {};
    return renderFitted(frame, flags, [id](int32_t dc) { S_DrawSymbol(dc, id, 1, -1); });
}

// The circuit (and page) current while it draws, then the ones the other modules had.
class CurrentPlace {
public:
    CurrentPlace() : circuit_(DB_CurHier()), page_(DB_CurPage()) {}
    ~CurrentPlace() {
        // The circuit goes back first and the page is compared afterwards, since a page is chosen
        // within the current circuit. A saved 0 means there was nothing to restore.
        if (circuit_ != 0 && DB_CurHier() != circuit_) DB_SetCurHier(circuit_);
        if (page_ != 0 && DB_CurPage() != page_) DB_SetCurPage(page_);
    }

private:
    int32_t circuit_, page_;
};

// The draw calls take no circuit or page, so both must stay current until renderFitted returns.
// The guard also puts them back on the early returns.
QImage renderPage(int32_t circuit, int32_t page) {
    CurrentPlace keep;
    if (DB_SetCurHier(circuit) == 0 || DB_SetCurPage(page) == 0) return {};
    KRect frame{}, f{};
    bool any = false;
    int32_t pos = OM_GetFirst(DB_SchCompMap());
    // The search ends at id 0; negative ids are passed over without ending it.
    for (int32_t id; (id = OM_SearchOnPage(DB_SchCompMap(), pos, page)) != 0;)
        if (id > 0 && C_FrameCompItems(id, f)) unite(frame, any, f);
    pos = OM_GetFirst(DB_BranchMap());
    for (int32_t id; (id = OM_SearchOnPage(DB_BranchMap(), pos, page)) != 0;)
        if (id > 0 && B_FrameBranchLines(id, -1, f)) unite(frame, any, f);
    if (!any) return {};
    return renderFitted(frame, 0, [](int32_t dc) {
        C_DrawAllComponents(dc, 1);
        B_DrawAllBranchMask(dc, 1, 1, 1);
        J_DrawAllJunctions(dc, 1);
    });
}

// Only component items set the frame: traces and vias are drawn into it but do not widen it, and a
// board without measurable components gives a null image.
QImage renderBoard(int32_t circuit) {
    CurrentPlace keep;
    if (DB_SetCurHier(circuit) == 0) return {};
    KRect frame{}, f{};
    bool any = false;
    int32_t pos = OM_GetFirst(DB_LayCompMap());
    for (int32_t id; (id = OM_SearchMask(DB_LayCompMap(), pos, 0, 0)) != 0;)
        if (id > 0 && L_FrameCompItems(id, f)) unite(frame, any, f);
    if (!any) return {};
    return renderFitted(frame, 4, [](int32_t dc) {
        L_DrawAllComponents(dc, 1);
        T_DrawAllTraceMask(dc, 1, 1);
        V_DrawAllVias(dc, 1);
    });
}

}  // namespace

ViewerModuleStandIn::ViewerModuleStandIn(const QString& key, const QString& moduleName, QObject* parent)
    : com::PageViewerModule(parent), core_(*this, *this, key.toUpper(), moduleName) {}

ViewerModuleStandIn::~ViewerModuleStandIn() = default;

void ViewerModuleStandIn::showPage(int32_t circuitId, const QString& circuitName, const QString& pageName,
                                   int32_t pageId) {
    shown_.circuitId = circuitId;
    shown_.circuitName = circuitName;
    shown_.pageName = pageName;
    shown_.pageId = pageId;
    showing_ = true;
    showInfo();
}

// The page is cleared so that the view no longer matches a deleted page and printPage has none to
// print.
void ViewerModuleStandIn::showCircuit(int32_t circuitId, const QString& circuitName) {
    shown_.circuitId = circuitId;
    shown_.circuitName = circuitName;
    shown_.pageName.clear();
    shown_.pageId = 0;
    showing_ = true;
    showInfo();
}

// Circuit, page and label stay as they were; draw looks only at the ids its key uses.
void ViewerModuleStandIn::showObject(int32_t id, const QString& name) {
    shown_.objectId = id;
    shown_.objectName = name;
    showing_ = true;
    showInfo();
}

void ViewerModuleStandIn::buildWindow(StandInWindow& window) {
    canvas_ = new QLabel(&window);
    canvas_->setObjectName(QStringLiteral("canvas"));
    canvas_->setMinimumSize(PictureSize);
    canvas_->setAlignment(Qt::AlignCenter);
    window.content().addWidget(canvas_, 1);
    if (core_.key() == u"O2KSCHVIEWER") {
        auto* print = new QPushButton(QStringLiteral("Print..."), &window);
        print->setObjectName(QStringLiteral("print"));
        window.buttons().addWidget(print);
        QObject::connect(print, &QPushButton::clicked, this, [this] { printPage(); });
    }
}

bool ViewerModuleStandIn::printPage() {
    if (showing_ && shown_.pageId != 0 &&
        ShowPagePreview(core_.key(), core_.moduleName(), shown_.circuitId, shown_.pageId, false))
        return true;
    core_.message(QStringLiteral("No page is shown: choose View page on a page of the explorer first."), 64);
    return false;
}

void ViewerModuleStandIn::draw() {
    // Cleared first, so a missing database, an id of 0 or a failed renderer leaves a null picture
    // rather than the previous one. The padstack key matches no branch and so stays blank.
    picture_ = QImage();
    if (showing_ && DB_DataBase() != 0) {
        const QString key = core_.key();
        if (key == u"O2KSCHVIEWER" && shown_.pageId != 0)
            picture_ = renderPage(shown_.circuitId, shown_.pageId);
        else if (key == u"O2KLAYVIEWER" && shown_.circuitId != 0)
            picture_ = renderBoard(shown_.circuitId);
        else if (key == u"O2KSMBVIEWER" && shown_.objectId != 0)
            picture_ = renderSymbol(shown_.objectId, 0);
        else if (key == u"O2KPACKAGEVIEWER" && shown_.objectId != 0)
            picture_ = renderSymbol(shown_.objectId, 4);
    }
    // The canvas exists only once buildWindow has run; until then the picture is still made for
    // picture().
    if (canvas_) {
        if (picture_.isNull())
            canvas_->clear();
        else
            canvas_->setPixmap(QPixmap::fromImage(picture_));
    }
}

void ViewerModuleStandIn::refresh() {
    // Counts refreshes only; the show calls go straight to showInfo.
    ++redraws_;
    showInfo();
}

void ViewerModuleStandIn::showInfo() {
    QStringList lines;
    if (!showing_) {
        lines << QStringLiteral("(nothing shown)");
    } else {
        if (!shown_.circuitName.isEmpty() || shown_.circuitId != 0)
            lines << QStringLiteral("Circuit: %1 (id %2)").arg(shown_.circuitName).arg(shown_.circuitId);
        if (!shown_.pageName.isEmpty() || shown_.pageId != 0)
            lines << QStringLiteral("Page: %1 (id %2)").arg(shown_.pageName).arg(shown_.pageId);
        if (!shown_.objectName.isEmpty() || shown_.objectId != 0)
            lines << QStringLiteral("Object: %1 (id %2)").arg(shown_.objectName).arg(shown_.objectId);
        if (!shown_.label.isEmpty()) lines << QStringLiteral("Library: %1").arg(shown_.label);
    }
    core_.setInfo(lines.join(u'\n'));
    draw();
    if (core_.window())
        core_.window()->setWindowTitle(
            shown_.label.isEmpty() ? core_.caption() : core_.caption() + QStringLiteral(" ") + shown_.label);
    if (core_.isOpen()) core_.publishState();
}

bool ViewerModuleStandIn::handleVerb(const QString& verb, const CommandFields& command) {
    if (verb == u"DH" || verb == u"UP") {
        refresh();
        return true;
    }
    // Field 3 is the circuit name and field 4 the page name. The test for an empty page name keeps
    // a circuit view, which has no page, from matching a command whose page field is empty.
    if (verb == u"DP") {
        // The page was deleted: a view of exactly that page goes.
        if (showing_ && command.field(3) == shown_.circuitName && command.field(4) == shown_.pageName &&
            !shown_.pageName.isEmpty())
            core_.shutDown();
        return true;
    }
    // The label is replaced each time, but the object name only when a fourth field is present.
    // showing_ is untouched, so before anything is shown the label reaches the window title and
    // not the text.
    if (verb == u"LIB") {
        shown_.label = command.field(3);
        if (command.count() >= 4) shown_.objectName = command.field(4);
        showInfo();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------

namespace {
const char* viewerKey(LibraryViewerObject::Kind kind) {
    switch (kind) {
        case LibraryViewerObject::Package:
            return "O2KPACKAGEVIEWER";
        case LibraryViewerObject::Padstack:
            return "O2KPSTACKVIEWER";
        default:
            return "O2KSMBVIEWER";
    }
}
}  // namespace

LibraryViewerObject::LibraryViewerObject(Kind kind, QObject* parent) : QObject(parent) {
    const QString key = QString::fromLatin1(viewerKey(kind));
    // Created without a QObject parent, so the unique_ptr is its sole owner.
    viewer_ = std::make_unique<ViewerModuleStandIn>(key, outsideModuleName(key));
    connect(viewer_.get(), &com::ModuleClass::NotifyServer, this, &LibraryViewerObject::notifyServer);
}

LibraryViewerObject::~LibraryViewerObject() = default;

void LibraryViewerObject::setObject(int32_t id, const QString& name, int32_t, int32_t) {
    viewer_->showObject(id, name);
}

// With an empty name the object line still appears, because showInfo also accepts a nonzero id.
void LibraryViewerObject::setObject(int32_t id, int32_t, int32_t) {
    viewer_->showObject(id, QString());
}

void LibraryViewerObject::display(bool show) {
    if (show)
        viewer_->Load(0);
    else
        viewer_->ShutDown();
}

void LibraryViewerObject::notifyMe(const QString& aname, const QString& command) {
    viewer_->NotifyMe(aname, command);
}

void LibraryViewerObject::refresh() {
    viewer_->refresh();
}

}  // namespace oxl::outside
