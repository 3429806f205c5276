/*
 * Copies a fixed set of reference files from the source tree's template into the folders a test
 * names, creating folders as needed. A failed copy is recorded and the rest are still tried.
 */
#include "browser/tests/sim_refs_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace oxl::browser::test {

namespace {

bool copyWritable(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).path());
    if (!QFile::copy(from, to)) {
        ADD_FAILURE() << "cannot copy " << from.toStdString() << " to " << to.toStdString();
        return false;
    }
    // A copy takes over the permissions of its source, so a read-only template would otherwise
    // give a read-only file.
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

}  // namespace

bool InstallSimulationReferences(const QString& sysDir, const QString& subcircuitDir, const QString& libDir) {
    const QString templ = QStringLiteral(OXL_SOURCE_DIR "/data/template");
    bool ok =
        copyWritable(templ + QStringLiteral("/SYS/elements.spc"), sysDir + QStringLiteral("/elements.spc"));
    // The copy stands before the earlier result in the condition, so it runs even after a failure.
    for (const char* f : {"SUBCIR.IDX", "OPAMPS/OPAMP1.SBC", "REGULATORS/VREG1.SBC"})
        ok = copyWritable(templ + QStringLiteral("/OXS_SBK/") + QString::fromLatin1(f),
                          subcircuitDir + u'/' + QString::fromLatin1(f)) &&
             ok;
    ok =
        copyWritable(templ + QStringLiteral("/LIB/STANDARD.SFL"), libDir + QStringLiteral("/STANDARD.SFL")) &&
        ok;
    return ok;
}

}  // namespace oxl::browser::test
