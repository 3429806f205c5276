/*
 * Connects components to the SPICE libraries through the third field of their part.
 * ParsePartReference reads that field as a subcircuit or a library model, and PartReferences
 * remembers the result for each part. AdoptPartSubcircuitTag uses a subcircuit reference to give
 * an untagged component its own tag with node numbering, while CheckComponentLibraries uses a
 * model reference to copy a model's parameters from a library into the component. Each of these
 * two returns false at once for a reference of the other kind.
 */
#include "spice/tools/library_import.h"

#include <vector>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/engines/spice/models/modelsymbol.h"
#include "shared/spicedata/device_fields.h"
#include "shared/spicedata/netlist.h"
#include "shared/spicedata/records.h"
#include "shared/spicedata/spice_tag.h"
#include "shared/spicedata/subindex.h"

namespace oxl::spice {
namespace {

// A name that may become part of a file path: no separators, no "..", nothing else outside a file name.
bool safeName(const QString& name) {
    // Empty passes because a family or library may be left out; ParsePartReference refuses an
    // empty subcircuit or model name itself.
    return name.isEmpty() || compat::paths::isSafeComponent(name);
}

}  // namespace

QStringList PartWords(int32_t part) {
    // The fields as written: a description of several words, or an empty field, moves no later field.
    return ReadDeviceFields(part).texts;
}

// Blanks are dropped and names upper-cased. "@amp1.linear" gives subcircuit AMP1 in family LINEAR;
// "diodes.d#1n4148" gives library DIODES, model D and suffix #1N4148. Other words return without a
// kind being set.
PartReference ParsePartReference(const QString& word3) {
    PartReference r;
    QString w = word3;
    w.remove(u' ');
    if (w.size() >= 2 && w.startsWith(u'@')) {
        QString name = w.mid(1).trimmed().toUpper();
        const qsizetype dot = name.indexOf(u'.');
        // A "." at the end names no sub-folder: nothing to adopt.
        if (dot == name.size() - 1) return r;
        if (dot >= 0) {
            r.family = name.mid(dot + 1);
            name = name.left(dot);
        }
        // A refused name discards the whole reference, so the caller never sees a family or
        // library left over from it.
        if (name.isEmpty() || !safeName(name) || !safeName(r.family)) return PartReference{};
        r.kind = PartReference::Subcircuit;
        r.subcircuit = name;
        return r;
    }
    const qsizetype hash = w.indexOf(u'#');
    if (w.size() < 3 || hash < 0) return r;
    const qsizetype dot = w.indexOf(u'.');
    // A "." after the "#" leaves no model name: no library model.
    if (dot > hash) return r;
    r.library = dot >= 0 ? w.left(dot).trimmed().toUpper() : QString();
    // Without a "." dot is -1, so the model starts at position 0: "d#1n4148" has its "#" at 1 and
    // yields mid(0, 1), which is D.
    r.model = w.mid(dot + 1, hash - dot - 1).trimmed().toUpper();
    r.suffix = w.mid(hash).trimmed().toUpper();
    if (r.model.isEmpty() || !safeName(r.library) || !safeName(r.model)) return PartReference{};
    r.kind = PartReference::Model;
    return r;
}

// Parses a part on its first request and stores the result, even for a part with fewer than three
// fields. A field changed afterwards is not noticed. The returned reference points into parts_, so
// copy it if it must outlive another call.
const PartReference& PartReferences::of(int32_t part) {
    auto it = parts_.find(part);
    if (it == parts_.end()) {
        const QStringList words = PartWords(part);
        it = parts_.insert(part, words.size() >= 3 ? ParsePartReference(words[2]) : PartReference{});
    }
    return *it;
}

// Works down a chain of conditions and writes only at the end, so the early false returns leave
// the component as it was.
bool AdoptPartSubcircuitTag(int32_t component, const PartReference& reference, uint8_t textStyle) {
    if (reference.kind != PartReference::Subcircuit) return false;
    KComponentRecord rec;
    KSymbolRecord sym;
    if (C_ReadComponent(component, rec) == 0 || rec.partId == 0 || S_ReadSymbol(rec.symbolId, sym) == 0)
        return false;
    int32_t status = 1;
    SpiceTagRec symbolTag;
    ReadSymbolSpiceTag(status, rec.symbolId, symbolTag);
    // The symbol itself must be tagged as a library subcircuit; the part then says which one.
    if (status != 0 || symbolTag.Kind.trimmed().toUpper() != u"X" ||
        symbolTag.Source.trimmed().toLower() != u"library")
        return false;
    SpiceTagRec own;
    ReadComponentSpiceTag(status, component, own);
    // Status 0 means the component already has a tag of its own, which is kept.
    if (status == 0) return false;
    QString family;
    const QString path = spicedata::FindSbcFile(reference.subcircuit, reference.family, &family);
    // The part names the family: a file of the same name in another family is another subcircuit.
    if (path.isEmpty() || family.compare(reference.family.trimmed(), Qt::CaseInsensitive) != 0) return false;
    spicedata::SubcircuitIndexRec header;
    if (!spicedata::ReadSbcHeader(path, header)) return false;
    SpiceTagRec tag;
    tag.Kind = QStringLiteral("X");
    tag.Code = reference.subcircuit;
    tag.Source = QStringLiteral("library");
    tag.Description = header.Description;
    tag.Variant = reference.family;
    // The symbol's node numbering texts: text n on the entry that node n of the subcircuit takes.
    std::vector<int32_t> entries(size_t(std::max(header.NodeCount, 0)), 0);
    const int32_t items = S_SymbolItemArray(rec.symbolId);
    for (int32_t k = 1; items && (k = OA_SearchMask(items, k, 32)) != 0; ++k) {
        KItemRecord item;
        if (I_ReadItem(OA_Object(items, k), item) != 6 || item.link == 0 || item.link > sym.entryCount)
            continue;
        bool whole = false;
        const int n = compat::fromAnsi(QByteArrayView(item.text ? item.text : "")).trimmed().toInt(&whole);
        // Text "3" linked to entry 5 sets entries[2] to 5. Texts that are no whole number or lie
        // outside the node count are ignored; when two carry the same number, the later one wins.
        if (whole && n >= 1 && n <= int(entries.size())) entries[size_t(n) - 1] = item.link;
    }
    WriteSymbolSpiceTag(status, OwnerComponent, component, tag, entries, textStyle);
    return status == 0;
}

// Returns true only when the model parameters were saved. Once the library search has begun, a
// false return comes with its reason in instanceNote; the earlier exits leave that note empty.
bool CheckComponentLibraries(int32_t component, const PartReference& reference, const ImportMessage& message,
                             QString& instanceNote, QString& libraryNote) {
    instanceNote.clear();
    libraryNote.clear();
    if (reference.kind != PartReference::Model) return false;
    const auto msg = [&](const char* english, const char* number) {
        return message ? message(english, number) : QString::fromLatin1(english);
    };
    spicedata::SpiceDefinition def;
    std::vector<spicedata::NodeDefinition> nodes;
    if (spicedata::ReadComponentSpiceDef(component, def, nodes) != 0) return false;
    spicemodels::ModelRecord model;
    // The element must be of the model type the part names. reference.model is already upper case,
    // so only the type name is converted.
    if (spicedata::FindModelKind(def, model) != 0 || model.TypeName.trimmed().toUpper() != reference.model)
        return false;
    // Type D with suffix #1N4148 gives D#1N4148, the name looked up in the libraries.
    const QString fullName = (model.TypeName.trimmed() + reference.suffix).toUpper();
    libraryNote = msg("(lib:", "3425") + reference.library + u'.' + fullName + u')';
    const spicemodels::Profiles& tables = spicedata::ProfileTables();
    int32_t status = 1;
    std::vector<spicemodels::ParamValueRow> instance, modelRows;
    spicedata::ReadElementParams(status, component, tables, def.ParamCount, def.FirstParam, instance);
    spicedata::ReadModelParams(status, component, tables, model, modelRows);
    if (status == 0) return false;

    // The model in the libraries: the named library first, else the first that holds it.
    namespace p = compat::paths;
    const QString folder = spicedata::Folders().Models;
    // This note stands if no library loads the model; it turns to "invalid" when the search names
    // a library but loading from it fails.
    QString pending = fullName + QStringLiteral(" (") + msg(" not found)", "34195");
    bool loaded = false;
    if (!folder.isEmpty() && !reference.library.isEmpty()) {
        const QString path = p::findNoCase(folder, reference.library + QStringLiteral(".SPARAM"));
        loaded = !path.isEmpty() && spicemodels::LoadModelSymbol(path, fullName);
    }
    // Also reached when the named library exists but the model could not be loaded from it.
    if (!loaded && !folder.isEmpty()) {
        const QStringList files = p::listFiles(folder, QStringLiteral("*.SPARAM"));
        int32_t index = 0;
        spicemodels::FindModelInLibraries(status, folder, files, fullName, index);
        if (status == 0 && index >= 0 && index < files.size()) {
            loaded = spicemodels::LoadModelSymbol(p::findNoCase(folder, files[index]), fullName);
            if (!loaded) pending = fullName + QStringLiteral(" (") + msg(" invalid)", "99783");
        }
    }
    if (!loaded) {
        instanceNote = pending;
        // The loaded model symbol is held by spicemodels rather than by a local variable, so it is
        // released on this path as well as at the end.
        spicemodels::DeleteModelSymbol();
        return false;
    }
    bool wrote = false;
    QString description;
    spicemodels::ModelRecord libModel;
    std::vector<spicemodels::ParamValueRow> rows;
    spicemodels::StateFileRecord stateFile;
    std::vector<spicemodels::MStringEntry> strings;
    // First of two passes. After the call with 0 only the type and kind are compared, so an
    // incompatible model is refused before the call with 1 supplies the rows to save. That second
    // call sits in a comma expression in the else-if chain: it runs first, then its status is
    // tested.
    spicemodels::LoadLibraryModel(status, 0, tables, description, libModel, rows, stateFile, strings);
    if (status != 0) {
        instanceNote = fullName + QStringLiteral(" (") + msg("unknown)", "34313");
    } else if (libModel.TypeName.trimmed().toLower() != model.TypeName.trimmed().toLower() ||
               libModel.KindText.trimmed().toLower() != model.KindText.trimmed().toLower()) {
        instanceNote = fullName + QStringLiteral(" (") + msg("incompatible)", "34135");
    } else if (spicemodels::LoadLibraryModel(status, 1, tables, description, libModel, rows, stateFile,
                                             strings),
               status != 0) {
        instanceNote = fullName + QStringLiteral(" (") + msg("invalid)", "99783");
    } else {
        // Nothing has been written to the component up to here, so the refusals above leave its
        // parameters unchanged.
        spicedata::SaveParams(status, component, 1, rows);
        if (status != 0) {
            instanceNote = fullName + QStringLiteral(" (") + msg("can't create)", "3466");
        } else {
            wrote = true;
            if (!stateFile.StateFile.trimmed().isEmpty())
                spicedata::SaveModelFile(status, component, stateFile);
            if (!strings.empty()) spicedata::SaveModelString(status, component, strings);
            // The element's model row (type -1) says a model is given.
            const auto& defs = tables.ElementParamDefs;
            // Row i of instance belongs to definition FirstParam + i. Both limits are checked, as
            // fewer rows than ParamCount may have been read. The first row of type -1 is set to 1
            // and the whole set is saved.
            for (int32_t i = 0; i < def.ParamCount && size_t(i) < instance.size(); ++i) {
                const auto* d = spicemodels::row(defs, def.FirstParam + i);
                if (!d || d->Type != -1) continue;
                instance[size_t(i)].Value = 1.0;
                spicedata::SaveParams(status, component, 0, instance);
                break;
            }
        }
    }
    spicemodels::DeleteModelSymbol();
    return wrote;
}

}  // namespace oxl::spice
