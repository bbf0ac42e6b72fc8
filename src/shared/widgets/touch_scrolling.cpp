#include "shared/widgets/touch_scrolling.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QScrollArea>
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

void enableTouchScrolling(QAbstractScrollArea& area)
{
    QWidget* viewport = area.viewport();
    if (QScroller::hasScroller(viewport)) {
        return;
    }
    QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
    QScroller* scroller = QScroller::scroller(viewport);
    QScrollerProperties properties = scroller->scrollerProperties();
    // A page stops at its ends instead of springing past them.
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(properties);
}

}  // namespace velbay
