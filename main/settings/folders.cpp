// Folders, recovery, units and system information; active applications.
#include <cstdlib>

#include "main/settings/kernelstrings.h"
#include "main/settings/kerneltables.h"
#include "main/settings/sections.h"
#include "main/settings/settingshost.h"
#include "main/settings/settingsnumbers.h"
#include "main/settings/valuelist.h"
#include "platform/compat/numbers.h"
#include "platform/shr/settings.h"

namespace oxl::main {

using detail::PlainNum;
using detail::SetKernelPath;
using detail::SetLong;
using detail::StrNum;

namespace {

// Moves settings between the settings service and SettingsStore, chiefly the keys of one section,
// with undo depth and units in two others. ReadFolders, SetServerPath and ReadAutoHelp also hand
// values on to the kernel, so the stored field is filled before the kernel call. Folders and
// applications have a second reader that fills separate copies for editing. The Write functions
// save those copies and leave the working values alone until the first readers run again.
const QString kOxlen2K = QStringLiteral("Oxlen2K");

// The fallback folders are parameters because the two callers differ: ReadFolders passes paths on
// drive C:, ReadFolderSettings the same folders without a drive.
void ReadFolderKeys(const SettingsService& svc, Folders& f, const char* job, const char* lib, const char* sys,
                    const char* tarvex) {
    f.JobDir = svc.ReadSetting(kOxlen2K, QStringLiteral("JobDir"), QString::fromLatin1(job));
    f.LibDir = svc.ReadSetting(kOxlen2K, QStringLiteral("LibDir"), QString::fromLatin1(lib));
    f.SysDir = svc.ReadSetting(kOxlen2K, QStringLiteral("SysDir"), QString::fromLatin1(sys));
    f.Tarvex3JobDir = svc.ReadSetting(kOxlen2K, QStringLiteral("Tarvex3JobDir"), QString::fromLatin1(tarvex));
}

// The 16-bit Boolean written as a plain number: -1 or 0.
QString BoolNum(bool b) {
    // Readers of such a flag test for nonzero, so -1 and a stored 1 both count as set.
    return b ? QStringLiteral("-1") : QStringLiteral("0");
}

}  // namespace

SettingsHost::~SettingsHost() = default;

// The host's answer is stored first and the stored string is then passed to the kernel, so both
// hold the same path.
void SetServerPath(SettingsStore& s, SettingsHost& host) {
    s.ServerPath = host.GetServerPath();
    SetKernelPath("ServerPath", s.ServerPath);
}

// Job, library and Tarvex3 folders also go to the kernel. SysDir stays in s.folders, where
// ReadAptFile looks for the aperture file, so the folders must be filled before that runs.
void ReadFolders(SettingsStore& s, const SettingsService& svc) {
    ReadFolderKeys(svc, s.folders, "C:\\Oxlen 2000\\JOB", "C:\\Oxlen 2000\\LIB", "C:\\Oxlen 2000\\SYS",
                   "C:\\CADJOB");
    SetKernelPath("JobDir", s.folders.JobDir);
    SetKernelPath("LibDir", s.folders.LibDir);
    SetKernelPath("Tarvex3JobDir", s.folders.Tarvex3JobDir);
}

// Fills only the caller's Folders: neither the store nor the kernel paths change, so values can be
// read for editing without switching the running folders.
void ReadFolderSettings(const SettingsService& svc, Folders& folders) {
    ReadFolderKeys(svc, folders, "\\Oxlen 2000\\JOB", "\\Oxlen 2000\\LIB", "\\Oxlen 2000\\SYS", "\\CADJOB");
}

// Saves the four paths as they are, with no check. The kernel paths are not touched; ReadFolders
// has to run for them to follow.
void WriteFolderSettings(SettingsService& svc, const Folders& f) {
    svc.WriteSetting(kOxlen2K, QStringLiteral("JobDir"), f.JobDir);
    svc.WriteSetting(kOxlen2K, QStringLiteral("LibDir"), f.LibDir);
    svc.WriteSetting(kOxlen2K, QStringLiteral("SysDir"), f.SysDir);
    svc.WriteSetting(kOxlen2K, QStringLiteral("Tarvex3JobDir"), f.Tarvex3JobDir);
}

void ReadRecoverySettings(SettingsStore& s, const SettingsService& svc) {
    const QString interval = svc.ReadSetting(kOxlen2K, QStringLiteral("BackupInt"), QStringLiteral("5"));
    const QString on = svc.ReadSetting(kOxlen2K, QStringLiteral("BackupON"), QStringLiteral("0"));
    s.BackupON = compat::ValLocale(on) != 0;
    const double minutes = compat::ValLocale(interval);
    // An interval outside 1 to 60 is replaced by 5, not moved to the nearest limit: 0 and 90 both
    // give 5, while 60 is kept.
    s.BackupInt = (minutes < 1 || minutes > 60) ? 5.0f : float(minutes);

    int32_t depth = 0;
    SetLong(depth, compat::ValLocale(svc.ReadSetting(
                       QStringLiteral("UNDO"), QStringLiteral("UNDO_REDO_LEVEL"), QStringLiteral("3"))));
    // A depth below 1 becomes 1, so 0 or -4 still leaves one step. There is no upper limit here.
    s.UndoLevel = depth < 1 ? 1 : depth;
    // The fallback is the depth just corrected above, so UndoLevel must be set first: with 8
    // stored there and no own key, the library editor gets 8 too.
    SetLong(s.UndoLevelLibEd,
            compat::ValLocale(svc.ReadSetting(QStringLiteral("UNDO"), QStringLiteral("UNDO_REDO_LEVEL_LIBED"),
                                              PlainNum(s.UndoLevel))));

    const ValueList unit = ParseValueList(
        svc.ReadSetting(QStringLiteral("UNIT"), QStringLiteral("SYSTEM"), QStringLiteral("0,0")));
    // Items count from 1: the first is the override flag, the second the unit, so "1,2" switches
    // the override on with unit 2. An item that is absent leaves its field at its former value.
    if (unit.count() >= 1) s.OverrideUnits = unit.value(1) != 0;
    if (unit.count() >= 2) SetLong(s.SystemUnit, unit.value(2));
}

void WriteRecoverySettings(const SettingsStore& s, SettingsService& svc) {
    svc.WriteSetting(kOxlen2K, QStringLiteral("BackupInt"), compat::Str(s.BackupInt));
    svc.WriteSetting(kOxlen2K, QStringLiteral("BackupON"), BoolNum(s.BackupON));
    svc.WriteSetting(QStringLiteral("UNDO"), QStringLiteral("UNDO_REDO_LEVEL"), StrNum(s.UndoLevel));
    svc.WriteSetting(QStringLiteral("UNDO"), QStringLiteral("UNDO_REDO_LEVEL_LIBED"),
                     StrNum(s.UndoLevelLibEd));
    // The flag is written as 1 here, not -1 as for BackupON; the reader tests for nonzero, so both
    // forms work. Flag and unit must stay in this order in one value.
    svc.WriteSetting(
        QStringLiteral("UNIT"), QStringLiteral("SYSTEM"),
        (s.OverrideUnits ? QStringLiteral("1") : QStringLiteral("0")) + u',' + PlainNum(s.SystemUnit));
}

void ReadSystemInfo(SettingsStore& s, const SettingsService& svc) {
    s.SysName = svc.ReadSetting(kOxlen2K, QStringLiteral("SysName"), QStringLiteral("Oxlen 2000"));
    s.Ver = svc.ReadSetting(kOxlen2K, QStringLiteral("Ver"), QStringLiteral("1.0"));
    s.Rev = svc.ReadSetting(kOxlen2K, QStringLiteral("Rev"), QStringLiteral("930630"));
    s.Range = svc.ReadSetting(kOxlen2K, QStringLiteral("Range"), QStringLiteral("Electronic design suite"));
}

void ReadAutoHelp(SettingsStore& s, const SettingsService& svc) {
    // The number is kept as read, not reduced to 0 or 1, and the flag passed on below is taken
    // from the stored field, so this step has to come first.
    SetLong(s.AutoHelp,
            compat::ValLocale(svc.ReadSetting(kOxlen2K, QStringLiteral("AutoHelp"), QStringLiteral("-1"))));
    PutAutoHelpFlag(s.AutoHelp);
}

// Fills the working values from two lists of four, one item per application. The numbers are kept
// as stored, so a start value may be 1 or -1; users of AppStart should test for nonzero.
void ReadActiveApps(SettingsStore& s, const SettingsService& svc) {
    const ValueList apps =
        ParseValueList(svc.ReadSetting(kOxlen2K, QStringLiteral("Apps"), QStringLiteral("1,1,0,1")));
    const ValueList wins =
        ParseValueList(svc.ReadSetting(kOxlen2K, QStringLiteral("AppsWin"), QStringLiteral("0,1,0,0")));
    // Only a list of exactly four items is used. With "1,1,0" even the readable items are dropped
    // and the first three slots become -1, -1 and 0.
    if (apps.count() == 4) {
        for (int k = 0; k < 4; ++k) SetLong(s.AppStart[size_t(k)], apps.value(k + 1));
    } else {
        s.AppStart[0] = -1;
        s.AppStart[1] = -1;
        s.AppStart[2] = 0;
    }
    // Judged apart from the start list, so a bad window list does not reset the start values.
    if (wins.count() == 4) {
        for (int k = 0; k < 4; ++k) SetLong(s.AppWindow[size_t(k)], wins.value(k + 1));
    } else {
        s.AppWindow[0] = 0;
        s.AppWindow[1] = -1;
        s.AppWindow[2] = 0;
    }
}

// Reads the same two keys as ReadActiveApps, but into the option copies, with start values reduced
// to true or false. The fallback texts in both functions must stay alike, or options and working
// values would differ when nothing is stored.
void ReadAppsSettings(SettingsStore& s, const SettingsService& svc) {
    const ValueList apps =
        ParseValueList(svc.ReadSetting(kOxlen2K, QStringLiteral("Apps"), QStringLiteral("1,1,0,1")));
    const ValueList wins =
        ParseValueList(svc.ReadSetting(kOxlen2K, QStringLiteral("AppsWin"), QStringLiteral("0,1,0,0")));
    if (apps.count() == 4) {
        for (int k = 0; k < 4; ++k) s.OptionAppStart[size_t(k)] = apps.value(k + 1) != 0;
    } else {
        s.OptionAppStart[0] = true;
        s.OptionAppStart[1] = true;
        s.OptionAppStart[2] = false;
    }
    if (wins.count() == 4) {
        for (int k = 0; k < 4; ++k) SetLong(s.OptionAppWindow[size_t(k)], wins.value(k + 1));
    } else {
        s.OptionAppWindow[0] = 0;
        s.OptionAppWindow[1] = -1;
        s.OptionAppWindow[2] = 0;
    }
}

// Saves the option copies, not AppStart and AppWindow. Both lists get four items, the count both
// readers insist on.
void WriteAppsSettings(const SettingsStore& s, SettingsService& svc) {
    QStringList apps, wins;
    for (int k = 0; k < 4; ++k) {
        // A set flag is written as -1, so a 1 that came in through ReadAppsSettings goes back as
        // -1.
        apps << StrNum(int32_t(s.OptionAppStart[size_t(k)] ? -1 : 0));
        wins << StrNum(s.OptionAppWindow[size_t(k)]);
    }
    svc.WriteSetting(kOxlen2K, QStringLiteral("Apps"), apps.join(u','));
    svc.WriteSetting(kOxlen2K, QStringLiteral("AppsWin"), wins.join(u','));
}

}  // namespace oxl::main
