#pragma once
// The SPICE set-up of a design as binary named files of the design database: circuit records on the circuit
// (hierarchy) object, element records on the schematic component, the default bridges on the database.
// Readers never change what is stored: a short or damaged entry is dropped in memory and reported through
// status 1. Writers write the new record under a scratch name first and replace the old one only when every
// byte was written, so a failed write leaves the old record as it was and returns status 1.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "o2kspcdata_export.h"
#include "platform/engines/spice/models/modelsymbol.h"
#include "platform/engines/spice/models/profiles.h"

namespace oxl::spicedata {

using spicemodels::ModelRecord;
using spicemodels::MStringEntry;
using spicemodels::ParamValueRow;
using spicemodels::Profiles;
using spicemodels::StateFileRecord;

// ---- circuit records -------------------------------------------------------------------------------------

struct AnalysisHead {
    int32_t ResultsKind = 0, PrintFlag = 0, PlotFlag = 0, TempAsSetup = 0;
};
struct AcAnalysis {
    AnalysisHead Head;
    int32_t Variation = 2;
    double Points = 0, StartFrequency = 0, StopFrequency = 0;
};
struct DcAnalysis {
    AnalysisHead Head;
    int32_t Source1 = 0, Source2 = 0;
    double Start1 = 0, Start2 = 0, Stop1 = 0, Stop2 = 0, Step1 = 0, Step2 = 0;
};
struct DistoAnalysis {
    AnalysisHead Head;
    int32_t Variation = 2, Points = 0;
    double StartFrequency = 0, StopFrequency = 0;
    int32_t F2OverF1 = 0;
    double F2OverF1Ratio = 0;
};
struct NoiseAnalysis {
    AnalysisHead Head;
    int32_t OutputNet = 0, RefNet = 0, InputSourceKind = 0, InputSource = 0, Variation = 2;
    double Points = 0, StartFrequency = 0, StopFrequency = 0;
    int32_t PointsPerSummary = 0;
};
struct PoleZeroAnalysis {
    AnalysisHead Head;
    int32_t Kind = 0;
    int32_t Nodes[4] = {0, 0, 0, 0};
};
struct SensAnalysis {
    AnalysisHead Head;
    int32_t OutputKind = 0, Output = 0, RefNet = 0, AcSensitivity = 0, Variation = 2;
    double Points = 0, StartFrequency = 0, StopFrequency = 0;
};
struct TfAnalysis {
    AnalysisHead Head;
    int32_t OutputKind = 0, Output = 0, RefNet = 0, InputSourceKind = 0, InputSource = 0;
};
struct TranAnalysis {
    AnalysisHead Head;
    int32_t Fourier = 0;
    double Step = 0, FinalTime = 0, StartTime = 0, MaxStep = 0;
};
struct OutputVector {
    int32_t Kind = 0, Flags = 0, Target = 0, RefNet = 0;
};
struct OutputRequest {
    OutputVector Vector;
    QString ParamName;  // Text 15
};
struct OptionValue {
    int32_t Index = 0;
    double Value = 0;
    QString Name;  // Text 15
};
struct NodeVoltage {
    int32_t Net = 0;
    double Voltage = 0;
    QString NetName;  // Text 15
};
struct ResultMark {
    int32_t Flags = 0, TextX = 0, TextY = 0, Target = 0, SecondNet = 0;
    double Value1 = 0, Value2 = 0;
    int32_t Page = 0, Angle = 0, TextMode1 = 0, TextMode2 = 0, FrameX = 0, FrameY = 0, FrameWidth = 0,
            FrameHeight = 0;
    QString Text;  // display text, not stored
};
struct SubcircuitDesc {
    int32_t Reserved = 0;
    QString Name;         // Text 15
    QString Description;  // Text 25
};
struct SubcircuitNode {
    int32_t Net = 0;
    QString NodeName;      // Text 15
    QString Description;   // Text 24
    int32_t NodeType = 0;  // low 3 bytes stored
};

// The two-letter code of analysis index 1..9 ("AC" ... "TN"); "" outside.
O2KSPCDATA_EXPORT QString AnalysisCode(int32_t analysis);

// What the readers need to know of the design beyond the kernel: the element letter of a component's SPICE
// tag ("" when the component or its tag cannot be read) and whether a component's element kind has an
// instance parameter of a name. The editor installs them; without them no source or parameter is valid.
struct DesignLookups {
    std::function<QString(int32_t component)> elementLetter;
    std::function<bool(int32_t component, const QString& name)> hasInstanceParam;
};
O2KSPCDATA_EXPORT void SetDesignLookups(DesignLookups lookups);

// The records of the current circuit (DB_CurHier). status 0 done, 1 not.
O2KSPCDATA_EXPORT void ReadAnalysisAc(int32_t& status, AcAnalysis& r);
O2KSPCDATA_EXPORT void SaveAnalysisAc(int32_t& status, const AcAnalysis& r);
O2KSPCDATA_EXPORT void ReadAnalysisDc(int32_t& status, DcAnalysis& r);
O2KSPCDATA_EXPORT void SaveAnalysisDc(int32_t& status, const DcAnalysis& r);
O2KSPCDATA_EXPORT void ReadAnalysisDisto(int32_t& status, DistoAnalysis& r);
O2KSPCDATA_EXPORT void SaveAnalysisDisto(int32_t& status, const DistoAnalysis& r);
O2KSPCDATA_EXPORT void ReadAnalysisNoise(int32_t& status, NoiseAnalysis& r);
O2KSPCDATA_EXPORT void SaveAnalysisNoise(int32_t& status, const NoiseAnalysis& r);
O2KSPCDATA_EXPORT void ReadAnalysisPz(int32_t& status, PoleZeroAnalysis& r);
O2KSPCDATA_EXPORT void SaveAnalysisPz(int32_t& status, const PoleZeroAnalysis& r);
O2KSPCDATA_EXPORT void ReadAnalysisSens(int32_t& status, SensAnalysis& r);
O2KSPCDATA_EXPORT void SaveAnalysisSens(int32_t& status, const SensAnalysis& r);
O2KSPCDATA_EXPORT void ReadAnalysisTf(int32_t& status, TfAnalysis& r);
O2KSPCDATA_EXPORT void SaveAnalysisTf(int32_t& status, const TfAnalysis& r);
O2KSPCDATA_EXPORT void ReadAnalysisTran(int32_t& status, TranAnalysis& r);
O2KSPCDATA_EXPORT void SaveAnalysisTran(int32_t& status, const TranAnalysis& r);
O2KSPCDATA_EXPORT void ReadAnalysisFourier(int32_t& status, double& fundamental,
                                           std::vector<OutputVector>& list);
O2KSPCDATA_EXPORT void SaveAnalysisFourier(int32_t& status, double fundamental,
                                           const std::vector<OutputVector>& list);
// listKind 0 save, 1 print, 2 plot; analysis 1..9; options: the list's option boxes (bits 1..7).
O2KSPCDATA_EXPORT void ReadOutputRequests(int32_t& status, int32_t listKind, int32_t analysis,
                                          int32_t& options, std::vector<OutputRequest>& list);
O2KSPCDATA_EXPORT void SaveOutputRequests(int32_t& status, int32_t listKind, int32_t analysis,
                                          int32_t options, const std::vector<OutputRequest>& list);
// The list holds one entry per option of `tables.SimOptions`.
O2KSPCDATA_EXPORT void ReadOptions(int32_t& status, const Profiles& tables, std::vector<OptionValue>& list);
O2KSPCDATA_EXPORT void SaveOptions(int32_t& status, const std::vector<OptionValue>& list);
// kind 0 "!SIC", 1 "!SVG". `stored`, when given, tells whether the circuit holds the record at all: an empty
// record is not the same as none (the netlist writes a bare line for it).
O2KSPCDATA_EXPORT void ReadNodesetIc(int32_t& status, int32_t kind, std::vector<NodeVoltage>& list,
                                     bool* stored = nullptr);
O2KSPCDATA_EXPORT void SaveNodesetIc(int32_t& status, int32_t kind, const std::vector<NodeVoltage>& list);
O2KSPCDATA_EXPORT void ReadTemperatures(int32_t& status, std::vector<double>& list);
O2KSPCDATA_EXPORT void SaveTemperatures(int32_t& status, const std::vector<double>& list);
O2KSPCDATA_EXPORT void ReadNodeMarks(int32_t& status, std::vector<ResultMark>& list);
O2KSPCDATA_EXPORT void SaveNodeMarks(int32_t& status, const std::vector<ResultMark>& list);
O2KSPCDATA_EXPORT void ReadSubcircuitDesc(int32_t& status, SubcircuitDesc& r);
O2KSPCDATA_EXPORT void SaveSubcircuitDesc(int32_t& status, const SubcircuitDesc& r);
O2KSPCDATA_EXPORT void ReadSubcircuitNodes(int32_t& status, std::vector<SubcircuitNode>& list);
O2KSPCDATA_EXPORT void SaveSubcircuitNodes(int32_t& status, const std::vector<SubcircuitNode>& list);

// ---- element records -------------------------------------------------------------------------------------

struct FunctionSetup {
    QString Code, Description;
    int32_t Repeat = 0, TableValue = 0, SetupFlag = 0, ParamCount = 0, FirstParam = 0;
};
struct PolyHead {
    int32_t Kind = 0, ControlCount = 0, CoefficientCount = 0;
};
struct PolyControl {
    int32_t First = 0, Second = 0;
};
// The stored part of one node definition of an element.
struct NodeMapEntry {
    QString PortPrefix;  // Text 5
    int32_t Inverted = 0;
    QString Bridge;  // Text 47
};
// Stored as Text 15 each (cut names, as older records hold them only), then Text 47 each (the whole names).
struct InsertedBridges {
    QString AdcBridge = QStringLiteral("ADC_BRIDGE#TTL");
    QString DacBridge = QStringLiteral("DAC_BRIDGE#TTL");
};

O2KSPCDATA_EXPORT void ReadElementRecord(int32_t& status, int32_t component, QString& expression);
O2KSPCDATA_EXPORT void SaveElementRecord(int32_t& status, int32_t component, const QString& expression);
// Rows 1..paramCount of the element kind whose definitions start at `firstParam` (ElementParamDefs).
O2KSPCDATA_EXPORT void ReadElementParams(int32_t& status, int32_t component, const Profiles& tables,
                                         int32_t paramCount, int32_t firstParam,
                                         std::vector<ParamValueRow>& rows);
// The same rows for a pass over many components (the netlist): names are not read, the record's bytes go
// through `buffer`, which the caller keeps from one component to the next, and older-scheme records are moved
// first only when `migrate` is set (see AnyOlderSchemeRecord).
O2KSPCDATA_EXPORT void ReadElementParamValues(int32_t& status, int32_t component, const Profiles& tables,
                                              int32_t paramCount, int32_t firstParam,
                                              std::vector<ParamValueRow>& rows, std::string& buffer,
                                              bool migrate);
// True when the database holds a record of the older storage scheme whose name starts with `recordName`
// (one that MigrateSpiceFile would move).
O2KSPCDATA_EXPORT bool AnyOlderSchemeRecord(const QString& recordName);
O2KSPCDATA_EXPORT void ReadModelParams(int32_t& status, int32_t component, const Profiles& tables,
                                       const ModelRecord& model, std::vector<ParamValueRow>& rows);
// which 0 "!SEP", else "!SMP". Sets DefIndex of every stored row to its position.
O2KSPCDATA_EXPORT void SaveParams(int32_t& status, int32_t component, int32_t which,
                                  std::vector<ParamValueRow>& rows);
O2KSPCDATA_EXPORT void ReadModelString(int32_t& status, int32_t component, std::vector<MStringEntry>& list);
O2KSPCDATA_EXPORT void SaveModelString(int32_t& status, int32_t component,
                                       const std::vector<MStringEntry>& list);
O2KSPCDATA_EXPORT void ReadFunction(int32_t& status, int32_t component, const Profiles& tables,
                                    FunctionSetup& setup, std::vector<ParamValueRow>& rows);
// status 2: every value 0, nothing stored.
O2KSPCDATA_EXPORT void SaveFunction(int32_t& status, int32_t component, const FunctionSetup& setup,
                                    std::vector<ParamValueRow>& rows);
O2KSPCDATA_EXPORT void LoadFunctionDefaults(int32_t& status, const Profiles& tables, FunctionSetup& setup,
                                            std::vector<ParamValueRow>& rows);
O2KSPCDATA_EXPORT void ReadPolySource(int32_t& status, int32_t component, PolyHead& head,
                                      std::vector<PolyControl>& controls, std::vector<double>& coefficients);
O2KSPCDATA_EXPORT void SavePolySource(int32_t& status, int32_t component, PolyHead& head,
                                      const std::vector<PolyControl>& controls,
                                      const std::vector<double>& coefficients);
// status 2: the record names a file that cannot be opened (the state file is blanked).
// The largest state file a model may name: a larger one, like a folder, FIFO or device, reads status 2.
inline constexpr qint64 kMaxStateFileBytes = qint64(256) << 20;
O2KSPCDATA_EXPORT void ReadModelFile(int32_t& status, int32_t component, StateFileRecord& record);
O2KSPCDATA_EXPORT void SaveModelFile(int32_t& status, int32_t component, const StateFileRecord& record);
// `nodes` holds the element's node definitions with their profile bridges; a stored map of another node count
// is not applied (status 1).
O2KSPCDATA_EXPORT void ReadNodeMap(int32_t& status, int32_t component, std::vector<NodeMapEntry>& nodes);
O2KSPCDATA_EXPORT void SaveNodeMap(int32_t& status, int32_t component,
                                   const std::vector<NodeMapEntry>& nodes);
O2KSPCDATA_EXPORT void ReadInsertedBridges(int32_t& status, InsertedBridges& record);
O2KSPCDATA_EXPORT void SaveInsertedBridges(int32_t& status, const InsertedBridges& record);

// Moves a record of the older storage scheme (database file named record + circuit code [+ component]) onto
// its owner under the plain name, when the owner has none of that name yet. The old record is deleted only
// after its copy has read back equal; with a current circuit outside 1 to 99 (the flat simulation circuit,
// or a number whose two-digit code another circuit owns) nothing is moved or deleted.
O2KSPCDATA_EXPORT void MigrateSpiceFile(const QString& recordName, int32_t component);

}  // namespace oxl::spicedata
