#pragma once
// A long hand-over on the user-interface thread (a stopped transient's millions of points written to the
// raw file, read back and handed to the viewer) keeps the windows live on the way: every 50 ms of work the
// pending events run, the user's mouse and keys among them. Whoever starts such a hand-over guards against
// re-entry: its windows refuse, or defer until it ends, what would close or change what is being handed
// over. Off the user-interface thread it does nothing.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdint>

namespace oxl::shr {

class HandOverPulse {
public:
    static constexpr int kEveryMs = 50;

    HandOverPulse() { clock_.start(); }
    // Cheap enough for every line of a file: the clock is looked at every 1,024th call.
    void operator()() {
        if ((++calls_ & 1023u) == 0) now();
    }
    // Looks at the clock at once (for steps that each take a while).
    void now() {
        if (clock_.elapsed() < kEveryMs) return;
        QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        clock_.restart();
    }

private:
    QElapsedTimer clock_;
    uint32_t calls_ = 0;
};

}  // namespace oxl::shr
