#pragma once
// The classes of the outside modules that the main program calls beyond the common module contract: the
// schematic and layout viewers and the waveform viewer. The host reaches them with qobject_cast from its
// ModuleClass field. (They belong beside ModuleClass; they live here until the module contract takes them.)
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "oxl_outside_export.h"
#include "platform/com/module.h"
#include "platform/shr/waveform.h"

namespace oxl::com {

class OXL_OUTSIDE_EXPORT PageViewerModule : public ModuleClass {  // "O2KSCHVIEWER", "O2KLAYVIEWER"
    Q_OBJECT
public:
    explicit PageViewerModule(QObject* parent = nullptr);
    ~PageViewerModule() override;
    virtual void showPage(int32_t circuitId, const QString& circuitName, const QString& pageName,
                          int32_t pageId) = 0;
    virtual void showCircuit(int32_t circuitId, const QString& circuitName) = 0;
};

class OXL_OUTSIDE_EXPORT WaveformViewerModule : public ModuleClass {  // "O2KDIAGR"
    Q_OBJECT
public:
    struct DiagramDescription {
        int32_t curveCount = 0;
        QString name;
        int32_t analysisType = 0, dataKind = 0;
    };
    struct MetaFileRecord {  // bytes 0..lastIndex
        QString name;
        int32_t first = 0;
        int32_t lastIndex = -1;
        QByteArray bytes;
    };

    explicit WaveformViewerModule(QObject* parent = nullptr);
    ~WaveformViewerModule() override;

    virtual void SetAutoHelp(int32_t flag) = 0;  // before Load, and when the flag changes
    virtual void SetCurves(const std::vector<shr::WaveCurve>& curves) = 0;
    virtual void SetDiagramName(const QString& name) = 0;
    virtual void SetAnalysisType(int32_t type) = 0;
    virtual void SetDataKind(int32_t kind) = 0;
    virtual void ShowDiagram() = 0;                // a simulation's set: show it
    virtual void StoreDiagram(int32_t index) = 0;  // a stored set read back from the project, 0-based
    virtual void NoStoredDiagrams() = 0;
    virtual DiagramDescription GetDiagramDescription() = 0;
    virtual shr::WaveCurve GetCurve() = 0;  // the curve named by the last PassDBSaveMcrdata
    virtual MetaFileRecord GetMetaFile() = 0;

signals:                         // handled by the main program, in this order for a save:
    void DeleteDbaseDiagrams();  // then per diagram PassDBSaveMcrDesc,
    void PassDBSaveMcrDesc();    // PassDBSaveMcrdata(0..C-1), PassDataCompleted
    void PassDBSaveMcrdata(int32_t CrvNo);
    void PassDataCompleted();
    void GetDbaseMcrData();
    void PassMetaFileRecords();
};

}  // namespace oxl::com
