#pragma once
// The main window of a schematic module (SPICE editor, simulator, thermal analyser): what the three do
// alike. The client area (view picture, scroll bars, status bar) and the view on it, the command bar's and
// the view's events handed to the window's handlers, the commands to the main program, the start-up's
// and the unload's common steps, the redraw mode picture and the tool menu profile.
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <cstdint>

#include "oxlshared_export.h"
#include "platform/com/module.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "shared/modwin/view.h"
#include "shared/preview/preview_host.h"

class QScrollBar;

namespace oxl::forms {
class CommandBar;
class PictureBox;
class StatusBar;
class Tool;
}  // namespace oxl::forms

namespace oxl::shared {

class ToolMenus;

class OXLSHARED_EXPORT ModuleWindow : public forms::MainForm,
                                      public com::ModuleMainWindow,
                                      public PreviewHost {
    Q_OBJECT
public:
    // moduleKey: the module's key towards the main program ("O2KSIM", "O2KSPCED", "O2KTHERM").
    ModuleWindow(ModuleContext& ctx, const QString& formName, const QString& moduleKey);
    ~ModuleWindow() override;

    // The client area.
    forms::PictureBox* ViewPicture = nullptr;
    QScrollBar* ViewHScroll = nullptr;
    QScrollBar* ViewVScroll = nullptr;
    forms::StatusBar* staMessage = nullptr;
    // Zoom, centre, scroll bars and the zoom box of the view.
    ModuleView view;
    // The language folder of the kernel ("LANGUAGEPATH"), where the menu profiles are.
    QString LanguageFolder;

    // ModuleMainWindow: the window's requests go to the main program as NotifyClass.
    void AP_Shell(const QString& sFileName, int iMode, const QString& Cmd = {}) override;
    void AP_SendCmd(const QString& Aname, const QString& sCommand) override;
    void AP_SendCmdAll(const QString& sCommand) override;
    void ShutDown() override;
    QWidget& window() override { return *this; }

    // PreviewHost: the print preview shows the window's icon and keeps its page settings under the module
    // key.
    QIcon windowIcon() const override { return QWidget::windowIcon(); }
    QString pageSettingsKey() const override { return moduleKey_; }

    // The status line's message panel ("MSG"); a window may keep a word of its own there.
    virtual void EditStatusLine(const QString& text);

signals:
    void NotifyClass(const QString& Aname, const QString& sCommand);

protected:
    // The window sees every key before its controls (key preview): Esc goes to the view's key handler
    // whichever control has the focus, so that it cancels a pending operation from a tool bar's box too;
    // the view's other keys only while the view has the focus (characters typed into a box stay the
    // box's).
    void Form_KeyDown(int& KeyCode, int& Shift) override;
    void Form_KeyPress(int& KeyAscii) override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    // The view picture has the keyboard focus.
    bool ViewHasFocus() const;

    // The window's handlers of the command bar and the view, called through ConnectViewAndBar.
    virtual void ToolClick(forms::Tool* tool) = 0;
    virtual void ComboChosen(forms::Tool* tool) = 0;
    // Enter in a combo box takes its text.
    virtual void ComboKeyDown(forms::Tool* tool, int& KeyCode, int Shift);
    virtual void ViewPicture_Paint() = 0;
    virtual void ViewMouseMove(int Button, int Shift, float X, float Y) = 0;
    virtual void ViewMouseDown(int Button, int Shift, float X, float Y) = 0;
    virtual void ViewMouseUp(int Button, int Shift, float X, float Y) = 0;
    virtual void ViewKeyDown(int& KeyCode, int& Shift) = 0;
    virtual void ViewKeyPress(int& KeyAscii) = 0;
    // A key's release on the view: Ctrl+F1 shows the help topic; Enter with Shift, Ctrl or Alt is a click
    // (KeyboardClick) where the pointer stands, when it stands on the view, its edges included.
    virtual void ViewKeyUp(int& KeyCode, int& Shift);
    // Enter's click at the pointer's last place on the view (Shift: the modifiers held).
    virtual void KeyboardClick(int Shift) = 0;

    // The command bar the window built; tool and setCheck look there.
    void UseBar(forms::CommandBar& bar) { bar_ = &bar; }
    forms::CommandBar* commandBar() const { return bar_; }
    // The window in pixels with its caption and designed size, and its command bar (barName), used.
    forms::CommandBar& NewCommandBar(const QString& caption, int width, int height, const QString& barName);
    forms::Tool* tool(const char* name) const;
    void setCheck(const char* name, bool on);
    // The client area made the central widget on a view of the back colour, the view attached to its
    // picture and scroll bars, redrawing by a refresh and showing its zoom in "ATB_ZoomValue".
    void CreateClient(QRgb backColour);
    // The schematic windows' client area: white, the scroll bars hidden, the status bar's panels "BUSY"
    // (the state picture), "ESC" (cancel) and the message "MSG" taking the rest.
    void CreateSchematicClient();
    // The status bar's "ESC" panel gets "Esc" and its tool tip, "BUSY" the resting picture "ST_NORMAL". A
    // press anywhere on the status bar raises "ESC"; a click on "ESC" sinks it and runs the window's Esc
    // key (StatusEscape).
    void InitStatusPanels();
    // The "BUSY" panel's picture: "ST_BUSY" while busy, else "ST_NORMAL".
    void ShowBusyPicture(bool busy);
    // The "ESC" panel's click: the Esc key as the window's key handler takes it.
    virtual void StatusEscape();
    // "ST_BUSY" in the "BUSY" panel for as long as the sign lives.
    class BusySign {
    public:
        explicit BusySign(ModuleWindow& window) : window_(window) { window_.ShowBusyPicture(true); }
        ~BusySign() { window_.ShowBusyPicture(false); }
        BusySign(const BusySign&) = delete;
        BusySign& operator=(const BusySign&) = delete;

    private:
        ModuleWindow& window_;
    };
    // The bar's clicks, combo choices and menu descriptions and the view's paint and mouse to the handlers;
    // the keys come through the window's key preview.
    void ConnectViewAndBar();

    // Start-up.
    // Another window of this form is loaded: this one does not start.
    bool OtherInstanceLoaded() const;
    // Every wait cursor the start-up set taken away.
    static void RestoreCursors();
    // The language folder read again and the window's fonts chosen for the language.
    void ApplyLanguage();
    // The saved placement (or beside the main program); the designed size is the smallest the window
    // takes (KeepMinimumSize).
    void PlaceWindow();
    // The window's placement kept for the next start.
    void SaveWindow();
    void KeepMinimumSize();
    // The view's picture drawn anew on the next paint.
    void InvalidateView();
    // The calibrate-ruler menu's check on the ruler type's item.
    void CheckRulerType(int rulerType);
    // The menu profile of the language folder read into menus; false (after "File not found" when it is
    // not there) when it cannot be read.
    bool ReadMenuProfileFile(ToolMenus& menus, const QString& profileName);

    // The redraw tool shows the letter of the redraw mode (0 Current, 1 Center, 2 Page, 3 Component).
    void ShowRedrawMode(int mode);
    // The component name of a zoom on a component: the one given, else asked for; trimmed.
    QString ComponentToZoomOn(const QString* given);
    // "<caption>: not yet available" on the status line (the caption without its "&" and "...").
    void ShowNotYetAvailable(QString caption);
    // The pixel one arrow key (Left, Up, Right, Down) steps to from (x, y), held inside the view picture.
    QPointF ArrowStep(int keyCode, double x, double y) const;
    // A switch turned over with its menu item's or tool's check.
    void ToggleChecked(bool& flag, const char* name);
    // The scroll bars shown or hidden ("M_Sbars"), the view laid out again.
    void ToggleScrollBars(bool& shown);
    // The tool tips of the bar on or off, with the checks of "M_ToolTip" and "ATB_ToolTip".
    void ShowToolTips(bool on);
    // "MX", "MN" and "DF" of the module commands: the window maximised, minimised or back to normal.
    // False for any other verb.
    bool WindowStateCommand(const QString& verb);
    // A tool band shown as flag says, unless the kept bar layout places it: flag then follows the layout.
    void RestoreBand(const char* band, bool& flag);
    // A tool band shown or hidden with its menu item's check.
    void toggleBand(bool& flag, const char* band, const char* menu);

    // Unload: the kernel cursors freed; at the end the view's context deleted, the window no longer the
    // main window and "SHUTDOWN" sent.
    void FreeCursors();
    void EndUnload();

    ModuleContext& ctx_;
    const QString moduleKey_;

private:
    class KeyTargetWatch;
    forms::CommandBar* bar_ = nullptr;
    // The control the key being handled goes to (the window's active control for a key its user types).
    QPointer<QWidget> keyTarget_;
    bool inKey_ = false;
    QPixmap busyPicture_, normalPicture_;
    int minWidth_ = 0, minHeight_ = 0;
};

}  // namespace oxl::shared
