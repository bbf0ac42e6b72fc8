#include "shared/widgets/touch_scrolling.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>

namespace velbay {
namespace {

// Turns on drag scrolling for each scroll area of the application when it is polished, before it shows.
class TouchScrollingFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(watched); area && scrollsByDragging(*area)) {
                enableTouchScrolling(*area);
            }
        }
        return false;
    }

private:
    static bool scrollsByDragging(const QAbstractScrollArea& area)
    {
        return qobject_cast<const QScrollArea*>(&area) != nullptr ||
               qobject_cast<const QAbstractItemView*>(&area) != nullptr;
    }
};

// A drag tells the area where its content is, and Qt reads that position as the horizontal scroll bar's
// value; under right to left the value runs from the right edge, so the page moved against the finger.
// This tells and takes the position mirrored. Installed on the viewport after the area's own filter, it
// sees the drag first.
class MirroredDragFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ScrollPrepare && event->type() != QEvent::Scroll) {
            return false;
        }
        auto* viewport = static_cast<QWidget*>(watched);
        auto* area = qobject_cast<QScrollArea*>(viewport->parentWidget());
        if (!area || area->layoutDirection() != Qt::RightToLeft) {
            return false;
        }
        QScrollBar* across = area->horizontalScrollBar();
        QScrollBar* down = area->verticalScrollBar();
        if (event->type() == QEvent::ScrollPrepare) {
            auto* prepare = static_cast<QScrollPrepareEvent*>(event);
            prepare->setViewportSize(QSizeF(viewport->size()));
            prepare->setContentPosRange(QRectF(0, 0, across->maximum(), down->maximum()));
            prepare->setContentPos(QPointF(across->maximum() - across->value(), down->value()));
            prepare->accept();
            return true;
        }
        const QPointF position = static_cast<QScrollEvent*>(event)->contentPos();
        across->setValue(across->maximum() - qRound(position.x()));
        down->setValue(qRound(position.y()));
        return true;
    }
};

}  // namespace

void installTouchScrolling(QApplication& application)
{
    const QString name = QStringLiteral("touchScrolling");
    if (application.findChild<QObject*>(name, Qt::FindDirectChildrenOnly) == nullptr) {
        auto* filter = new TouchScrollingFilter(&application);
        filter->setObjectName(name);
        application.installEventFilter(filter);
    }
}

namespace {

QScrollerProperties touchPageProperties(QScroller& scroller)
{
    QScrollerProperties properties = scroller.scrollerProperties();
    // A page stops at its ends instead of springing past them.
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    return properties;
}

}  // namespace

void enableTouchScrolling(QAbstractScrollArea& area)
{
    QWidget* viewport = area.viewport();
    // An area with a scroller already is scrolled by hand (handedDragScroller) or enabled already.
    if (QScroller::hasScroller(viewport)) {
        return;
    }
    QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
    QScroller* scroller = QScroller::scroller(viewport);
    scroller->setScrollerProperties(touchPageProperties(*scroller));
    if (qobject_cast<QScrollArea*>(&area)) {
        viewport->installEventFilter(new MirroredDragFilter(viewport));
    }
}

QScroller& handedDragScroller(QAbstractScrollArea& area)
{
    QScroller* scroller = QScroller::scroller(area.viewport());
    QScrollerProperties properties = touchPageProperties(*scroller);
    // The row has already waited for the drag to show its direction.
    properties.setScrollMetric(QScrollerProperties::DragStartDistance, 0.0);
    scroller->setScrollerProperties(properties);
    return *scroller;
}

}  // namespace velbay
