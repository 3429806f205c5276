#pragma once
// The runtime's pointer, timer control and DoEvents, and the re-entry guard that long operations use.
#include <QObject>
#include <QTimer>

#include "oxl_forms_export.h"

namespace oxl::forms {

// Screen.MousePointer: one process-wide value (Qt's override cursor), not a stack.
class OXL_FORMS_EXPORT ScreenPointer {
public:
    enum Shape { Default = 0, Arrow = 1, Cross = 2, IBeam = 3, Hourglass = 11 };
    static void set(Shape shape);  // Default removes every override
    static Shape get();
};

// The runtime's timer control: Tick every Interval ms while Enabled and Interval > 0.
class OXL_FORMS_EXPORT Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool on);  // enabling restarts the interval
    int Interval() const { return interval_; }
    void setInterval(int ms);  // 0 disables

signals:
    void Tick();  // connected to the form's <name>_Timer handler

private:
    void apply();
    QTimer timer_;
    bool enabled_ = true;
    int interval_ = 0;
};

// DoEvents outside a long operation.
OXL_FORMS_EXPORT void yieldEvents();

// A flag per window that handlers which must not run during a yield check: the guard takes the flag
// when it is free and gives it back when it ends; entered() is false when the flag was taken already.
class OXL_FORMS_EXPORT ReentryGuard {
public:
    explicit ReentryGuard(bool& flag) : flag_(flag), entered_(!flag) {
        if (entered_) flag_ = true;
    }
    ~ReentryGuard() {
        if (entered_) flag_ = false;
    }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;
    bool entered() const { return entered_; }

private:
    bool& flag_;
    bool entered_;
};

}  // namespace oxl::forms
