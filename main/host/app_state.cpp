#include "main/host/app_state.h"

#include "main/settings/valuelist.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"

namespace oxl::main {

QString KernelString(const QString& name, bool* exists) {
    const char* p = E_GetString(compat::toAnsi(name).constData());
    if (exists) *exists = p != nullptr;
    return p ? compat::fromAnsi(QByteArrayView(p)) : QString();
}

void SetKernelString(const QString& name, const QString& value) {
    E_SetString(compat::toAnsi(name).constData(), compat::toAnsi(value).constData());
}

QString StateText(const AppState& s) {
    return s.caption + QLatin1Char(',') + compat::Str(double(s.windowState)) + QLatin1Char(',') +
           compat::Str(double(s.working)) + QLatin1Char(',') + compat::Str(double(s.busy)) +
           QLatin1Char(',') + compat::Str(double(s.dialogs));
}

bool ParseStateText(const QString& text, AppState& state) {
    state = AppState{};
    if (text.isEmpty()) return false;
    const QStringList fields = text.split(QLatin1Char(','));
    const int n = static_cast<int>(fields.size());
    if (n < 5) {
        state.caption = fields.value(0);
        return true;
    }
    state.caption = fields.mid(0, n - 4).join(QLatin1Char(','));
    auto number = [&](int i) { return compat::Nearest(compat::ValLocale(fields[i].trimmed())); };
    state.windowState = number(n - 4);
    state.working = number(n - 3);
    state.busy = number(n - 2);
    state.dialogs = number(n - 1);
    return true;
}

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
