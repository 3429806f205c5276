#pragma once
// The outside keys of the module host's table, the stand-ins with extra behaviour, and the registration
// of one factory per key in com::ModuleFactory.
#include <QStringList>

#include "oxl_outside_export.h"
#include "platform/com/module.h"
#include "platform/outside/outside_module.h"

namespace oxl::outside {

struct OutsideKey {
    const char* key;
    const char* name;  // the module's name in the window caption
};
// Every outside key that gets a stand-in (not "O2KCONVT", a program of its own, nor "O2KLSTGN").
OXL_OUTSIDE_EXPORT const std::vector<OutsideKey>& outsideKeys();
OXL_OUTSIDE_EXPORT QString outsideModuleName(const QString& key);  // "" for a key of no stand-in

// Whether the stand-ins were built in (build option OXLEN_OUTSIDE_STANDINS).
OXL_OUTSIDE_EXPORT bool standInsEnabled();
// Registers one factory per outside key; returns how many (0 when the stand-ins are switched off).
OXL_OUTSIDE_EXPORT int registerOutsideStandIns(com::ModuleFactory& factory = com::ModuleFactory::instance());
// The stand-in object of a key, whatever its class (nullptr for a key of no stand-in).
OXL_OUTSIDE_EXPORT std::shared_ptr<com::ModuleClass> createStandIn(const QString& key);

// Schematic and layout editors: "UP" and "ADDPAGE" show the current circuit and page of the project;
// "SENDTO" and a drop of library objects from the browser on the window fetch the main program's drop
// records ("DROP") and show the objects they carry.
class OXL_OUTSIDE_EXPORT EditorStandIn : public OutsideModule {
    Q_OBJECT
public:
    using OutsideModule::OutsideModule;
    QString shownCircuit() const { return circuit_; }
    QString shownPage() const { return page_; }
    // The library objects of the last Send To or drop (without the browser's empty element 0).
    const std::vector<com::BwrSearchResult>& sentRecords() const { return sent_; }
    // The schematic editor's "ADDPAGE": a new page "PAGE<n>" of the current circuit; false when there is
    // no open project.
    bool addPage();

protected:
    void buildWindow(StandInWindow& window) override;
    bool handleVerb(const QString& verb, const CommandFields& command) override;
    void loaded(int iMode, const QVariant& extra) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fetchDropRecords();

    QString circuit_, page_;
    std::vector<com::BwrSearchResult> sent_;
};

// Part and padstack editor: shows the mode of Load(iMode, m) and the records to edit.
class OXL_OUTSIDE_EXPORT LibraryEditorStandIn : public OutsideModule {
    Q_OBJECT
public:
    using OutsideModule::OutsideModule;
    int editorMode() const { return mode_; }
    static QString modeName(int mode);  // 6 "PAD", 5 "PART", 2 "NEWPAD", 1 "NEWPART", other ""

protected:
    void loaded(int iMode, const QVariant& extra) override;

private:
    int mode_ = 0;
};

// Library explorer: buttons "New part" and "New padstack" ask the main program for the part editor.
class OXL_OUTSIDE_EXPORT LibraryExplorerStandIn : public OutsideModule {
    Q_OBJECT
public:
    using OutsideModule::OutsideModule;
    void newPart();      // raises "NEWPART"
    void newPadstack();  // raises "NEWPAD"

protected:
    void buildWindow(StandInWindow& window) override;
};

// Print manager: shows the current circuit and page at Load and on "UP".
class OXL_OUTSIDE_EXPORT PrintManagerStandIn : public OutsideModule {
    Q_OBJECT
public:
    using OutsideModule::OutsideModule;

    // The preview of the current page, from which the user prints; false when there is none.
    bool preview();

protected:
    void buildWindow(StandInWindow& window) override;
    void loaded(int iMode, const QVariant& extra) override;
    bool handleVerb(const QString& verb, const CommandFields& command) override;
};

}  // namespace oxl::outside
