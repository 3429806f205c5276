/*
 * Prepares what the browser module reads at its start: a settings file made from the template and
 * the kernel strings that lead to it. The settings file must be written where StartBrowserDesign's
 * path points, since only the path is handed on.
 */
#include "browser/tests/install_fixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/outside/standins.h"
#include "shared/services/module_state.h"

namespace oxl::browser::test {

void WriteBrowserSettings(const QString& root, const QString& path,
                          const std::map<QString, QStringList>& lists) {
    QFile in(QStringLiteral(OXL_SOURCE_DIR "/data/program/OXLEN2K.INI.in"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QStringList lines =
        QString::fromLatin1(in.readAll()).replace(QStringLiteral("<data>"), root).split(u'\n');
    for (const auto& [section, entries] : lists) {
        // A section the template lacks ends the function here, before the output file is opened.
        const qsizetype header = lines.indexOf(u'[' + section + u']');
        ASSERT_GE(header, 0) << section.toStdString();
        while (header + 1 < lines.size() && !lines[header + 1].startsWith(u'[')) lines.removeAt(header + 1);
        // Inserting backwards at one fixed place leaves the keys ascending: of two entries "2="
        // goes in first and "1=" then pushes it down.
        for (qsizetype i = entries.size(); i >= 1; --i)
            lines.insert(header + 1, QString::number(i) + u'=' + entries[i - 1]);
    }
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(compat::toAnsi(lines.join(u'\n')));
}

void StartBrowserDesign(const QString& settingsPath) {
    std::string circuit = "MAINHIER", page = "MAINPAGE";
    ASSERT_NE(DB_CreateDataBase("Untitled", circuit, page), 0);
    shared::SetKernelPath(QStringLiteral("IniFile"), settingsPath);
    shared::SetKernelString(QStringLiteral("O2KBRWSR"), QString());
    shared::SetKernelString(QStringLiteral("MW_O2KBRWSR"), QString());
    shared::SetKernelString(QStringLiteral("SSQ"), QStringLiteral("0"));
    outside::registerOutsideStandIns();
}

}  // namespace oxl::browser::test
