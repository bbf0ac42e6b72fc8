#pragma once

#include "features/sync/sync_status_texts.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace velbay {

class Container;

// The pulsing dot of the chip: full size when still, 0.7 to 1.0 of it while pulsing.
class SyncDotWidget : public QWidget {
    Q_OBJECT
public:
    explicit SyncDotWidget(QWidget* parent = nullptr);

    void setColor(const QColor& color);
    void setPulsing(bool pulsing);
    bool isPulsing() const;
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    QVariantAnimation* m_pulse;
    double m_value = 1.0;
};

// The chip that tells the cashier whether the till's queued records have reached the cloud: the sync
// engine's state in words and colour, the operations waiting and those blocked; while some are blocked,
// a tap puts them back into the queue.
class SyncStatusWidget : public QWidget {
    Q_OBJECT
public:
    explicit SyncStatusWidget(Container& container, QWidget* parent = nullptr);

    const SyncChipContent& content() const { return m_content; }
    bool isPulsing() const;
    // Keeps one width through the states a till passes through after every sale (syncing, waiting to
    // send, all synced, offline, counts of up to three digits), the widest of them in the current
    // language, so a bar whose tiles stand beside the chip doesn't reflow under a finger as the queue
    // fills and empties. Only a failure or blocked operations widen it.
    void keepSteadyWidth();
    // The chip's height with its detail line (operations waiting or blocked), which it shows only
    // sometimes: the room a page reserves so that nothing below the chip moves when the line comes or goes.
    int heightWithDetail() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void fixWidestWidth();
    QCoro::Task<void> retry();

    Container& m_container;
    SyncChipContent m_content;
    SyncDotWidget* m_dot;
    QLabel* m_label;
    QLabel* m_detail;
    bool m_busy = false;
};

}  // namespace velbay
