// The shipped model libraries read back through the model encoding: every model loads with its kind and
// values, and the bridge models give the levels the engines rely on.
#include <gtest/gtest.h>

#include <QDir>

#include "oxlkrn/kernel.h"
#include "platform/engines/spice/models/modelsymbol.h"

using namespace oxl::spicemodels;

namespace {

// Loads models from the shipped libraries and compares the kind and one parameter of each with
// known values. The profile has to be parsed first, because a model's rows carry definition
// indexes and not keywords; valueOf resolves them through that profile, ignoring case and
// surrounding blanks. It gives -1 when no row has the keyword, so -1 cannot serve as an expected
// value in the table. The last step searches a list of libraries for one model by name.
double valueOf(const LibraryModel& m, const Profiles& t, const char* keyword) {
    for (const ParamValueRow& r : m.Rows) {
        const ModelParamRec* d = row(t.ModelParamDefs, r.DefIndex);
        if (d && d->Keyword.trimmed().compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0)
            return r.Value;
    }
    return -1;
}

TEST(ShippedModelLibraries, EveryModelLoadsWithItsKindAndValues) {
    Profiles t;
    int32_t status = 1;
    ParseModelProfile(status, QStringLiteral(OXL_SOURCE_DIR "/data/template/SYS/models.spc"), t, nullptr);
    ASSERT_EQ(status, 0);
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
    const QDir dir(QStringLiteral(OXL_TEMPLATE_DIR "/OXS_MOD"));
    struct Case {
        const char* library;
        const char* model;
        const char* kind;
        const char* keyword;
        double value;
    } cases[] = {
        {"STANDARD.SPARAM", "D#GENERIC", "D", "IS=", 1e-14},
        {"STANDARD.SPARAM", "NPN#GENERIC", "NPN", "BF=", 100},
        {"STANDARD.SPARAM", "PNP#GENERIC", "PNP", "BF=", 100},
        {"STANDARD.SPARAM", "NMOS#GENERIC", "NMOS", "VTO=", 0.7},
        {"STANDARD.SPARAM", "PMOS#GENERIC", "PMOS", "VTO=", -0.7},
        {"MIXMODE.SPARAM", "ADC_BRIDGE#TTL", "ADC_BRIDGE", "in_high=", 2.0},
        {"MIXMODE.SPARAM", "DAC_BRIDGE#TTL", "DAC_BRIDGE", "out_high=", 3.4},
        {"MIXMODE.SPARAM", "ADC_BRIDGE#CMOS5", "ADC_BRIDGE", "in_low=", 1.5},
        {"MIXMODE.SPARAM", "DAC_BRIDGE#CMOS5", "DAC_BRIDGE", "out_low=", 0},
    };
    // Status is shared by all passes and has to be 0 after each read, so a model that does not
    // load ends the test under its own trace name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        LibraryModel m;
        ReadLibraryModel(status, dir.filePath(QString::fromLatin1(c.library)), QString::fromLatin1(c.model),
                         t, m);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(m.Model.TypeName, c.kind);
        EXPECT_DOUBLE_EQ(valueOf(m, t, c.keyword), c.value);
        EXPECT_FALSE(m.Description.isEmpty());
    }
    int32_t index = -1;
    FindModelInLibraries(status, dir.path(), {"STANDARD.SPARAM", "MIXMODE.SPARAM"}, "DAC_BRIDGE#TTL", index);
    EXPECT_EQ(status, 0);
    // The index counts from 0 in the list passed in: MIXMODE.SPARAM is the second name, hence 1.
    EXPECT_EQ(index, 1);
    DB_DiscardDataBase();
}

}  // namespace
