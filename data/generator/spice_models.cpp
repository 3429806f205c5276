/*
 * Builds two SPICE model libraries from the tables of values below. writeSpiceModelLibraries
 * parses the profile "models.spc" first, because the model kinds and the parameter keywords are
 * both looked up in it. It then opens a scratch database and runs writeLibrary once per table.
 * Each model starts as the parameter rows of its kind, has the listed values put over them and is
 * stored under its name. The first failure ends the run with its reason in the error string.
 */
#include "data/generator/spice_models.h"

#include <QDir>
#include <QFile>
#include <QString>

#include "oxlkrn/kernel.h"
#include "platform/engines/spice/models/modelsymbol.h"

namespace oxl::data {

namespace {

using namespace oxl::spicemodels;

// The kind and family together select the model's row in the profile. The values list just the
// parameters to set; rows not listed stay as BuildModelRows made them.
struct Model {
    const char* name;
    const char* kind;
    const char* family;
    const char* description;
    std::vector<std::pair<const char*, double>> values;  // keyword → value
};

// Keywords are compared whole, so the trailing "=" is part of the match; upper and lower case do
// not matter.
const std::vector<Model> kStandard = {
    {"D#GENERIC", "D", "", "Generic silicon diode", {{"IS=", 1e-14}, {"N=", 1}, {"RS=", 1}}},
    {"NPN#GENERIC", "NPN", "", "Generic NPN transistor", {{"IS=", 1e-16}, {"BF=", 100}, {"VAF=", 100}}},
    {"PNP#GENERIC", "PNP", "", "Generic PNP transistor", {{"IS=", 1e-16}, {"BF=", 100}, {"VAF=", 100}}},
    {"NMOS#GENERIC", "NMOS", "1", "Generic N-channel MOSFET", {{"LEVEL=", 1}, {"VTO=", 0.7}, {"KP=", 2e-5}}},
    {"PMOS#GENERIC", "PMOS", "1", "Generic P-channel MOSFET", {{"LEVEL=", 1}, {"VTO=", -0.7}, {"KP=", 1e-5}}},
};
// The CMOS5 output bridge has the one zero in these tables, out_low, which takes the always-write
// branch in writeLibrary.
const std::vector<Model> kMixMode = {
    {"ADC_BRIDGE#TTL",
     "ADC_BRIDGE",
     "",
     "TTL input levels",
     {{"in_low=", 0.8}, {"in_high=", 2.0}, {"rise_delay=", 1e-9}, {"fall_delay=", 1e-9}}},
    {"DAC_BRIDGE#TTL",
     "DAC_BRIDGE",
     "",
     "TTL output levels",
     {{"out_low=", 0.2}, {"out_high=", 3.4}, {"out_undef=", 1.4}, {"t_rise=", 1e-9}, {"t_fall=", 1e-9}}},
    {"ADC_BRIDGE#CMOS5",
     "ADC_BRIDGE",
     "",
     "5 V CMOS input levels",
     {{"in_low=", 1.5}, {"in_high=", 3.5}, {"rise_delay=", 1e-9}, {"fall_delay=", 1e-9}}},
    {"DAC_BRIDGE#CMOS5",
     "DAC_BRIDGE",
     "",
     "5 V CMOS output levels",
     {{"out_low=", 0}, {"out_high=", 5}, {"out_undef=", 2.5}, {"t_rise=", 1e-9}, {"t_fall=", 1e-9}}},
};

// Stops at the first model that fails; models stored before it stay in the new file.
bool writeLibrary(const QString& path, const std::vector<Model>& models, const Profiles& tables,
                  std::string& error) {
    QFile::remove(path);  // written afresh, so a removed model does not linger
    for (const Model& m : models) {
        const int32_t row =
            FindModelKindRow(tables, QString::fromLatin1(m.kind), QString::fromLatin1(m.family), false);
        // Row 0 is the lookup's answer for no match, so an unknown kind or family ends here.
        if (row == 0) {
            error = std::string("no model kind ") + m.kind + " in models.spc";
            return false;
        }
        LibraryModel lm;
        lm.Description = QString::fromLatin1(m.description);
        lm.Model = ModelRecordOf(tables, row);
        lm.Rows = BuildModelRows(tables, lm.Model);
        for (const auto& [keyword, value] : m.values) {
            bool found = false;
            for (ParamValueRow& r : lm.Rows) {
                // A value row holds only an index to its definition, and the keyword is in the
                // definition. The namespace must be spelled out, since the local number "row"
                // hides the function of that name.
                const ModelParamRec* d = spicemodels::row(tables.ModelParamDefs, r.DefIndex);
                if (d &&
                    d->Keyword.trimmed().compare(QString::fromLatin1(keyword), Qt::CaseInsensitive) == 0) {
                    // The loop runs on after a match, so each row with this keyword gets the
                    // value.
                    r.Value = value;
                    // A zero level still belongs in the model.
                    if (value == 0) r.Mark = kMarkAlwaysWrite;
                    found = true;
                }
            }
            // A misspelt keyword fails the run instead of leaving the parameter silently unset.
            if (!found) {
                error = std::string("no parameter ") + keyword + " in model kind " + m.kind;
                return false;
            }
        }
        // Starts as a failure: only a call that sets it to 0 counts as stored.
        int32_t status = 1;
        WriteLibraryModel(status, path, QString::fromLatin1(m.name), lm);
        if (status != 0) {
            error =
                "cannot store " + std::string(m.name) + " in " + path.toStdString() + ": " + K_LastError();
            return false;
        }
    }
    return true;
}

}  // namespace

bool writeSpiceModelLibraries(const std::string& folder, const std::string& profiles, std::string& error) {
    Profiles tables;
    ProfileError perr;
    int32_t status = 1;
    ParseModelProfile(status, QDir(QString::fromStdString(profiles)).filePath(QStringLiteral("models.spc")),
                      tables, &perr);
    if (status != 0) {
        error = "models.spc: " + perr.detail.toStdString();
        return false;
    }
    QDir().mkpath(QString::fromStdString(folder));
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    if (!DB_CreateDataBase("SPICEMODELS", circuit, page)) {
        error = "cannot create a scratch database";
        return false;
    }
    const QDir dir(QString::fromStdString(folder));
    // The second library is tried only once the first is complete. The result is kept rather than
    // returned at once, so that the scratch database is discarded after a failure too.
    const bool done =
        writeLibrary(dir.filePath(QStringLiteral("STANDARD.SPARAM")), kStandard, tables, error) &&
        writeLibrary(dir.filePath(QStringLiteral("MIXMODE.SPARAM")), kMixMode, tables, error);
    DB_DiscardDataBase();
    return done;
}

}  // namespace oxl::data
