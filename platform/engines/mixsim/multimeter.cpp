/*
 * Shows a meter reading in a small tool window as three stacked labels. The labels themselves hold
 * the state: showReading writes them, and the getters return whatever text they currently display.
 */
#include "platform/engines/mixsim/multimeter.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

namespace oxl::mm {

MultimeterWindow::MultimeterWindow(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName(QStringLiteral("Multimeter"));
    setWindowTitle(QStringLiteral("Multimeter"));
    auto* layout = new QVBoxLayout(this);
    // Each label is parented to the window, so Qt deletes it along with the window.
    place_ = new QLabel(this);
    value_ = new QLabel(this);
    relative_ = new QLabel(this);
    place_->setObjectName(QStringLiteral("MeterPlace"));
    value_->setObjectName(QStringLiteral("MeterValue"));
    relative_->setObjectName(QStringLiteral("MeterRelative"));
    QFont big = value_->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    value_->setFont(big);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Measured after setFont so the reserved width fits the enlarged bold digits; shorter readings
    // then don't narrow the label.
    value_->setMinimumWidth(value_->fontMetrics().horizontalAdvance(QStringLiteral("-000.000 mV")));
    relative_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(place_);
    layout->addWidget(value_);
    layout->addWidget(relative_);
    // Needs all three labels to exist, since showReading dereferences each one.
    showReading(QStringLiteral("Click a net or a pin"), QStringLiteral("---"), QString());
}

void MultimeterWindow::showReading(const QString& place, const QString& value, const QString& relative) {
    place_->setText(place);
    value_->setText(value);
    // An empty relative blanks the row instead of leaving a bare prefix; "5 mV" becomes "Rel: 5
    // mV".
    relative_->setText(relative.isEmpty() ? QString() : QStringLiteral("Rel: ") + relative);
    adjustSize();
}

QString MultimeterWindow::placeText() const {
    return place_->text();
}
QString MultimeterWindow::valueText() const {
    return value_->text();
}
// Includes the "Rel: " prefix, so this differs from the string passed to showReading unless that
// was empty.
QString MultimeterWindow::relativeText() const {
    return relative_->text();
}

}  // namespace oxl::mm
