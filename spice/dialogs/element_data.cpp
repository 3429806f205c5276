// Reading and writing the records of the element being edited.
#include "spice/dialogs/element_data.h"

#include <QStringList>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "shared/helpers/lookups.h"

namespace oxl::spice {

namespace sd = spicedata;

namespace {

// Component id 0, and an id the kernel cannot resolve to an object, both count as having no
// record.
bool hasRecord(int32_t component, const char* name) {
    const int32_t o = component ? C_Component(component) : 0;
    return o && OM_FindName(O_GetFileMap(o), name) != 0;
}

// A missing component or record is passed over silently, so callers need not look for the record
// first.
void deleteRecord(int32_t component, const char* name) {
    const int32_t o = component ? C_Component(component) : 0;
    if (!o) return;
    const int32_t map = O_GetFileMap(o);
    if (const int32_t f = OM_FindName(map, name)) OM_Delete(map, f);
}

}  // namespace

// Name and symbol id are filled before the definition is read, so a caller told false can still
// name the component in its message. The state fields are reset only after that point: on false
// they keep what they held, which is why the opener passes a fresh ElementEdit. Below, a status of
// 0 after a read means that a stored record was found, and only then is the matching state raised.
bool LoadElementData(int32_t component, ElementEdit& e) {
    e.ComponentId = component;
    const int32_t o = component ? C_Component(component) : 0;
    if (const char* name = o ? O_GetName(o) : nullptr) e.ComponentName = compat::fromAnsi(name).trimmed();
    KComponentRecord rec{};
    if (o && C_ReadComponent(component, rec)) e.SymbolId = rec.symbolId;
    std::vector<sd::NodeDefinition> nodes;
    if (sd::ReadComponentSpiceDef(component, e.Def, nodes) != 0) return false;
    const sd::Profiles& t = sd::ProfileTables();
    int32_t status = 1;
    e.ElementValueSet = false;
    e.NodeMapState = 0;
    e.PolyState = 0;
    const QString l = e.letter();
    // Only these letters are asked for a polynomial source; for the others PolyState stays 0 and
    // WriteElementRecords leaves that record alone.
    if (l == u"G" || l == u"E" || l == u"S" || l == u"F" || l == u"H" || l == u"W") {
        sd::ReadPolySource(status, component, e.Poly, e.PolyControls, e.PolyCoefficients);
        if (status == 0) e.PolyState = 1;
    }
    sd::ReadElementParams(status, component, t, e.Def.ParamCount, e.Def.FirstParam, e.InstParamRows);
    // 0 means no model kind was found, 1 a known kind without stored parameters, 2 stored
    // parameters read. WriteElementRecords saves the rows for 1 as well as 2.
    e.ModelState = 0;
    e.ModelParamRows.clear();
    if (!e.Def.TypeName.trimmed().isEmpty() && sd::FindModelKind(e.Def, e.ModelKind) == 0) {
        e.ModelState = 1;
        sd::ReadModelParams(status, component, t, e.ModelKind, e.ModelParamRows);
        if (status == 0) e.ModelState = 2;
    }
    e.FunctionState = 0;
    sd::ReadFunction(status, component, t, e.Function, e.FunctionRows);
    // 2 when the stored set-up flag is not 0, otherwise 1. A negative state is not produced here:
    // on writing it means that the stored function is to be deleted.
    if (status == 0) e.FunctionState = e.Function.SetupFlag != 0 ? 2 : 1;
    e.ExpressionState = 0;
    sd::ReadElementRecord(status, component, e.ElementExpression);
    if (status == 0) e.ExpressionState = 1;
    if (l == u"A") {
        e.Nodes.clear();
        // Entry 0 of the definitions is no node: the map holds nodes 1..n.
        for (size_t k = 1; k < nodes.size(); ++k)
            e.Nodes.push_back({nodes[k].PortPrefix, nodes[k].Inverted, nodes[k].Bridge});
        // The list already holds the nodes of the definition, so it is usable without a stored
        // map; NodeMapState then stays 0 and the defaults are not written unless the state is
        // raised.
        sd::ReadNodeMap(status, component, e.Nodes);
        if (status == 0) e.NodeMapState = 1;
    }
    e.ModelFileState = 0;
    sd::ReadModelFile(status, component, e.ModelFile);
    if (status == 0) e.ModelFileState = 1;
    e.ModelStringState = 0;
    sd::ReadModelString(status, component, e.ModelStrings);
    if (status == 0) e.ModelStringState = 1;
    return true;
}

// Each state above 0 lets its record be written, and a state of 0 leaves the stored record
// untouched. `check` reads the shared status, so it must come after its own save and before the
// next one, which would overwrite the result. Only status 1 counts as a failure; other values,
// such as the 2 of an all-zero function, pass.
std::vector<ElementWriteFailure> WriteElementRecords(ElementEdit& e) {
    std::vector<ElementWriteFailure> failed;
    const int32_t c = e.ComponentId;
    int32_t status = 1;
    auto check = [&](int32_t code) {
        if (status == 1) failed.push_back({code});
    };
    // Instance parameters have no state and are written on every call. The third argument
    // separates the two sets: 0 here, 1 for the model's rows.
    sd::SaveParams(status, c, 0, e.InstParamRows);
    check(140);
    if (e.ModelState > 0) {
        sd::SaveParams(status, c, 1, e.ModelParamRows);
        check(141);
    }
    if (e.FunctionState >= 1) {
        sd::SaveFunction(status, c, e.Function, e.FunctionRows);
        // A function whose values are all 0 stores nothing: the old one must not stay either.
        if (status == 2) deleteRecord(c, "!SFN");
        check(142);
    } else if (e.FunctionState < 0) {
        deleteRecord(c, "!SFN");
    }
    if (e.ExpressionState > 0) {
        // Cut to the 100 characters that ElementExpression may hold.
        sd::SaveElementRecord(status, c, e.ElementExpression.left(100));
        check(143);
    }
    if (e.NodeMapState > 0) {
        sd::SaveNodeMap(status, c, e.Nodes);
        check(145);
    }
    if (e.PolyState > 0) {
        sd::SavePolySource(status, c, e.Poly, e.PolyControls, e.PolyCoefficients);
        check(146);
    }
    if (e.ModelFileState > 0) {
        sd::SaveModelFile(status, c, e.ModelFile);
        check(147);
    }
    if (e.ModelStringState > 0) {
        sd::SaveModelString(status, c, e.ModelStrings);
        check(148);
    }
    // Cleared before the failures are looked at, so a value from an earlier Accept is not reported
    // after a failed write.
    e.ElementValueSet = false;
    if (failed.empty()) ReturnElementValue(e);
    return failed;
}

// Walks the kind's parameter definitions in order and takes the first that fits. With FirstParam
// 40, parameter 3 is definition row 42 and its value is InstParamRows[2]. A missing row or a Type
// of -1 ends the search with ElementValueSet false, and value and unit then keep their old
// contents. A fitting parameter without a value row yields 0 and still counts as set.
void ReturnElementValue(ElementEdit& e) {
    e.ElementValueSet = false;
    const sd::Profiles& t = sd::ProfileTables();
    for (int32_t i = 1; i <= e.Def.ParamCount; ++i) {
        const auto* d = spicemodels::row(t.ElementParamDefs, e.Def.FirstParam + i - 1);
        if (!d) break;
        if (d->Type == -1) break;
        if (d->Type == 1 && d->Class < 3 && d->Unit.trimmed() != u"ON/OFF") {
            e.ElementValueUnit = d->Unit;
            e.ElementValue = static_cast<size_t>(i) <= e.InstParamRows.size()
                                 ? e.InstParamRows[static_cast<size_t>(i) - 1].Value
                                 : 0;
            e.ElementValueSet = true;
            return;
        }
    }
}

// The letter in each entry is that of the edited element, not read from the component found. For
// kind R, component 12 named R5 gives "R12 [R5]". An element without a symbol id gets an empty
// list.
QStringList CopySources(const ElementEdit& e, const char* record) {
    QStringList out;
    if (!e.SymbolId) return out;
    int32_t pos = OM_GetFirst(DB_SchCompMap());
    while (const int32_t c = C_SearchSymbol(pos, e.SymbolId)) {
        if (c == e.ComponentId || !hasRecord(c, record)) continue;
        const char* name = O_GetName(C_Component(c));
        out << e.Def.Kind.trimmed() + QString::number(c) + QStringLiteral(" [") +
                   (name ? compat::fromAnsi(name).trimmed() : QString()) + u']';
    }
    return out;
}

// Looks the component up by the name in brackets, not by the number before them: in "R12 [R5]" the
// brackets are at 4 and 7, so mid(5, 2) gives "R5". An empty text, missing or reversed brackets
// and an unknown name all give 0.
int32_t CopySourceComponent(const QString& entry) {
    const qsizetype a = entry.indexOf(u'['), b = entry.indexOf(u']');
    if (entry.isEmpty() || a < 0 || b < a) return 0;
    int32_t status = 1, id = 0;
    shared::FindComponentByName(status, 0, id, entry.mid(a + 1, b - a - 1).trimmed());
    return status == 0 ? id : 0;
}

}  // namespace oxl::spice
