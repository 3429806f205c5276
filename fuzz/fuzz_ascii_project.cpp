// The ASCII project reader: any bytes as a ".OPA" file are loaded or refused with a message (answered by
// a lenient script), inputs of odd size through the checks made before the open design is freed; a loaded
// project converts its units and saves again. Never a crash, a hang or a growth without bound.
#include <QApplication>
#include <QBuffer>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/fuzz_file.h"
#include "main/exchange/ascii_project.h"
#include "oxlkrn/kernel.h"
#include "platform/shr/settings.h"
#include "platform/testkit/fake_platform.h"
#include "shared/module_context.h"

using namespace oxl;

namespace {

struct World {
    int argc = 1;
    char name[5] = "fuzz";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<testkit::FakePlatform> platform;
    std::unique_ptr<shared::ModuleContext> ctx;
    main::SettingsStore store;

    World() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        platform = std::make_unique<testkit::FakePlatform>();
        // Every message box takes its default button.
        platform->script().setLenient(true);
        ctx = std::make_unique<shared::ModuleContext>(QStringLiteral("Oxlen2000"),
                                                      QStringLiteral("Oxlen2000"), *platform);
        ctx->settings().SetUnitScale(100000);
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        if (DB_CreateDataBase("Open", circuit, page) == 0) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    main::AsciiRun run;
    int32_t status = -1;
    {
        main::AsciiProjectReader reader(*world.ctx, run, &world.store);
        reader.FileName = QStringLiteral("F.OPA");
        if (size % 2 == 0) {
            reader.LoadAsciiRecords(status, in);
        } else {
            // As the program loads over a project its file holds: the checks made before the open design
            // is freed, then the load.
            reader.CheckFirst = true;
            QString error;
            const bool read = reader.LoadAsciiFile(
                status, QString::fromStdString(oxl::fuzz::writeInput("C.OPA", data, size)), error);
            if (!read) std::abort();
        }
        if (status == 0 && reader.ConvertUnits &&
            !main::ConvertDatabaseUnits(*world.ctx, reader.Tables, reader.TablesCarried,
                                        reader.TextSizesCarried))
            status = 1;
    }
    // The recorded message boxes would pile up from input to input.
    world.platform->script().clearRecord();
    if (status == 0 && DB_DataBase() != 0) {
        main::AsciiProjectWriter writer(*world.ctx, run, &world.store);
        writer.Header.ProjectName = QStringLiteral("Fuzz");
        writer.Header.CurHierId = DB_CurHier();
        writer.Header.CurPageId = DB_CurPage();
        int32_t saved = -1;
        writer.SaveAsciiProject(saved, QString::fromStdString(oxl::fuzz::scratchFolder() + "/S.OPA"));
        world.platform->script().clearRecord();
    }
    // A failed load may leave no database: the next input starts from one.
    if (DB_DataBase() == 0) {
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        if (DB_CreateDataBase("Open", circuit, page) == 0) std::abort();
    }
    return 0;
}
