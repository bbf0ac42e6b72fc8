#pragma once

// What the benchmarks of screens share besides a till (bench_till.h): a step timed until its screen is painted,
// and the median of the timed rounds.
#include "support/bench_till.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace velbay::bench {

// Notes each paint of a widget.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintWatch() override { m_widget->removeEventFilter(this); }
    int paints() const { return m_paints; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint) {
            ++m_paints;
        }
        return false;
    }

private:
    QWidget* m_widget;
    int m_paints = 0;
};

// Times `step` until the event loop has painted the widget `painted()` names after the step (asked after it,
// since a step may show another one) into the window's backing store, as the till paints it: no grab into a
// fresh image. Answers the milliseconds; a step that painted nothing shows as 2 s.
inline double timedPaint(const std::function<QWidget*()>& painted, const std::function<void()>& step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    PaintWatch watch(painted());
    while (watch.paints() == 0 && timer.elapsed() < 2'000) {
        QCoreApplication::processEvents();
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace velbay::bench
