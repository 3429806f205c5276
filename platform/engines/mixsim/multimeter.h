#pragma once
// The engine's multimeter: a small tool window over the simulator window that shows the value at the last
// probed point of the schematic and its difference to the reading taken as zero.
#include <QString>
#include <QWidget>

#include "oxlsim_export.h"

class QLabel;

namespace oxl::mm {

class OXLSIM_EXPORT MultimeterWindow : public QWidget {
public:
    explicit MultimeterWindow(QWidget* owner);

    // `place` names what was probed ("Net OUT"), `value` the reading, `relative` the reading minus the zero.
    void showReading(const QString& place, const QString& value, const QString& relative);

    QString placeText() const;
    QString valueText() const;
    QString relativeText() const;

private:
    QLabel* place_ = nullptr;
    QLabel* value_ = nullptr;
    QLabel* relative_ = nullptr;
};

}  // namespace oxl::mm
