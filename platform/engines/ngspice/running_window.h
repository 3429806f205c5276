#pragma once
// The small window in front of a background run: the engine's status line and Stop (also F12). While it is up
// the program's other windows take no input, yet a close request from the window system still reaches them.
#include <QDialog>
#include <QPointer>
#include <QWindow>
#include <functional>
#include <string_view>
#include <vector>

#include "oxl_ngspice_export.h"

class QLabel;

namespace oxl::ngs {

// A window with a Stop of its own for the runs it starts (the SPICE console) keeps its clicks and keys while
// the running window holds the other windows' input, for as long as the scope lasts.
class OXL_NGSPICE_EXPORT StopWindowScope {
public:
    explicit StopWindowScope(QObject& window);
    ~StopWindowScope();
    StopWindowScope(const StopWindowScope&) = delete;
    StopWindowScope& operator=(const StopWindowScope&) = delete;

private:
    QObject* window_;
};

// Holds the mouse, key, wheel, touch, drop and shortcut input of the windows it was given; their close
// requests and paint go on. A modal window would hold input too, but the toolkit then drops the close
// request of every window it blocks before the window can answer it.
class InputHold : public QObject {
public:
    explicit InputHold(std::vector<QPointer<QWindow>> held);
    ~InputHold() override;
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    bool isHeld(const QWindow* window) const;
    std::vector<QPointer<QWindow>> held_;
};

class RunningWindow : public QDialog {
    Q_OBJECT
public:
    explicit RunningWindow(std::function<void()> onStop, QWidget* parent = nullptr);
    ~RunningWindow() override;
    void setStatus(std::string_view text);

protected:
    // Closing the window is no way out of a run; Stop is.
    void reject() override {}
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* status_ = nullptr;
    // The windows up when the box came hold their input until it goes; the ones opened since (an answer
    // to a close request) and a window with its own Stop (StopWindowScope) take theirs.
    std::unique_ptr<InputHold> hold_;
};

}  // namespace oxl::ngs
