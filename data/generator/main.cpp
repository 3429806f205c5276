// Writes the installation data: "oxl_data_generator <what> <folder>".
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/generator/board_demo.h"
#include "data/generator/pictures.h"
#include "data/generator/preview_symbols.h"
#include "data/generator/sample_libraries.h"
#include "data/generator/sim_data.h"
#include "data/generator/sim_pictures.h"
#include "data/generator/spice_demo_board.h"
#include "data/generator/spice_models.h"
#include "data/generator/spice_pictures.h"
#include "data/generator/thermal_library.h"
#include "data/generator/thermal_pictures.h"
#include "main/settings/kerneltables.h"
#include "main/settings/sections.h"
#include "main/settings/settingsstore.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/shr/settings.h"
#include "shared/spicedata/demo_design.h"

namespace {

// The category colours a project the program makes gets (the factory settings), so that the sample project
// draws in the program's colours: a project file carries its own.
void putFactoryCategoryColours() {
    QTemporaryDir dir;
    oxl::shr::SettingsService svc;
    svc.SetFileName(dir.filePath(QStringLiteral("FACTORY.INI")));
    oxl::main::SettingsStore s;
    oxl::main::ReadSchematicCategorySettings(s, svc);
    oxl::main::PutCategoryColours(s, 0);
    oxl::main::ReadLayoutCategorySettings(s, svc);
    oxl::main::PutCategoryColours(s, 1);
}

}  // namespace

int main(int argc, char** argv) {
    // "spicemodels <model folder> <system folder>": the model libraries from the shipped "models.spc".
    if (argc == 4 && std::strcmp(argv[1], "spicemodels") == 0) {
        std::string error;
        if (oxl::data::writeSpiceModelLibraries(argv[2], argv[3], error)) return 0;
        std::fprintf(stderr, "oxl_data_generator: %s\n", error.c_str());
        return 1;
    }
    // "spicedemo <job folder> <system folder> <library folder> [<copies> [packed]]": the sample SPICE project
    // "SPICEDEMO.OPB", its flat circuits laid out with the sample library's parts; with a number of copies,
    // that many copies of MAINHIER's R1 chained on its page and placed on its board (the large designs),
    // in rows below the circuit, or with "packed" on a grid inside the page's outline.
    if ((argc >= 5 && argc <= 7) && std::strcmp(argv[1], "spicedemo") == 0) {
        const long copies = argc >= 6 ? std::strtol(argv[5], nullptr, 10) : 0;
        if (copies < 0 || copies > 10000000) {
            std::fprintf(stderr, "oxl_data_generator: copies out of range: %s\n", argv[5]);
            return 2;
        }
        if (argc == 7 && std::strcmp(argv[6], "packed") != 0) {
            std::fprintf(stderr, "oxl_data_generator: unknown copy layout: %s\n", argv[6]);
            return 2;
        }
        const auto layout = argc == 7 ? oxl::data::CopyLayout::Packed : oxl::data::CopyLayout::Rows;
        QString error;
        const QString path = QFile::decodeName(argv[2]) + QStringLiteral("/SPICEDEMO.OPB");
        putFactoryCategoryColours();
        bool done = QDir().mkpath(QFile::decodeName(argv[2])) &&
                    oxl::spicedata::BuildSpiceDemo(QFile::decodeName(argv[3]), QString(), error, true);
        if (done) {
            done = oxl::data::nameSpiceDemoPins(error) &&
                   (copies == 0 || oxl::data::addSpiceDemoCopies(int32_t(copies), error, layout)) &&
                   oxl::data::placeSpiceDemoBoards(QFile::decodeName(argv[4]), error, int32_t(copies));
            oxl::data::putFactorySizeTables();
            if (done && DB_SaveDataBase(QFile::encodeName(path).constData()) == 0) {
                error = QStringLiteral("cannot save ") + path + QStringLiteral(": ") +
                        QString::fromLocal8Bit(K_LastError());
                done = false;
            }
            DB_DiscardDataBase();
        }
        if (done) return 0;
        std::fprintf(stderr, "oxl_data_generator: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // "boarddemo <job folder> <system folder> <library folder>": the sample board project "BOARDEMO.OPB".
    if (argc == 5 && std::strcmp(argv[1], "boarddemo") == 0) {
        QString error;
        const QString path = QFile::decodeName(argv[2]) + QStringLiteral("/BOARDEMO.OPB");
        putFactoryCategoryColours();
        if (QDir().mkpath(QFile::decodeName(argv[2])) &&
            oxl::data::writeBoardDemo(QFile::decodeName(argv[4]), QFile::decodeName(argv[3]), path, error))
            return 0;
        std::fprintf(stderr, "oxl_data_generator: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s libraries|previews|pictures <folder>\n", argv[0]);
        return 2;
    }
    std::string error;
    bool done = false;
    if (std::strcmp(argv[1], "libraries") == 0) {
        done = oxl::data::writeSampleLibraries(argv[2], error) &&
               oxl::data::writeThermalLibrary(argv[2], error) &&
               oxl::data::writeSampleParameterLibrary(argv[2], error);
    } else if (std::strcmp(argv[1], "previews") == 0) {
        done = oxl::data::writePreviewSymbols(argv[2], error);
    } else if (std::strcmp(argv[1], "pictures") == 0) {
        // Text needs the font database of a GUI application; the build has no display.
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        int qtArgc = 1;
        QGuiApplication app(qtArgc, argv);
        done = oxl::data::writePictures(argv[2], error) && oxl::data::writeSpicePictures(argv[2], error) &&
               oxl::data::writeThermalPictures(argv[2], error) && oxl::data::writeSimPictures(argv[2], error);
    } else {
        error = std::string("unknown data kind: ") + argv[1];
    }
    if (!done) {
        std::fprintf(stderr, "oxl_data_generator: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
