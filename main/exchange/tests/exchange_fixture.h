#pragma once
// A design on the real kernel that uses every record of the ASCII project file, and helpers to save and
// load it through the writer and the record interpreter.
#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include "main/exchange/ascii_project.h"
#include "main/exchange/tests/attached_files.h"
#include "main/project/tests/project_fixture.h"
#include "platform/shr/settings.h"

namespace oxl::main::testing {

class ExchangeTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        ctx.settings().SetUnitScale(100000);
    }

    QString path(const QString& name) const { return job.filePath(name); }

    static QByteArray readAll(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    int32_t save(const QString& file) {
        AsciiRun run;
        AsciiProjectWriter writer(ctx, run, &store);
        writer.Header.ProjectName = QStringLiteral("Demo project");
        writer.Header.CurHierId = DB_CurHier();
        writer.Header.CurPageId = DB_CurPage();
        int32_t status = -1;
        writer.SaveAsciiProject(status, file);
        return status;
    }

    int32_t load(const QByteArray& text, AsciiProjectReader** keep = nullptr) {
        QBuffer buffer;
        buffer.setData(text);
        buffer.open(QIODevice::ReadOnly);
        reader = std::make_unique<AsciiProjectReader>(ctx, run, &store);
        int32_t status = -1;
        reader->LoadAsciiRecords(status, buffer);
        if (keep) *keep = reader.get();
        return status;
    }

    // A load of the file at path as File > Load ASCII runs it, the checks made before the open design is
    // freed first; the status it ends with (-1 when the file could not be opened at all).
    int32_t loadChecked(const QString& path) {
        AsciiProjectReader checked(ctx, run, &store);
        checked.CheckFirst = true;
        int32_t status = -1;
        QString error;
        return checked.LoadAsciiFile(status, path, error) ? status : -1;
    }

    static int32_t addItem(int32_t array, KItemRecord rec) { return OA_Add(array, I_MakeItem(rec)); }

    // Texts of the board side carry the attribute bit 65536, as the layout editor makes them.
    static int32_t addText(int32_t array, const char* text, int32_t x, int32_t y, int32_t attribute = 3) {
        const int32_t item = I_MakeText(x, y, 90000, 10, 12, text, attribute, 1, 25400);
        I_ChangeItemLink(item, 2);
        return OA_Add(array, item);
    }

    // Two circuits (one with id 99, the highest the kernel takes), pages, library objects, every board and
    // schematic object.
    void BuildDesign() {
        // via padstacks 3 and 5, with a pad item each
        for (const int32_t id : {3, 5}) {
            const int32_t ps = S_MakePadStack();
            ASSERT_EQ(OM_Add(DB_PadStackMap(), ps, id), id);
            S_ChangePadStackHole(ps, 40000 * id, 0);
            KItemRecord pad;
            pad.kind = 3, pad.x = -100000, pad.y = -100000, pad.k1 = 200000, pad.k2 = 200000, pad.width = 1;
            pad.attribute = id;
            addItem(S_PadStackItemArray(ps), pad);
        }
        // a schematic symbol with two pins, a line and a text
        ASSERT_EQ(S_CreateSymbol(7, "RES"), 7);
        for (int e = 1; e <= 2; ++e) {
            ASSERT_EQ(S_InsertEntry(7, e, e * 254000, 0), e);
            S_ChangeEntryAttrib(7, e, e == 1 ? "A" : "B", e);
            S_ChangeEntryPA(7, e, 100, 200, 90000);
            S_ChangeEntrySimName(7, e, e == 1 ? "p" : "n");
        }
        KItemRecord line;
        line.kind = 1, line.x = 0, line.y = 0, line.k1 = 508000, line.k2 = 0, line.width = 25400,
        line.style1 = 2;
        addItem(S_SymbolItemArray(7), line);
        addText(S_SymbolItemArray(7), "COMPNAME", 0, 127000);
        // a pad symbol with its own padstack
        ASSERT_EQ(S_CreateSymbol(9, "SO8"), 9);
        O_Mask(S_Symbol(9), 2, 2);
        const int32_t own = S_MakePadStack();
        ASSERT_EQ(OM_Add(S_SymbolPadStackMap(9), own, 1), 1);
        KItemRecord padItem;
        padItem.kind = 4, padItem.k1 = 150000, padItem.width = 1;
        addItem(S_PadStackItemArray(own), padItem);
        ASSERT_EQ(S_InsertEntry(9, 1, 0, 0), 1);
        S_ChangePadRotation(9, 1, 90000);
        S_ChangePadPadStack(9, 1, 1);
        // a part whose name holds a comma and a double quote
        ASSERT_EQ(D_CreateDevice(4, "R \"x\",1", "RES", "Resistor, 1%"), 4);
        D_AddPin(D_SupplyPinArray(4), 8, "VCC");
        D_AddGroup(4, "G1", "GA");
        D_AddPin(D_GroupPinArray(4, 1), 1, "A");
        D_AddPin(D_GroupPinArray(4, 1), 2, "B");
        D_AddGroup(4, "G2", "GB");

        // circuit 1: a second page, nets, a bus, the board
        ASSERT_EQ(DB_CreatePage(2, "Second page"), 2);
        ASSERT_EQ(N_CreateNet(11, 0, "A,B"), 11);
        ASSERT_EQ(N_CreateNet(12, 1, "Say \"hi\""), 12);
        ASSERT_EQ(N_CreateNode(11, 21, 31, 1, 41, 1), 21);
        ASSERT_EQ(N_CreateNode(12, 22, 31, 2, 41, 2), 22);
        ASSERT_EQ(N_CreateBus(2, 0, "DATA BUS"), 2);
        N_SetBusMember(2, 11, 0);
        N_SetBusMember(2, 12, 1);
        ASSERT_EQ(T_CreateBendPoint(6, 1, 0, 250000), 6);
        ASSERT_EQ(T_CreateBendPoint(8, 0, 16777217, -2540000), 8);
        ASSERT_EQ(V_CreateVia(2, 2, 300000, 300000, 3, 0), 2);
        ASSERT_EQ(V_CreateVia(4, 4, 400000, 300000, 5, 0), 4);
        ASSERT_EQ(L_CreateComponent(41, "R1 board", 0, 4, 9, 1, 1000000, 2000000, 90000), 41);
        L_AddSchCompId(41, 31);
        addText(L_CompTextArray(41), "R1", 5000, 6000, 65539);
        ASSERT_EQ(T_CreateTrace(15, 0, 11), 15);
        ASSERT_NE(T_InsertRecord(15, -1, 4, 6, 1, 25400), 0);
        ASSERT_NE(T_InsertArcRecord(15, -1, 0, 100000, 100000, 50000), 0);
        ASSERT_NE(T_InsertRecord(15, -1, 4, 8, 1, 30000), 0);
        ASSERT_EQ(T_CreateTrace(-1, 0, 0), -1);  // the board outline
        ASSERT_NE(T_InsertRecord(-1, -1, 5, 6, 63, 10000), 0);
        ASSERT_NE(T_InsertRecord(-1, -1, 5, 8, 63, 10000), 0);
        KItemRecord ttf;
        ttf.attribute = 65536, ttf.x = 10, ttf.y = 20, ttf.k1 = 30, ttf.k2 = 40, ttf.style2 = 1;
        OA_Add(DB_LayoutTextArray(), I_MakeTTFText(ttf, "Board \x80 text", "Arial"));
        // page 1: a component with a text, junctions and a branch
        ASSERT_EQ(DB_SetCurPage(1), 1);
        ASSERT_EQ(C_CreateComponent(31, "R1", 0, 4, 7, 1, 508000, 508000, 0), 31);
        C_ChangeCompPackInfo(31, 41, 1);
        addText(C_CompTextArray(31), "R1", 508000, 600000);
        ASSERT_EQ(J_CreateJunction(51, 1, 0, 0), 51);
        ASSERT_EQ(J_CreateJunction(52, 1, 254000, 0), 52);
        ASSERT_EQ(B_CreateBranch(61, 0, 11), 61);
        ASSERT_NE(B_InsertRecord(61, -1, 5, 51), 0);
        ASSERT_NE(B_InsertRecord(61, -1, 5, 52), 0);
        addText(B_BranchTextArray(61), "A,B", 100, 100);
        // page 2: a junction only
        ASSERT_EQ(DB_SetCurPage(2), 2);
        ASSERT_EQ(J_CreateJunction(53, 1, 5080, 5080), 53);
        // circuit 120 with one page
        ASSERT_EQ(DB_CreateHierarchy(99, "POWER"), 99);
        ASSERT_EQ(DB_SetCurHier(99), 99);
        ASSERT_EQ(DB_CreatePage(3, "P3"), 3);
        ASSERT_EQ(DB_SetCurPage(3), 3);
        ASSERT_EQ(J_CreateJunction(1, 1, 7, 9), 1);
        ASSERT_EQ(DB_SetCurHier(1), 1);
        ASSERT_EQ(DB_SetCurPage(1), 1);
        ProjectLabel label;
        ReadProjectLabel(label);
        label.Description = FixedText(QStringLiteral("Demo, with comma"), 25);
        label.Revision = FixedText(QStringLiteral("Rev B"), 25);
        ASSERT_TRUE(WriteProjectLabel(label));
        store.SchematicCategories[0] = {QStringLiteral("Wires"), 0, 0, {}};
        store.LayoutCategories[1] = {QStringLiteral("Top, copper"), 33, 0, {}};
    }

    // A named file of an object (owner 0: of the database) with these bytes and status word.
    static void attach(int32_t owner, const char* name, const QByteArray& bytes, int32_t status = 0) {
        const int32_t file = owner ? FO_CreateFile(owner, 0, name) : F_CreateFile(0, name);
        ASSERT_GT(file, 0) << name;
        const int32_t written = owner ? FO_Write(owner, file, bytes.constData(), int32_t(bytes.size()))
                                      : F_Write(file, bytes.constData(), int32_t(bytes.size()));
        ASSERT_EQ(written, bytes.size()) << name;
        const int32_t map = owner ? O_GetFileMap(owner) : DB_FileMap();
        O_Mask(OM_Object(map, file), status, -1);
    }

    // The thermal record of a part (40 bytes) and of a layout component (76 bytes), field by field as the
    // kernel's layout of named files gives them.
    static QByteArray partThermalRecord(uint8_t package, double minW, double maxW, double rjc, double rca) {
        QByteArray b(40, '\0');
        qToLittleEndian<int32_t>(3, b.data());
        b[4] = char(package);
        const double values[] = {minW, maxW, rjc, rca};
        for (int k = 0; k < 4; ++k) qToLittleEndian<double>(values[k], b.data() + 8 + 8 * k);
        return b;
    }
    static QByteArray componentThermalRecord(int32_t package, double maxW, int16_t duty, double fanSpeed) {
        QByteArray b(76, '\0');
        qToLittleEndian<int32_t>(3, b.data());
        qToLittleEndian<int32_t>(package, b.data() + 8);
        const double values[] = {0.05, maxW, 41.5, 120.25};
        for (int k = 0; k < 4; ++k) qToLittleEndian<double>(values[k], b.data() + 12 + 8 * k);
        qToLittleEndian<int16_t>(duty, b.data() + 44);
        qToLittleEndian<double>(fanSpeed, b.data() + 48);
        qToLittleEndian<double>(2.5, b.data() + 56);
        b[72] = 1;
        return b;
    }

    // Circuit 99 gets a net with the id of a net of circuit 1 (once).
    static void AddNetOfTheSameId() {
        ASSERT_EQ(DB_SetCurHier(99), 99);
        if (N_Net(11) == 0) {
            ASSERT_EQ(N_CreateNet(11, 0, "VCC"), 11);
        }
        ASSERT_EQ(DB_SetCurHier(1), 1);
        ASSERT_EQ(DB_SetCurPage(1), 1);
    }

    // Named files on every kind of object that has them, in both circuits of BuildDesign (a net of the same
    // id in each), on the database (beside its label, here with a password) and, with large, one file of many
    // records: empty, binary, a name with a comma and a double quote, status words.
    void AttachFiles(bool large = false) {
        QByteArray bridges = QByteArray("ADC_BRIDGE#TTL DAC_BRIDGE#TTL ");
        attach(0, "!SINSERTBRG", bridges);
        QByteArray analysis(52, '\0');
        qToLittleEndian<double>(1e-6, analysis.data() + 20);
        attach(OM_Object(DB_HierarchyMap(), 1), "!SANTN", analysis);
        attach(OM_Object(DB_HierarchyMap(), 1), "TN!SRPRN", QByteArray(31, 'v'), 6 | 128);
        QByteArray every(256, '\0');
        for (int k = 0; k < 256; ++k) every[k] = char(k);
        attach(S_Symbol(7), "SYMBOL DATA", every);
        attach(D_Device(4), "$PART_THERMO", partThermalRecord(39, 0.1, 1.5, 40.0, 150.0));
        ASSERT_EQ(DB_SetCurHier(1), 1);
        attach(N_Net(12), "#EMANP0112", QByteArray(52, '\x7f'));
        attach(C_Component(31), "!SEX", QByteArray("R1 1 2 1k"));
        attach(C_Component(31), "Odd \"name\", 2", QByteArray("\r\n,\"\0", 5), 1);
        attach(L_Component(41), "$PART_THERMO_LC", componentThermalRecord(39, 2.5, 50, 1.75));
        if (large) {
            QByteArray big(70001, '\0');
            for (int k = 0; k < big.size(); ++k) big[k] = char((k * 7919) >> 3);
            attach(L_Component(41), "BIG", big);
        }
        AddNetOfTheSameId();
        ASSERT_EQ(DB_SetCurHier(99), 99);
        attach(N_Net(11), "#EMANP9911", QByteArray(52, '\x01'));
        attach(OM_Object(DB_HierarchyMap(), 99), "MIXSIM_HIERMAP", QByteArray());
        ASSERT_EQ(DB_SetCurHier(1), 1);
        ASSERT_EQ(DB_SetCurPage(1), 1);
        ProjectLabel label;
        ReadProjectLabel(label);
        label.PasswordFlag = -1;
        SetLabelPassword(label, QStringLiteral("Geheim"));
        ASSERT_TRUE(WriteProjectLabel(label));
    }

    SettingsStore store;
    AsciiRun run;
    std::unique_ptr<AsciiProjectReader> reader;
};

}  // namespace oxl::main::testing
