// Component parameters: the pending set of the parameter window, the component's "MIXSIM_WORK", and the two
// library kinds: ".MPARAM" entries of this engine and ".SPARAM" SPICE models.
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/engines/mixsim/params.h"
#include "platform/engines/mixsim/text.h"
#include "platform/engines/spice/models/modelsymbol.h"
#include "platform/engines/spice/models/profiles.h"
#include "platform/shr/settings.h"

namespace oxl::mm {

namespace {

// Number in the design's symbol map under which a library entry is held while it is read or
// written. It must belong to no real symbol, because removeScratch deletes whatever stands there.
constexpr int32_t kScratchSymbol = -98;
constexpr const char* kLibrarySignature = "OxlenSLL20";

// The parameter set being edited. MM_GetSimParamCount fills it, and MM_ParamAccept or
// MM_ParamCancel resets it. `values` must hold a row for each of the function's parameters, in the
// same order: callers check an index against `params` and then use it on `values`. `function`
// points into functionCatalogue(), so that vector must not be rebuilt while a set is active.
struct Pending {
    bool active = false;
    int32_t component = 0;
    const SimFunction* function = nullptr;
    std::vector<std::pair<std::string, std::string>> values;
    std::string note;  // model parameters a SPICE model had but the function has not
};

Pending& pending() {
    static Pending p;
    return p;
}

// An empty path means no folder was set; MM_Device then falls back to the settings.
std::filesystem::path& profileFolder() {
    static std::filesystem::path folder;
    return folder;
}

std::string upper(std::string s) {
    // The cast matters for bytes above 127: std::toupper is undefined for a negative char.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A value set from a cell keeps every digit the cell held.
std::string formatValue(double v) {
    return text::singleText(v);
}

const SimFunction* functionOf(int32_t number) {
    for (const SimFunction& f : functionCatalogue())
        if (f.number == number) return &f;
    return nullptr;
}

// Function 12 with R = 1k gives the lines "OXMMW 1", "FUNC=12" and "P.R=1k". Names and values go
// in unescaped, so a line break inside one would split its line.
std::string workText(const Pending& p) {
    std::string text = "OXMMW 1\nFUNC=" + std::to_string(p.function ? p.function->number : 0) + "\n";
    for (const auto& [name, value] : p.values) text += "P." + name + "=" + value + "\n";
    return text;
}

// Names match regardless of case. An unknown name changes nothing, so the rows keep matching the
// function's parameters one to one.
void setPending(const std::string& name, const std::string& value) {
    for (auto& [n, v] : pending().values)
        if (upper(n) == upper(name)) v = value;
}

void removeScratch() {
    // Testing for the symbol first lets callers clean up without knowing whether a load or
    // creation succeeded.
    if (S_Symbol(kScratchSymbol)) OM_Delete(DB_SymbMap(), kScratchSymbol);
}

std::string libraryPath(std::string_view folder, std::string_view file) {
    std::filesystem::path p(std::string{folder});
    // With an empty `file`, `folder` is itself the whole path of the library, which is how the
    // reading calls use it. An absolute `file` would replace `folder` entirely.
    if (!file.empty()) p /= std::string(file);
    const QString resolved = compat::paths::resolvePathNoCase(QString::fromStdString(p.string()));
    // When the lookup yields nothing the joined path is returned as it is, so a caller still gets
    // a usable name.
    return resolved.isEmpty() ? p.string() : resolved.toStdString();
}

// The payload of an ".MPARAM" entry, empty when it cannot be read.
std::string readMparam(const std::string& path, std::string_view entry) {
    const int32_t lib = E_OpenLibrary(path.c_str(), kLibrarySignature, 0);
    if (!lib) return {};
    std::string text;
    const int32_t handle = E_OpenLibToRead(lib, std::string(entry).c_str());
    if (handle && S_LoadSymbol(kScratchSymbol, handle) == kScratchSymbol) {
        const int32_t object = S_Symbol(kScratchSymbol);
        const int32_t map = O_GetFileMap(object);
        const int32_t file = map ? OM_FindName(map, "MIXSIM_WORK") : 0;
        const int32_t length = file > 0 ? FO_GetLength(object, file) : 0;
        if (length > 0) {
            text.resize(size_t(length));
            FO_Seek(object, file, 0, 0);
            // A short read drops the whole text, so a cut-off payload cannot pass for a complete
            // one with fewer values.
            if (FO_Read(object, file, text.data(), length) != length) text.clear();
        }
    }
    removeScratch();
    E_CloseLibrary(lib);
    return text;
}

// Builds a scratch symbol whose "MIXSIM_WORK" file holds the payload, then saves that symbol as
// the entry. The library is opened after the payload is completely written, so a failure before
// that leaves it untouched.
bool writeMparam(const std::string& path, const std::string& entry, const std::string& payload) {
    removeScratch();
    bool ok = false;
    if (S_CreateSymbol(kScratchSymbol, entry.c_str()) == kScratchSymbol) {
        const int32_t object = S_Symbol(kScratchSymbol);
        const int32_t file = FO_CreateFile(object, 0, "MIXSIM_WORK");
        if (file > 0 &&
            FO_Write(object, file, payload.data(), int32_t(payload.size())) == int32_t(payload.size())) {
            const int32_t lib = E_OpenLibrary(path.c_str(), kLibrarySignature, -1);
            if (lib) {
                const int32_t write = E_OpenLibToWrite(lib, entry.c_str());
                // Saving the symbol is not enough for success: the result is true when closing the
                // written entry succeeds too.
                if (write && S_SaveSymbol(kScratchSymbol, write)) ok = E_CloseLibWrite(lib) != 0;
                E_CloseLibrary(lib);
            }
        }
    }
    removeScratch();
    return ok;
}

// Value of the first line that begins with "key=": "DESC" finds "Fast diode" in "DESC=Fast diode".
// The match is at the line start, so "MODEL" does not hit "P.MODEL=". A missing key and an empty
// value both give an empty string.
std::string keyLine(const std::string& text, const std::string& key) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return {};
}

}  // namespace

void setSpiceProfileFolder(const std::filesystem::path& folder) {
    profileFolder() = folder;
}

std::string mparamEntryName(int32_t function, std::string_view id) {
    // An id that already has a '#' is taken as a full entry name, so a name such as "12#FAST" does
    // not get a second prefix. Otherwise function 12 with "FAST" gives "12#FAST", and function -3
    // gives "M3#FAST".
    if (id.find('#') != std::string_view::npos) return std::string(id);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    // GCC 12 falsely reports the string copies it inlines here (a known false positive).
    return (function < 0 ? "M" + std::to_string(-function) : std::to_string(function)) + "#" +
           std::string(id);
#pragma GCC diagnostic pop
}

// The payload begins with the same lines as a component's work text, so MM_Device can read it with
// parseComponentWork. The DESC, MODEL and SIMFN lines after them are what MM_GetParamValues picks
// out.
bool writeMparamEntry(const std::filesystem::path& library, int32_t function, std::string_view id,
                      const std::vector<std::pair<std::string, std::string>>& values, std::string_view desc,
                      std::string_view model) {
    std::string payload = "OXMMW 1\nFUNC=" + std::to_string(function) + "\n";
    for (const auto& [name, value] : values) payload += "P." + name + "=" + value + "\n";
    // keyLine stops at the line end, so a description or model name with a line break would come
    // back cut at the break.
    payload += "DESC=" + std::string(desc) + "\nMODEL=" + std::string(model) +
               "\nSIMFN=" + std::to_string(function) + "\n";
    return writeMparam(library.string(), mparamEntryName(function, id), payload);
}

// ---- the pending set ----

int32_t MM_GetSimParamCount(const ProbeRecord& probe, std::string& description) {
    // Starts a new pending set. Returns -1 when the symbol's simulation code has no function in
    // the catalogue, and 0 when there is no readable component or no translation. A function
    // without parameters also returns 0, but its set is active.
    Pending& p = pending();
    // Resetting comes first, so edits not yet accepted are lost even when this call then fails.
    p = Pending{};
    description.clear();
    int32_t component = probe.component;
    // Without a component number the probe's point decides, within its pick distance.
    if (!component) {
        int32_t entry = 0;
        component = C_CoverComponent(probe.x, probe.y, probe.pickDistance, entry, 0, 0, 0);
    }
    KComponentRecord rec;
    KSymbolRecord sym;
    if (!component || !C_ReadComponent(component, rec) || !S_ReadSymbol(rec.symbolId, sym)) return 0;
    const SimFunction* f = functionOf(sym.simCode);
    if (!f) return -1;
    if (!hasTranslation()) return 0;
    p.active = true;
    p.component = component;
    p.function = f;
    int32_t stored = 0;
    const auto work = parseComponentWork(readComponentWork(component), &stored);
    // Values stored for another function are ignored: with FUNC=7 stored and a symbol now using
    // function 12, the set is resolved from an empty list. A stored number of 0 is accepted for
    // any function.
    p.values = resolveValues(*f, stored == 0 || stored == f->number ? work : decltype(work){});
    description = f->description;
    return int32_t(f->params.size());
}

int MM_SimSample(int32_t i, std::string& sample, int32_t mode) {
    (void)mode;
    const Pending& p = pending();
    // An index past the end returns 0 and leaves `sample` untouched.
    if (!p.active || i < 0 || size_t(i) >= p.function->params.size()) return 0;
    const SfParam& param = p.function->params[size_t(i)];
    // Fields are separated by tabs, with the unit and choices added to the description: "TYPE",
    // "NPN" and "Polarity {NPN,PNP}" for a choice without a unit.
    sample = param.name + "\t" + p.values[size_t(i)].second + "\t" + param.description;
    if (!param.unit.empty()) sample += " [" + param.unit + "]";
    if (param.kind == SfParamKind::Choice) {
        sample += " {";
        for (size_t k = 0; k < param.choices.size(); ++k) sample += (k ? "," : "") + param.choices[k];
        sample += "}";
    }
    return 1;
}

int MM_DropDownListSel(int32_t param, int32_t choice) {
    Pending& p = pending();
    if (!p.active || param < 0 || size_t(param) >= p.function->params.size()) return 0;
    const SfParam& def = p.function->params[size_t(param)];
    if (def.kind != SfParamKind::Choice || choice < 0 || size_t(choice) >= def.choices.size()) return 0;
    p.values[size_t(param)].second = def.choices[size_t(choice)];
    // A preset belonging to the choice overwrites the parameters it names, including values the
    // user has just typed. This runs after the choice itself is stored, and where presets overlap
    // the later one wins.
    for (const SfPreset& preset : def.presets)
        if (upper(preset.choice) == upper(def.choices[size_t(choice)]))
            for (const auto& [name, value] : preset.values) setPending(name, value);
    return 1;
}

// Takes number parameters; a choice is refused here and has to go through MM_DropDownListSel. The
// value's range is not checked.
int MM_SetParamValue(float value, int32_t param) {
    Pending& p = pending();
    if (!p.active || param < 0 || size_t(param) >= p.function->params.size() ||
        p.function->params[size_t(param)].kind != SfParamKind::Number)
        return 0;
    p.values[size_t(param)].second = formatValue(value);
    return 1;
}

int MM_ParamAccept(int32_t componentId) {
    Pending& p = pending();
    if (!p.active) return 0;
    // A nonzero `componentId` redirects the set to another component than the one it was opened
    // for.
    const int32_t id = componentId ? componentId : p.component;
    const bool ok = writeComponentWork(id, workText(p));
    // The set ends even when the write failed, so another attempt has to begin with
    // MM_GetSimParamCount.
    p = Pending{};
    return ok ? 1 : 0;
}

int MM_ParamCancel() {
    pending() = Pending{};
    return 1;
}

// Describes a library entry without needing or changing the pending set. The entry is tried as
// this engine's own kind first, recognised by its "OXMMW 1" start, and then as a SPICE model. On
// failure all four texts are empty.
int MM_GetParamValues(std::string& desc, std::string& code, std::string& variant, std::string& simFunction,
                      std::string_view entry, std::string_view library) {
    desc.clear();
    code.clear();
    variant.clear();
    simFunction.clear();
    const std::string path = libraryPath(library, {});
    const std::string payload = readMparam(path, entry);
    if (!payload.empty() && payload.rfind("OXMMW 1", 0) == 0) {
        desc = keyLine(payload, "DESC");
        code = keyLine(payload, "MODEL");
        simFunction = keyLine(payload, "SIMFN");
        const size_t hash = entry.find('#');
        // The variant is the part behind the '#': "12#FAST" gives "FAST", and a name without '#'
        // is used whole.
        variant = hash == std::string_view::npos ? std::string(entry) : std::string(entry.substr(hash + 1));
        return 1;
    }
    removeScratch();
    // A SPICE model entry.
    spicemodels::Profiles tables;
    int32_t status = 1;
    if (!profileFolder().empty())
        spicemodels::ParseModelProfile(
            status, QString::fromStdString((profileFolder() / "models.spc").string()), tables);
    spicemodels::LibraryModel model;
    spicemodels::ReadLibraryModel(status, QString::fromStdString(path),
                                  compat::fromAnsi(QByteArrayView(entry.data(), qsizetype(entry.size()))),
                                  tables, model);
    if (status != 0) return 0;
    desc = compat::toAnsi(model.Description).toStdString();
    code = compat::toAnsi(model.Model.TypeName.trimmed()).toStdString();
    const size_t hash = entry.find('#');
    variant = hash == std::string_view::npos ? std::string(entry) : std::string(entry.substr(hash + 1));
    return 1;
}

// Loads a library entry into the pending set: kind 1 reads an entry of this engine, any other kind
// a SPICE model. The component itself changes at MM_ParamAccept.
int MM_Device(std::string_view entry, std::string_view library, int32_t paramCount, int16_t kind) {
    (void)paramCount;
    Pending& p = pending();
    if (!p.active) return 0;
    const std::string path = libraryPath(library, {});
    if (kind == 1) {
        const std::string payload = readMparam(path, entry);
        int32_t stored = 0;
        const auto values = parseComponentWork(payload, &stored);
        // Checked before any value is copied, so an entry for another function leaves the set as
        // it was.
        if (payload.empty() || stored != p.function->number) return 0;
        // The entry is merged in: parameters it does not name keep their pending values.
        for (const auto& [name, value] : values) setPending(name, value);
        return 1;
    }
    spicemodels::Profiles tables;
    int32_t status = 1;
    std::filesystem::path folder = profileFolder();
    if (folder.empty()) {
        shr::SettingsService settings;
        const QString sys =
            settings.ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("SysDir"), QString());
        folder = compat::paths::resolvePathNoCase(sys.trimmed()).toStdString();
    }
    spicemodels::ParseModelProfile(status, QString::fromStdString((folder / "models.spc").string()), tables);
    // The profile tables are required here, because the rows below find their keywords through
    // them.
    if (status != 0) return 0;
    spicemodels::LibraryModel model;
    spicemodels::ReadLibraryModel(status, QString::fromStdString(path),
                                  compat::fromAnsi(QByteArrayView(entry.data(), qsizetype(entry.size()))),
                                  tables, model);
    removeScratch();
    if (status != 0) return 0;
    std::vector<std::string> unmatched;
    int taken = 0;
    for (const spicemodels::ParamValueRow& row : model.Rows) {
        const spicemodels::ModelParamRec* kw = spicemodels::row(tables.ModelParamDefs, row.DefIndex);
        if (!kw || !spicemodels::IsStoredModelRow(row)) continue;
        std::string name = compat::toAnsi(kw->Keyword.trimmed()).toStdString();
        // A keyword may carry its equals sign: "BF=" becomes "BF" so that it can match the
        // function's parameter name.
        if (!name.empty() && name.back() == '=') name.pop_back();
        const SfParam* def = p.function->param(name);
        if (def && def->kind == SfParamKind::Number) {
            setPending(def->name, formatValue(row.Value));
            ++taken;
        } else if (!name.empty()) {
            // Names the function lacks end up here, and so do names it has as a choice, since a
            // model row supplies a number.
            unmatched.push_back(name);
        }
    }
    p.note.clear();
    // The first name gets the heading and later ones a comma: BV and TT give "Not taken: BV,TT".
    for (const std::string& n : unmatched) p.note += (p.note.empty() ? "Not taken: " : ",") + n;
    // With no value taken the call returns 0, yet the note still lists the names that found no
    // place.
    return taken > 0 ? 1 : 0;
}

// Stores the pending values as a library entry and leaves the set active, so it can still be
// edited, accepted or cancelled.
int MM_SimSaveParam(std::string_view entry, std::string_view model, std::string_view desc,
                    std::string_view fileName, std::string_view library) {
    const Pending& p = pending();
    if (!p.active) return 0;
    std::filesystem::path path = libraryPath(library, fileName);
    return writeMparamEntry(path, p.function->number, entry, p.values, desc, model) ? 1 : 0;
}

std::string pendingNote() {
    // The note is part of the pending set, so accepting, cancelling or selecting a component
    // clears it. Read it before those calls.
    return pending().note;
}

// ---- swept parameters of the analysis records ----

namespace {

// Comma-separated names of the component's number parameters; choices are left out because they
// have no numeric value to vary. It looks at the component's symbol and does not touch the pending
// set.
std::string numericNames(int32_t component) {
    KComponentRecord rec;
    KSymbolRecord sym;
    if (!component || !C_ReadComponent(component, rec) || !S_ReadSymbol(rec.symbolId, sym)) return {};
    const SimFunction* f = functionOf(sym.simCode);
    if (!f) return {};
    std::string list;
    for (const SfParam& p : f->params)
        if (p.kind == SfParamKind::Number) list += (list.empty() ? "" : ",") + p.name;
    return list;
}

}  // namespace

int MM_GetDCSweepCompParam(std::string& list, int32_t which) {
    DCSim dc;
    MM_DCSim_GetValue(dc);
    // A `which` of 0 means the first component of the sweep, any other value the second. With none
    // chosen its number is 0, the list is empty and the call returns 0.
    list = numericNames(which == 0 ? dc.comp1 : dc.comp2);
    return list.empty() ? 0 : 1;
}

int MM_MCGetCompParam(std::string& list, int32_t which) {
    MonteCarlo mc;
    MM_MonteCarlo_GetValue(mc);
    // The components come from the Monte Carlo record, so they must be stored there before the
    // names are asked for.
    list = numericNames(which == 0 ? mc.comp1 : mc.comp2);
    return list.empty() ? 0 : 1;
}

int MM_GetParamAnalysisSweepCompParam(std::string& list) {
    ParamAnalysis pa;
    MM_ParamAnalysis_GetValue(pa);
    // A parameter analysis has a single component, hence no `which` here.
    list = numericNames(pa.comp);
    return list.empty() ? 0 : 1;
}

}  // namespace oxl::mm
