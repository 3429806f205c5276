#pragma once
// The waveform viewer's data exchange: the viewer has no database of its own, so it asks the main program,
// through events of its module object, to store its diagrams in the project's named file
// "WAVEFORMVIEWER_DATA", to read them back, to delete them and to turn a diagram picture into a symbol and
// a part. In the other direction every published simulation result goes to the running viewer.
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

#include "oxlen_main_export.h"
#include "platform/outside/module_interfaces.h"
#include "platform/shr/waveform.h"

namespace oxl::main {

class ModuleHost;

class OXLEN_MAIN_EXPORT WaveformExchange : public QObject {
    Q_OBJECT
public:
    explicit WaveformExchange(ModuleHost& host);
    ~WaveformExchange() override;

    // Connects the handlers to the events of the viewer's module object (the host does it on creation).
    void connectViewer(com::WaveformViewerModule& viewer);
    // Creates the main program's own result object and attaches it to the process-wide hub.
    void AttachSimulationResults();
    shr::WaveformData* resultObject() const { return mw_objMcrData_.get(); }

    // The event handlers.
    void DeleteDbaseDiagrams();
    void PassDBSaveMcrDesc();
    void PassDBSaveMcrdata(int32_t CrvNo);
    void PassDataCompleted();
    void GetDbaseMcrData();
    void PassMetaFileRecords();
    void SimulationCompleted();

private:
    com::WaveformViewerModule* viewer() const;

    ModuleHost& host_;
    com::WaveformViewerModule::DiagramDescription description_;
    std::vector<shr::WaveCurve> curves_;
    std::unique_ptr<shr::WaveformData> mw_objMcrData_;
};

}  // namespace oxl::main
