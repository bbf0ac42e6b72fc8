#pragma once

// A card of a list that a tap opens (a request, an order): it runs `onTap`, when set, on a left click released
// inside it.
#include <QFrame>
#include <QMouseEvent>

#include <functional>

namespace velbay {

class TappableCard : public QFrame {
public:
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) {
            onTap();
        }
    }
};

}  // namespace velbay
