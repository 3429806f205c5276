#include "platform/engines/ngspice/running_window.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "platform/compat/codec.h"

namespace oxl::ngs {

RunningWindow::RunningWindow(std::function<void()> onStop, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SimulationRunning"));
    setWindowTitle(QStringLiteral("Simulation running"));
    setWindowModality(Qt::ApplicationModal);
    // Stop must stay reachable: the box stands above the windows kept on top (the simulator's preprocess
    // result) as well.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("Simulation running"), this);
    status_ = new QLabel(this);
    status_->setMinimumWidth(240);
    auto* stop = new QPushButton(QStringLiteral("Stop"), this);
    stop->setObjectName(QStringLiteral("Stop"));
    stop->setToolTip(QStringLiteral("Stop the simulation (F12); the points computed so far are kept"));
    layout->addWidget(caption);
    layout->addWidget(status_);
    layout->addWidget(stop);
    auto halt = [this, onStop = std::move(onStop)] {
        status_->setText(QStringLiteral("Stopping..."));
        onStop();
    };
    connect(stop, &QPushButton::clicked, this, halt);
    auto* f12 = new QShortcut(QKeySequence(Qt::Key_F12), this);
    connect(f12, &QShortcut::activated, this, halt);
}

void RunningWindow::setStatus(std::string_view text) {
    status_->setText(compat::fromAnsi(QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))));
}

}  // namespace oxl::ngs
