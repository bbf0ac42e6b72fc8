/*
 * Keeps a button in the bottom trailing corner of its parent by watching both widgets' events. The
 * helper object is a child of the button and so lives exactly as long as it needs to.
 */
#include "shared/widgets/floating_button.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace velbay {
namespace {

class FloatingPlacement : public QObject {
public:
    // The button must already have its parent, which is watched from here on.
    FloatingPlacement(QWidget* button, int margin) : QObject(button), m_button(button), m_margin(margin)
    {
        button->parentWidget()->installEventFilter(this);
        button->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool screenChanged = watched == m_button->parentWidget() &&
                                   (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange);
        // place() resizes the button and so may come back here; the second pass sets the same
        // geometry and ends it.
        const bool buttonResized = watched == m_button && event->type() == QEvent::Resize;
        if (screenChanged || buttonResized) {
            place();
        }
        return false;
    }

private:
    void place()
    {
        const QWidget* screen = m_button->parentWidget();
        const QSize size = m_button->sizeHint();
        // With a screen 800 wide, a button 120 wide and a margin of 24, x is 656, or 24 right to
        // left.
        const int x =
            screen->layoutDirection() == Qt::RightToLeft ? m_margin : screen->width() - size.width() - m_margin;
        m_button->setGeometry(x, screen->height() - size.height() - m_margin, size.width(), size.height());
        m_button->raise();
    }

    QWidget* m_button;
    int m_margin;
};

}  // namespace

void floatAtBottomTrailing(QWidget* button, int margin)
{
    new FloatingPlacement(button, margin);
}

}  // namespace velbay
