// The netlist exports as the user runs them: the main window's tasks, the file dialogs, the export window
// with its dictionary frames and "Tabular View", real files in the program's job folder.
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <map>

#include "main/app/tests/program_fixture.h"
#include "main/exchange/ascii_windows.h"
#include "main/exchange/tests/orcad_grammar.h"
#include "oxlkrn/kernel.h"

namespace oxl::main::testing {
namespace {

using ui::Answer;
using ui::containing;

class NetlistProgramTest : public ProgramTest {
protected:
    // A two-pin part on one layout component, pin 1 in net SIG and pin 2 open.
    static void buildDesign() {
        const int32_t package = S_CreateSymbol(0, "PK2");
        ASSERT_NE(package, 0);
        S_InsertEntry(package, 1, 0, 0);
        S_InsertEntry(package, 2, 254000, 0);
        const int32_t part = D_CreateDevice(0, "RX", "R", "PK2 resistor");
        ASSERT_NE(part, 0);
        const int32_t lay = L_CreateComponent(0, "R1", 1, part, package, 1, 0, 0, 0);
        ASSERT_NE(lay, 0);
        const int32_t net = N_CreateNet(0, 7, "SIG");
        ASSERT_NE(N_CreateNode(net, 0, 0, 0, lay, 1), 0);
    }
    static QByteArray readAll(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(NetlistProgramTest, TheThreeExportTasksWriteTheirFiles) {
    start();
    buildDesign();
    const QString dictionary = dataFolder() + QStringLiteral("/JOB/NAMES.OXD");
    {
        QFile f(dictionary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RX,RXMAPPED\r\n");
    }
    clickExplorerNode(QStringLiteral("OX2"));  // the tools group lists the exports

    // OrCad PCB II: the part dictionary chosen in the window maps the part name.
    const QString net = dataFolder() + QStringLiteral("/JOB/Board.net");
    QString result;
    script.onFileDialog(containing(QStringLiteral("OrCad PCB II Wirelist File Name:"))).answer(net);
    script.onModalForm(QStringLiteral("OXLSASC"), [&](QWidget& w) {
        auto& window = dynamic_cast<OXLSASC&>(w);
        EXPECT_EQ(window.windowTitle(), u"Oxlen 2000 - Exporting OrCad PCB II WireList");
        EXPECT_TRUE(window.F_FileSELFrame1->isVisible());
        EXPECT_FALSE(window.F_FileSELFrame2->isVisible());
        EXPECT_FALSE(window.chkDockView->isVisible());
        script.onFileDialog(containing(QStringLiteral("Select Dictionary for Part Names:")))
            .answer(dictionary);
        QTest::mouseClick(window.F_InpFile1, Qt::LeftButton);
        EXPECT_EQ(window.F_InpFileName1->toolTip(), dictionary);  // whole in the tip
        QTest::mouseClick(window.F_Continue, Qt::LeftButton);
        result = window.statusText();
        QTest::mouseClick(window.F_Return, Qt::LeftButton);
    });
    clickTask(QStringLiteral("TSK,22"));
    EXPECT_EQ(result, u"Wirelist (OrCad PCB II format) saved O.K");
    const QByteArray orcad = readAll(net);
    EXPECT_TRUE(orcad.contains(" PK2 R1 RXMAPPED\r\n")) << orcad.toStdString();
    EXPECT_EQ(CheckOrcadGrammar(orcad), QString()) << orcad.toStdString();
    EXPECT_TRUE(orcad.contains(" ( 1 SIG )\r\n ( 2 ?1 )\r\n"));

    // Wire list with Tabular View; the window offers both dictionaries.
    const QString wrl = dataFolder() + QStringLiteral("/JOB/Board.wrl");
    script.onFileDialog(containing(QStringLiteral("Wirelist File Name:"))).answer(wrl);
    script.onModalForm(QStringLiteral("OXLSASC"), [&](QWidget& w) {
        auto& window = dynamic_cast<OXLSASC&>(w);
        EXPECT_TRUE(window.F_FileSELFrame2->isVisible());
        EXPECT_TRUE(window.chkDockView->isVisible());
        window.chkDockView->setChecked(true);
        QTest::mouseClick(window.F_Continue, Qt::LeftButton);
        result = window.statusText();
        QTest::mouseClick(window.F_Return, Qt::LeftButton);
    });
    clickTask(QStringLiteral("TSK,20"));
    EXPECT_EQ(result, u"Wirelist(Oxlen 2000/Tarvex3 format) saved O.K");
    EXPECT_TRUE(readAll(wrl).contains(
        "(COMPONENTS\r\nR1,RX\r\n)\r\n(VALUES\r\nR1,NONE\r\n)\r\n(NODES\r\n(SIG\r\nR1,1\r\n)"));

    // Scicards: no frames; Cancel in the file dialog opens no window.
    script.onFileDialog(containing(QStringLiteral("Scicards Netlist File Name:"))).cancel();
    clickTask(QStringLiteral("TSK,21"));
    const QString sci = dataFolder() + QStringLiteral("/JOB/Board.sci");
    script.onFileDialog(containing(QStringLiteral("Scicards Netlist File Name:"))).answer(sci);
    script.onModalForm(QStringLiteral("OXLSASC"), [&](QWidget& w) {
        auto& window = dynamic_cast<OXLSASC&>(w);
        EXPECT_FALSE(window.F_FileSELFrame1->isVisible());
        QTest::mouseClick(window.F_Continue, Qt::LeftButton);
        result = window.statusText();
        QTest::mouseClick(window.F_Return, Qt::LeftButton);
    });
    clickTask(QStringLiteral("TSK,21"));
    EXPECT_EQ(result, u"Netlist (Scicards format) saved O.K");
    EXPECT_TRUE(readAll(sci).startsWith("PARTS LIST\r\n \r\nEOS\r\n"));
}

// The OrCad PCB II export of the shipped board sample has the published form other board tools read: each
// component line is "( " and four words, the time stamp (the layout component's id in 8 upper-case
// hexadecimal digits), the package, the reference and the part, then one "( pin net )" line per pad. Keeps
// out the three-word line "( part reference part" that those readers reject.
TEST_F(NetlistProgramTest, TheOrcadExportHasFourWordComponentLines) {
    start();
    const QString sample = dataFolder() + QStringLiteral("/JOB/BOARDEMO.OPB");
    ASSERT_TRUE(QFile::exists(sample));
    script.onFileDialog().answer(sample);
    clickExplorerNode(QStringLiteral("OX3"));
    clickTask(QStringLiteral("TSK,6"));
    settle();
    ASSERT_STREQ(O_GetName(DB_DataBase()), "BOARDEMO");
    clickExplorerNode(QStringLiteral("OX2"));  // the tools group lists the exports
    const QString net = dataFolder() + QStringLiteral("/JOB/BOARDEMO.NET");
    QString result;
    script.onFileDialog(containing(QStringLiteral("OrCad PCB II Wirelist File Name:"))).answer(net);
    script.onModalForm(QStringLiteral("OXLSASC"), [&](QWidget& w) {
        auto& window = dynamic_cast<OXLSASC&>(w);
        QTest::mouseClick(window.F_Continue, Qt::LeftButton);
        result = window.statusText();
        QTest::mouseClick(window.F_Return, Qt::LeftButton);
    });
    clickTask(QStringLiteral("TSK,22"));
    ASSERT_EQ(result, u"Wirelist (OrCad PCB II format) saved O.K");
    const QByteArray text = readAll(net);
    EXPECT_EQ(CheckOrcadGrammar(text), QString()) << text.toStdString();

    // The head of each component as the board holds it, and its pad count.
    std::map<QByteArray, int32_t> expected;
    int32_t pos = OM_GetFirst(DB_LayCompMap());
    while (const int32_t id = OM_SearchMask(DB_LayCompMap(), pos, 0, 0)) {
        KLayoutCompRecord rec;
        KSymbolRecord package;
        if (L_ReadComponent(id, rec) == 0 || rec.partId == 0 || S_ReadSymbol(rec.packageId, package) == 0)
            continue;
        const QByteArray head = "( " + QByteArray::number(uint32_t(id), 16).toUpper().rightJustified(8, '0') +
                                ' ' + QByteArray(O_GetName(S_Symbol(rec.packageId))) + ' ' +
                                QByteArray(rec.name) + ' ' + QByteArray(O_GetName(D_Device(rec.partId)));
        expected[head] = package.entryCount;
    }
    ASSERT_GE(expected.size(), 10u);
    std::map<QByteArray, int32_t> written;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (!line.startsWith("( ") || line.endsWith(')')) continue;
        int32_t pins = 0;
        while (i + 1 + pins < lines.size() && lines[i + 1 + pins].startsWith(" ( ")) ++pins;
        written[line] = pins;
    }
    EXPECT_EQ(written, expected);
}

// A name the OrCad format cannot carry: the list is shown, the window reports the failure, no file.
TEST_F(NetlistProgramTest, ANameTheFormatCannotCarryWritesNoFile) {
    start();
    buildDesign();
    O_Rename(N_Net(OM_FindName(DB_NetMap(), "SIG")), "S G");
    clickExplorerNode(QStringLiteral("OX2"));  // the tools group lists the exports
    const QString net = dataFolder() + QStringLiteral("/JOB/Bad.net");
    QString result;
    script.onFileDialog().answer(net);
    script.onMessageBox(containing(QStringLiteral("Net \"S G\""))).answer(Answer::OK);
    script.onModalForm(QStringLiteral("OXLSASC"), [&](QWidget& w) {
        auto& window = dynamic_cast<OXLSASC&>(w);
        QTest::mouseClick(window.F_Continue, Qt::LeftButton);
        result = window.statusText();
        QTest::mouseClick(window.F_Return, Qt::LeftButton);
    });
    clickTask(QStringLiteral("TSK,22"));
    EXPECT_EQ(result, u"Wirelist (OrCad PCB II format) failed - Disk Error");
    EXPECT_FALSE(QFileInfo::exists(net));
}

}  // namespace
}  // namespace oxl::main::testing
