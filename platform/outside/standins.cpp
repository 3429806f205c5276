#include "platform/outside/standins.h"

#include "oxlkrn/kernel.h"
#include "platform/outside/page_print.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/outside/text_viewer.h"
#include "platform/outside/viewer_window.h"
#include "platform/outside/waveform_viewer.h"

#ifndef OXLEN_OUTSIDE_STANDINS
#define OXLEN_OUTSIDE_STANDINS 1
#endif

namespace oxl::outside {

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
    const QString key = rawKey.toUpper();
    if (key == u"O2KSCHED" || key == u"O2KLAYED") return com::makeModule<EditorStandIn>(key, name);
    if (key == u"O2KLIBED") return com::makeModule<LibraryEditorStandIn>(key, name);
    if (key == u"O2KEXPLR") return com::makeModule<LibraryExplorerStandIn>(key, name);
    if (key == u"O2KPRNMG") return com::makeModule<PrintManagerStandIn>(key, name);
    if (key == u"O2KDIAGR") return com::makeModule<WaveformViewerStandIn>();
    if (key == u"O2KSPCVR") return com::makeModule<TextViewerStandIn>();
    if (key.endsWith(u"VIEWER")) return com::makeModule<ViewerModuleStandIn>(key, name);
    return com::makeModule<OutsideModule>(key, name);
}

int registerOutsideStandIns(com::ModuleFactory& factory) {
    if (!standInsEnabled()) return 0;
    int n = 0;
    for (const auto& k : outsideKeys()) {
        const QString key = QString::fromLatin1(k.key);
        factory.registerClass(key, [key](os::Platform&) { return createStandIn(key); });
        ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------------------------------------

void EditorStandIn::loaded(int, const QVariant&) {
    // The editor opens on the project's current circuit and page.
    core_.setInfo(QStringLiteral("Circuit: %1\nPage: %2").arg(currentCircuitName(), currentPageName()));
}

bool EditorStandIn::handleVerb(const QString& verb, const CommandFields&) {
    if (verb == u"UP" || verb == u"ADDPAGE") {
        circuit_ = currentCircuitName();
        page_ = currentPageName();
        core_.setInfo(QStringLiteral("Circuit: %1\nPage: %2").arg(circuit_, page_));
        return true;
    }
    if (verb == u"SENDTO") {
        sent_ = core_.dropRecords();
        QStringList names;
        for (const auto& r : sent_) names << r.Name;
        core_.setInfo(QStringLiteral("Received %1 record(s): %2").arg(sent_.size()).arg(names.join(u", ")));
        return true;
    }
    return false;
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
    QObject::connect(preview, &QPushButton::clicked, this, [this] { this->preview(); });
}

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
    loaded(0, {});
    return true;
}

}  // namespace oxl::outside
