/*
 * Keeps the loaded flags of modules and the busy flag of the viewer as "1" or "0" in kernel
 * strings. Setting and testing build the name through the same function, so a key matches whatever
 * its case or outer blanks. Any value but "1" reads as not set.
 */
#include "main/host/app_state.h"

namespace oxl::main {

QString LoadedFlagName(const QString& moduleKey) {
    return QStringLiteral("MW_") + moduleKey.trimmed().toUpper();
}

bool IsModuleLoaded(const QString& moduleKey) {
    return KernelString(LoadedFlagName(moduleKey)).trimmed() == u"1";
}

void SetModuleLoaded(const QString& moduleKey, bool loaded) {
    SetKernelString(LoadedFlagName(moduleKey), loaded ? QStringLiteral("1") : QStringLiteral("0"));
}

bool SetDiagramBusy(int on) {
    if (on == 0) {
        SetKernelString(QStringLiteral("O2KDIAGR_BUSY"), QStringLiteral("0"));
        return true;
    }
    // A second taker is refused and changes nothing; freeing needs no check.
    if (IsDiagramBusy()) return false;
    SetKernelString(QStringLiteral("O2KDIAGR_BUSY"), QStringLiteral("1"));
    return true;
}

bool IsDiagramBusy() {
    return KernelString(QStringLiteral("O2KDIAGR_BUSY")).trimmed() == u"1";
}

bool NamesMainProgram(const QString& name) {
    return name.trimmed().compare(u"OXLEN2000", Qt::CaseInsensitive) == 0;
}

}  // namespace oxl::main
