#include "platform/outside/viewer_window.h"

#include <QLabel>

#include "platform/outside/standins.h"

namespace oxl::outside {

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

void ViewerModuleStandIn::showCircuit(int32_t circuitId, const QString& circuitName) {
    shown_.circuitId = circuitId;
    shown_.circuitName = circuitName;
    shown_.pageName.clear();
    shown_.pageId = 0;
    showing_ = true;
    showInfo();
}

void ViewerModuleStandIn::showObject(int32_t id, const QString& name) {
    shown_.objectId = id;
    shown_.objectName = name;
    showing_ = true;
    showInfo();
}

void ViewerModuleStandIn::refresh() {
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
    if (verb == u"DP") {
        // The page was deleted: a view of exactly that page goes.
        if (showing_ && command.field(3) == shown_.circuitName && command.field(4) == shown_.pageName &&
            !shown_.pageName.isEmpty())
            core_.shutDown();
        return true;
    }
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
    viewer_ = std::make_unique<ViewerModuleStandIn>(key, outsideModuleName(key));
    connect(viewer_.get(), &com::ModuleClass::NotifyServer, this, &LibraryViewerObject::notifyServer);
}

LibraryViewerObject::~LibraryViewerObject() = default;

void LibraryViewerObject::setObject(int32_t id, const QString& name, int32_t, int32_t) {
    viewer_->showObject(id, name);
}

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
