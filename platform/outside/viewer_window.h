#pragma once
// The viewer classes: one small read-only window for the symbol, package, padstack, schematic and layout
// viewers. It shows the object's name, id and library label and journals the commands it receives.
// Used two ways: as a module of the host's key table (ViewerModuleStandIn) and as an object the library
// browser creates (LibraryViewerObject).
#include <QImage>
#include <memory>

class QLabel;

#include "platform/com/viewers.h"
#include "platform/outside/outside_module.h"

namespace oxl::outside {

class OXL_OUTSIDE_EXPORT ViewerModuleStandIn : public com::PageViewerModule, protected StandInBehaviour {
    Q_OBJECT
public:
    ViewerModuleStandIn(const QString& key, const QString& moduleName, QObject* parent = nullptr);
    ~ViewerModuleStandIn() override;

    QString className() const override { return core_.className(); }
    QString moduleKey() const override { return core_.key(); }
    bool Load(int iMode) override { return core_.load(iMode); }
    bool Load(int iMode, const QVariant& extra) override { return core_.load(iMode, extra); }
    void NotifyMe(const QString& Aname, const QString& sCommand) override { core_.notifyMe(Aname, sCommand); }
    void ShutDown() override { core_.shutDown(); }
    void showPage(int32_t circuitId, const QString& circuitName, const QString& pageName,
                  int32_t pageId) override;
    void showCircuit(int32_t circuitId, const QString& circuitName) override;

    // The library browser's object call: which symbol, package or padstack to show.
    void showObject(int32_t id, const QString& name);
    void refresh();  // redraws what is shown
    // The schematic viewer's print: the preview of the shown page; false when no page is shown.
    bool printPage();

    struct Shown {
        int32_t circuitId = 0, pageId = 0, objectId = 0;
        QString circuitName, pageName, objectName, label;
        bool operator==(const Shown&) const = default;
    };
    const Shown& shown() const { return shown_; }
    bool showsSomething() const { return showing_; }
    int redrawCount() const { return redraws_; }
    // The last drawing of the shown object through the kernel drawing layer (null when nothing is drawn:
    // no object, a padstack, or nothing in the design to draw).
    const QImage& picture() const { return picture_; }
    StandInCore& core() { return core_; }

protected:
    void buildWindow(StandInWindow& window) override;
    bool handleVerb(const QString& verb, const CommandFields& command) override;

private:
    void showInfo();
    void draw();
    StandInCore core_;
    QImage picture_;
    QLabel* canvas_ = nullptr;
    Shown shown_;
    bool showing_ = false;
    int redraws_ = 0;
};

// A viewer object as the library browser holds it: object call, display call, command entry, refresh and
// the event notifyServer ("SHUTDOWN" with its key when the window closes).
class OXL_OUTSIDE_EXPORT LibraryViewerObject : public QObject {
    Q_OBJECT
public:
    enum Kind { Symbol = 0, Package = 1, Padstack = 2 };
    explicit LibraryViewerObject(Kind kind, QObject* parent = nullptr);
    ~LibraryViewerObject() override;

    void setObject(int32_t id, const QString& name, int32_t a, int32_t b);  // symbol, package
    void setObject(int32_t id, int32_t a, int32_t b);                       // padstack
    void display(bool show);
    void notifyMe(const QString& aname, const QString& command);
    void refresh();

    ViewerModuleStandIn& viewer() { return *viewer_; }

signals:
    void notifyServer(const QString& aname, const QString& command);

private:
    std::unique_ptr<ViewerModuleStandIn> viewer_;
};

}  // namespace oxl::outside
