#pragma once
// Per-deliverable state: what each deliverable (the main program and every module library) keeps as
// module-wide values lives in one ModuleContext, handed explicitly to its forms and procedures.
#include <QFont>
#include <QMargins>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "oxlshared_export.h"
#include "platform/forms/form.h"
#include "shared/helpers/helper_types.h"

namespace oxl::os {
class Platform;
}
namespace oxl::shr {
class SettingsService;
}
namespace oxl::com {
class ModuleMainWindow;
}
namespace oxl::forms {
class FormRegistry;
}

namespace oxl::shared {

struct UiFont {  // SelectUiFont's three values
    QString face;
    int size = 0;
    int charset = 0;
};

class OXLSHARED_EXPORT ModuleContext : public forms::FormHost {
public:
    ModuleContext(QString moduleKey,    // "Oxlen2000", "O2KSPCED", "O2KSIM", ...
                  QString libraryName,  // "Oxlen2000", "O2Kspced", ... (help file name, message-box title)
                  os::Platform& platform);
    ~ModuleContext() override;
    ModuleContext(const ModuleContext&) = delete;
    ModuleContext& operator=(const ModuleContext&) = delete;

    const QString& moduleKey() const { return moduleKey_; }
    const QString& libraryName() const { return libraryName_; }

    os::Platform& platform() override {
        return platform_;
    }                                  // work area, interaction, user settings, help ...
    ui::Interaction& ui() override;    // == platform().interaction()
    shr::SettingsService& settings();  // created on first use, kept
    bool hasSettings() const { return settings_ != nullptr; }
    forms::FormRegistry& forms() override { return *forms_; }  // the deliverable's loaded windows
    QString message(const QString& english, const QString& number) override;
    QFont uiFont() const override;  // selectedFont as a QFont; no family while none is chosen

    com::ModuleMainWindow* mainWindow = nullptr;  // HostMainWindow: set by the main window while it loads

    // module state and messaging
    QStringList appList;  // from "AllAps"
    int ownIndex = 0;
    int windowMessage = 0;  // number of the registered message "Oxlen2000"
    int workingMarker = 0;  // state field 3
    int dialogCount = 0;    // state field 5
    // fonts, help, cursors
    UiFont selectedFont;
    QString helpFile;
    int32_t helpContext = 0;
    std::array<int32_t, 9> cursorTable{};  // kernel cursor handles
    // field arrays of the comma splitter, library lists, number formats, open text files
    FieldArrays fields;
    LibraryLists libraryLists;
    NumberFormats numberFormats;
    FileNumbers files;

    // What the small shared windows leave behind them after their unload.
    struct QueryDialogState {  // Oxlquery: kept from call to call
        int mode = 0;
        int index = 0;
        QString answer;
    } queryDialog;
    QString InputBoxResult;  // OxlInpBG's last entry (" " for an empty one, "" after Cancel)
    // The window manager's frame around a window's own area (title bar and borders), as last seen on one of
    // this deliverable's framed windows; none until a title bar was seen.
    std::optional<QMargins> frameMargins;

    // hooks the main program sets around every modal dialog (backup timer off and on)
    std::function<void()> onModalBegin, onModalEnd;

    // Publishing the module state: the layer calls publishState around modal dialogs and long operations;
    // the module-state service installs the writer of the state slot as onPublishState.
    std::function<void(ModuleContext&, int publish, int busy)> onPublishState;
    void publishState(int publish, int busy);
    int publishedBusy() const { return publishedBusy_; }  // the busy value published last (0 at start)

    // Nesting of long operations and of their yields (a yield inside a yield is allowed but counted).
    int longOperationDepth = 0;
    int yieldDepth = 0;
    int deepestYield = 0;

private:
    QString moduleKey_, libraryName_;
    os::Platform& platform_;
    int publishedBusy_ = 0;
    std::unique_ptr<shr::SettingsService> settings_;
    std::unique_ptr<forms::FormRegistry> forms_;  // after settings_: the forms go first
};

// Message helper for code: the localised text of a message number, the English text by default.
OXLSHARED_EXPORT QString Msg(ModuleContext& ctx, const char* english, const char* number);
// Captions from tags and the deliverable's font on a window and all its controls (ApplyControlFonts).
OXLSHARED_EXPORT void LocaliseFormFonts(ModuleContext& ctx, QWidget& window);

}  // namespace oxl::shared
