#pragma once
// The data of the element being edited by the element dialogs: what the opener reads for one component, the
// states the dialogs change, and the writes of Accept. The dialogs work on one ElementEdit that the opener
// fills with LoadElementData.
#include <QString>
#include <cstdint>
#include <vector>

#include "o2kspced_export.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"

namespace oxl::spice {

using spicedata::FunctionSetup;
using spicedata::ModelRecord;
using spicedata::MStringEntry;
using spicedata::NodeMapEntry;
using spicedata::ParamValueRow;
using spicedata::PolyControl;
using spicedata::PolyHead;
using spicedata::StateFileRecord;

struct ElementEdit {
    int32_t ComponentId = 0;
    QString ComponentName;
    int32_t SymbolId = 0;
    spicedata::SpiceDefinition Def;            // Kind is the element letter, TypeName the model code
    std::vector<ParamValueRow> InstParamRows;  // entry i - 1 is parameter i of the kind
    QString ElementExpression;                 // at most 100 characters
    FunctionSetup Function;
    std::vector<ParamValueRow> FunctionRows;
    ModelRecord ModelKind;
    std::vector<ParamValueRow> ModelParamRows;
    PolyHead Poly;
    std::vector<PolyControl> PolyControls;
    std::vector<double> PolyCoefficients;
    std::vector<NodeMapEntry> Nodes;
    StateFileRecord ModelFile;
    std::vector<MStringEntry> ModelStrings;
    int32_t ModelState = 0, FunctionState = 0, ExpressionState = 0, NodeMapState = 0, PolyState = 0,
            ModelFileState = 0, ModelStringState = 0;
    // Results for the opener after Accept.
    bool ElementValueSet = false;
    double ElementValue = 0;
    QString ElementValueUnit;

    QString letter() const { return Def.Kind.trimmed().toUpper(); }
    // The SPICE instance name: letter and component id.
    QString instanceName() const { return Def.Kind.trimmed() + QString::number(ComponentId); }
    // The element text of messages: instance name and " [name]".
    QString elementText() const { return instanceName() + QStringLiteral(" [") + ComponentName + u']'; }
};

// Resolves the component and reads every stored element record into `e`. False when the component has no
// SPICE definition (then `e` holds only the component).
O2KSPCED_EXPORT bool LoadElementData(int32_t component, ElementEdit& e);

// One failed write of Accept: the kernel error code and the element text.
struct ElementWriteFailure {
    int32_t code = 0;
};
// Writes the component's records in their fixed order; a failed write does not stop the later ones. Returns
// the failures; ElementValue* are set only when every write succeeded.
O2KSPCED_EXPORT std::vector<ElementWriteFailure> WriteElementRecords(ElementEdit& e);

// The element's main value: the first plain numeric parameter before the model row.
O2KSPCED_EXPORT void ReturnElementValue(ElementEdit& e);

// Components of the same symbol, other than the element's own, that hold the record: "R12 [name]" entries.
O2KSPCED_EXPORT QStringList CopySources(const ElementEdit& e, const char* record);
// The component an entry of CopySources names, 0 when the entry names none.
int32_t CopySourceComponent(const QString& entry);

}  // namespace oxl::spice
