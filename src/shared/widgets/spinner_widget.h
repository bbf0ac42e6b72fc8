#pragma once

#include <QColor>
#include <QWidget>

namespace velbay {

// An indeterminate progress spinner: an arc that turns while the spinner is shown.
class SpinnerWidget : public QWidget {
    Q_OBJECT
public:
    SpinnerWidget(int diameter, const QColor& colour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QColor m_colour;
    int m_angle = 0;
    int m_timerId = 0;
};

}  // namespace velbay
