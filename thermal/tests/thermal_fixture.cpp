/*
 * Builds the starting state for thermal engine tests and reads back what was stored. The
 * constructor opens a sample design and then resets the engine's settings; the destructor tears
 * both down. Tests draw a board with outline and place, or both at once with sampleBoard, and
 * compare raw record bytes taken from a component or a part.
 */
#include "thermal/tests/thermal_fixture.h"

#include <QtEndian>
#include <cstring>

#include "oxlkrn/kernel.h"
#include "platform/testkit/sample_design.h"

namespace oxl::thermal::testing {

ThermalTest::ThermalTest() {
    ini = testkit::StartSampleDesign(dir, "THERMAL");
    std::memset(E_SysTable(18), 0, 4);  // as the main program leaves it after a new project
    // Empty braces give each parameter set its default member values, so a test states just the
    // values it changes.
    thm::THM_A_SetBoardParameters({});
    thm::THM_A_SetCoolingParameters({});
    thm::THM_A_SetTemperatureParameters({});
    thm::THM_A_SetITDensity(250);
}

// Teardown runs in reverse: the thermal database goes while the design database still exists.
ThermalTest::~ThermalTest() {
    thm::THM_A_DeleteDataBase();
    DB_DiscardDataBase();
}

void ThermalTest::outline(const std::vector<std::pair<int32_t, int32_t>>& corners) {
    ASSERT_EQ(T_CreateTrace(-1, 2, 0), -1);
    // The index wraps past the end to close the outline: four corners give five bend points, 0, 1,
    // 2, 3, 0. The modulo needs at least one corner.
    for (size_t i = 0; i <= corners.size(); ++i) {
        const auto& c = corners[i % corners.size()];
        ASSERT_NE(T_InsertRecord(-1, -1, 5, T_CreateBendPoint(0, 0, c.first, c.second), 0, 0), 0);
    }
}

int32_t ThermalTest::package(const char* name) {
    return testkit::SampleSymbol(packages, "SAMPLE.PACKAGE", name);
}

int32_t ThermalTest::part(const char* name) {
    return testkit::SamplePart(parts, name);
}

int32_t ThermalTest::place(const char* name, const char* partName, int32_t x, int32_t y, int32_t angle) {
    // A part name missing here makes at() throw, so a new sample part needs its package listed
    // first.
    static const std::map<std::string, const char*> packageOf{
        {"R1K", "0805"},   {"R10K", "0805"},   {"C100N", "0805"}, {"L10U", "0805"},
        {"BC547", "TO92"}, {"BC847", "SOT23"}, {"7400", "DIP14"}, {"7404", "DIP14"}};
    const int32_t id =
        L_CreateComponent(0, name, 1, part(partName), package(packageOf.at(partName)), 1, x, y, angle);
    // EXPECT rather than ASSERT, because ASSERT cannot return from a function with a result; a
    // failed id is still stored and returned.
    EXPECT_GT(id, 0) << name;
    components[name] = id;
    return id;
}

void ThermalTest::sampleBoard() {
    outline({{0, 0}, {60 * kMm, 0}, {60 * kMm, 40 * kMm}, {0, 40 * kMm}});
    place("R1", "R1K", 8 * kMm, 8 * kMm);
    // Angles are in thousandths of a degree, so 90000 is a quarter turn.
    place("R2", "R1K", 8 * kMm, 14 * kMm, 90000);
    place("R3", "R10K", 14 * kMm, 8 * kMm);
    place("R4", "R10K", 14 * kMm, 14 * kMm);
    place("C1", "C100N", 8 * kMm, 30 * kMm);
    place("C2", "C100N", 14 * kMm, 30 * kMm);
    place("C3", "C100N", 20 * kMm, 30 * kMm);
    place("L1", "L10U", 26 * kMm, 8 * kMm);
    place("Q1", "BC547", 30 * kMm, 20 * kMm);
    place("Q2", "BC547", 36 * kMm, 20 * kMm);
    place("Q3", "BC847", 42 * kMm, 8 * kMm);
    place("U1", "7400", 50 * kMm, 22 * kMm);
}

void ThermalTest::olderObject(const char* name, int headerSize, int recordSize, int32_t n,
                              const std::vector<std::vector<uint8_t>>& records) {
    const int32_t file = F_CreateFile(0, name);
    ASSERT_GT(file, 0);
    std::vector<uint8_t> header(static_cast<size_t>(headerSize) + 0, 0);
    // The count fills the first four header bytes, so headerSize must be at least 4. It is
    // independent of records.size(), which lets a test announce three records and write none.
    qToLittleEndian(n, header.data());
    ASSERT_EQ(F_Write(file, header.data(), headerSize), headerSize);
    for (const auto& r : records) {
        ASSERT_EQ(int(r.size()), recordSize);
        ASSERT_EQ(F_Write(file, r.data(), recordSize), recordSize);
    }
}

std::vector<uint8_t> ThermalTest::componentRecord(int32_t component) const {
    const int32_t h = L_Component(component);
    const int32_t file = OM_FindName(O_GetFileMap(h), "$PART_THERMO_LC");
    if (file <= 0) return {};
    // Sized from the stored length, so a test can check the record's size too; partRecord reads a
    // fixed 40 bytes.
    std::vector<uint8_t> bytes(static_cast<size_t>(FO_GetLength(h, file)) + 0);
    FO_Seek(h, file, 0, 0);
    FO_Read(h, file, bytes.data(), int32_t(bytes.size()));
    return bytes;
}

std::vector<uint8_t> ThermalTest::partRecord(int32_t partId) const {
    const int32_t h = D_Device(partId);
    const int32_t file = OM_FindName(O_GetFileMap(h), "$PART_THERMO");
    if (file <= 0) return {};
    std::vector<uint8_t> bytes(40);
    FO_Seek(h, file, 0, 0);
    FO_Read(h, file, bytes.data(), 40);
    return bytes;
}

}  // namespace oxl::thermal::testing
