// The settings file: any bytes as an INI file read without crash; every section and key found reads back
// and a write lands where a read finds it.
#include <QString>
#include <QStringList>

#include "fuzz/fuzz_file.h"
#include "platform/compat/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = oxl::fuzz::writeInput("S.INI", data, size);
    auto ini = oxl::compat::IniFile::open(QString::fromStdString(path));
    const QStringList sections = ini->sections();
    for (const QString& s : sections) {
        for (const QString& k : ini->keys(s)) {
            if (ini->read(s, k, QStringLiteral("\x01missing")) == QStringLiteral("\x01missing")) std::abort();
        }
    }
    if (!sections.isEmpty() && ini->write(sections.front(), QStringLiteral("FuzzKey"), QStringLiteral("v")) &&
        ini->read(sections.front(), QStringLiteral("fuzzkey"), QString()) != QStringLiteral("v"))
        std::abort();
    return 0;
}
