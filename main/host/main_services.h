#pragma once
// Small procedures only the main program has: the suite's and the user's application lists published as
// "AllAps", the program list, the custom tools of the user's applications, the registered message, the
// clipboard formats for library objects, the automatic-help switch.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "oxlen_main_export.h"

namespace oxl::main {

class ModuleHost;

struct CustomTool {
    bool flag1 = false, flag2 = false;
    QString name;     // "Custom <i>"
    QString command;  // the user application's command
    int32_t id = 0;   // the tool's id (unique id + 500)
};

class OXLEN_MAIN_EXPORT MainServices {
public:
    explicit MainServices(ModuleHost& host);

    void ReadApplicationList();
    void InitMainMessaging();
    void ClearApplicationStates();
    void AddCustomApplicationTools();
    void RegisterOleLibFormats();
    // Starts the command of a custom tool as a program with its arguments (never through a shell).
    bool StartCustomApplication(const QString& command);
    void Act_AutoHelp(int32_t Flag);
    // Loads the localisation table "O2KLOCAL.TXT" of the language folder; Folder becomes the table's path.
    void CreateLocalisationObject(QString& Folder);
    void DeleteLocalisationObject();

    QString suiteApplications;  // "OxlenAps" names joined with ","
    QString userNames;          // "UserAps" names
    QString userCommands;       // "UserAps" commands (a command holding "," keeps its quotes)
    int ownIndex = 0;
    int registeredMessage = 0;
    std::vector<int32_t>
        clipboardFormats;  // "OLEPARTLIBFORMAT", "OLESYMLIBFORMAT", "OLEPKGLIBFORMAT", "OLEPADLIBFORMAT"
    std::vector<CustomTool> customTools;  // one record per user application and an empty last one

private:
    ModuleHost& host_;
};

// Trims S and removes every double quote; S is changed and returned.
OXLEN_MAIN_EXPORT QString StripQuotes(QString& S);
// A registered format id as the kernel string shows it: the id as a 16-bit signed number, " 123" or "-15888".
OXLEN_MAIN_EXPORT QString ClipboardFormatText(int formatId);

}  // namespace oxl::main
