#pragma once
// The small modal window in front of a background run: the engine's status line and Stop (also F12).
#include <QDialog>
#include <functional>
#include <string_view>

class QLabel;

namespace oxl::ngs {

class RunningWindow : public QDialog {
    Q_OBJECT
public:
    explicit RunningWindow(std::function<void()> onStop, QWidget* parent = nullptr);
    void setStatus(std::string_view text);

protected:
    // Closing the window is no way out of a run; Stop is.
    void reject() override {}

private:
    QLabel* status_ = nullptr;
};

}  // namespace oxl::ngs
