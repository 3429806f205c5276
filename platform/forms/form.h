#pragma once
// Forms as C++ classes: the runtime's form events, properties in twips, explicit load and unload through
// the deliverable's form registry, key preview and default and cancel buttons.
#include <QDialog>
#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "oxl_forms_export.h"
#include "platform/forms/geometry.h"

#include <QAbstractButton>
class QCloseEvent;
class QKeyEvent;

namespace oxl::os {
class Platform;
}
namespace oxl::ui {
class Interaction;
}

namespace oxl::forms {

enum class UnloadMode { ControlMenu = 0, Code = 1, AppWindows = 2, TaskManager = 3 };
enum class WindowState { Normal = 0, Minimised = 1, Maximised = 2 };

class FormRegistry;

// What a form needs of its deliverable; shared::ModuleContext implements it.
class OXL_FORMS_EXPORT FormHost {
public:
    virtual ~FormHost();
    virtual FormRegistry& forms() = 0;
    virtual ui::Interaction& ui() = 0;
    virtual QString message(const QString& english,
                            const QString& number) = 0;  // Message of the settings service
    virtual QFont uiFont() const = 0;
    virtual os::Platform& platform() = 0;  // work area for placement
};

template <class W>
using Ctl = QPointer<W>;

// The mixin shared by MainForm, DialogForm and WindowForm.
class OXL_FORMS_EXPORT FormBase {
public:
    FormBase(FormHost& host, QWidget& self, QString formName);
    virtual ~FormBase();
    FormBase(const FormBase&) = delete;
    FormBase& operator=(const FormBase&) = delete;

    FormHost& host() { return host_; }
    QWidget& widget() { return self_; }
    const QWidget& widget() const { return self_; }
    const QString& formName() const { return formName_; }

    // event handlers the runtime raises; a form overrides the ones its description has
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Resize() {}
    virtual void Form_QueryUnload(int& Cancel, UnloadMode mode) {}
    virtual void Form_Unload(int& Cancel) {}
    virtual void Form_KeyDown(int& KeyCode, int& Shift) {}
    virtual void Form_KeyPress(int& KeyAscii) {}
    virtual void Form_KeyUp(int& KeyCode, int& Shift) {}

    // runtime properties
    bool KeyPreview = false;
    QString caption() const;
    void setCaption(const QString& text);
    QString tag() const;  // message number of the caption
    void setTag(const QString& tag);
    // The Tag of a control, reachable inside a form where setTag(tag) names the form's own.
    static void setTag(QObject* control, const QString& tag);
    WindowState windowState() const;
    void setWindowState(WindowState state);
    // 0 none, 1 fixed single, 2 sizable, 3 fixed dialog, 4 fixed tool window, 5 sizable tool window
    int borderStyle() const { return borderStyle_; }
    void setBorderStyle(int style);
    ScaleMode scaleMode() const { return scaleMode_; }
    void setScaleMode(ScaleMode mode);

    // outer frame, in twips
    double left() const;
    double top() const;
    double width() const;
    double height() const;
    void moveForm(double left, std::optional<double> top = {}, std::optional<double> width = {},
                  std::optional<double> height = {});
    // client area in the form's scale mode (scaleTop is 0)
    double scaleTop() const { return 0; }
    double scaleWidth() const;
    double scaleHeight() const;
    double textWidth(const QString& text) const;  // in the form's font and scale
    double textHeight(const QString& text) const;
    // In the container's scale units; false and unchanged when a size is negative.
    bool moveCtl(QWidget* control, double left, double top, double width, double height);
    void setMinimumDesignSize();  // the form can no longer be made smaller than its size now
    // The outer frame can no longer be made smaller than width x height twips; the window manager is told,
    // so a border drag stops there.
    void setMinimumDesignSize(double width, double height);
    void centreOnScreen();  // left = |screen width - width| / 2, top likewise (twips; never negative)

    // The widget whose client area the scale refers to (a main window's central widget).
    virtual QWidget& scaleArea() { return self_; }
    const QWidget& scaleArea() const { return const_cast<FormBase*>(this)->scaleArea(); }

    // Enter presses the default button (unless a multi-line text has the focus), Escape the cancel button.
    void setDefaultButton(QAbstractButton* button) { defaultButton_ = button; }
    void setCancelButton(QAbstractButton* button) { cancelButton_ = button; }
    QAbstractButton* cancelButton() const { return cancelButton_; }

    // Load state: Form_Load checks unloadRequested() after every step that can unload the form.
    bool isLoading() const { return loading_; }
    bool unloadRequested() const { return unloadRequested_; }
    bool isUnloaded() const { return unloaded_; }

protected:
    virtual void createControls() = 0;   // builds every control with its design values and English captions
    virtual void connectHandlers() = 0;  // connects Qt signals to the handler member functions

    // Called by the Qt classes' event handlers.
    void handleCloseEvent(QCloseEvent* event);
    void handleResize();
    void handleActivate();
    bool handleButtonKeys(QKeyEvent* event);  // default and cancel buttons; true when used
    // Aligned controls (the status bar) take their place before Form_Resize runs.
    virtual void placeAlignedControls();

private:
    friend class FormRegistry;
    class KeyPreviewFilter;

    FormHost& host_;
    QWidget& self_;
    QString formName_;
    FormRegistry* registry_ = nullptr;
    std::unique_ptr<KeyPreviewFilter> keyFilter_;
    QPointer<QAbstractButton> defaultButton_, cancelButton_;
    ScaleMode scaleMode_ = ScaleMode::Twips;
    int borderStyle_ = 2;
    bool loading_ = false, loaded_ = false, unloadRequested_ = false, unloading_ = false, unloaded_ = false;
    bool inResize_ = false;
};

class OXL_FORMS_EXPORT MainForm : public QMainWindow, public FormBase {
    Q_OBJECT
public:
    MainForm(FormHost& host, QString formName, QWidget* parent = nullptr);
    // Inside a form, width, height and the window state are the runtime's (twips, WindowState); the Qt
    // ones stay reachable as QWidget::width() ...
    using FormBase::height;
    using FormBase::setWindowState;
    using FormBase::width;
    using FormBase::windowState;
    QWidget& scaleArea() override;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

class OXL_FORMS_EXPORT DialogForm : public QDialog, public FormBase {
    Q_OBJECT
public:
    DialogForm(FormHost& host, QString formName, QWidget* parent = nullptr);
    // Inside a form, width, height and the window state are the runtime's (twips, WindowState); the Qt
    // ones stay reachable as QWidget::width() ...
    using FormBase::height;
    using FormBase::setWindowState;
    using FormBase::width;
    using FormBase::windowState;
    // Escape and the window system's reject press the cancel button, or do nothing without one.
    void reject() override;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

class OXL_FORMS_EXPORT WindowForm : public QWidget, public FormBase {
    Q_OBJECT
public:
    WindowForm(FormHost& host, QString formName, QWidget* parent = nullptr);
    // Inside a form, width, height and the window state are the runtime's (twips, WindowState); the Qt
    // ones stay reachable as QWidget::width() ...
    using FormBase::height;
    using FormBase::setWindowState;
    using FormBase::width;
    using FormBase::windowState;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace oxl::forms
