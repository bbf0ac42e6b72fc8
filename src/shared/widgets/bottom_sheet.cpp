#include "shared/widgets/bottom_sheet.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLabel>
#include <QVBoxLayout>

namespace velbay {

BottomSheet::BottomSheet(HeightRule rule, QWidget* parent) : QFrame(parent), m_rule(rule), m_body(new QWidget(this))
{
    setObjectName(QStringLiteral("bottomSheet"));
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    if (m_rule.handle) {
        frame->setContentsMargins(0, 6, 0, 0);
        m_handle = new QLabel(this);
        m_handle->setObjectName(QStringLiteral("dragHandle"));
        m_handle->setFixedSize(44, 5);
        frame->addWidget(m_handle, 0, Qt::AlignHCenter);
    } else {
        frame->setSpacing(0);
    }
    frame->addWidget(m_body, 1);
}

QRect BottomSheet::placement(const QSize& area, const QSize& hint, const HeightRule& rule, int keyboardHeight)
{
    // The keyboard takes the bottom of the window: the sheet sits on it and gives up height, never its top.
    const int room = area.height() - qBound(0, keyboardHeight, area.height());
    const int wanted = rule.kind == Height::Fraction ? area.height() * rule.percent / 100
                                                     : qMin(hint.height(), area.height() * kMaxPercent / 100);
    const int height = qMin(wanted, room);
    const int width = qMin(qMax(hint.width(), kMinWidth), area.width());
    return {(area.width() - width) / 2, room - height, width, height};
}

int BottomSheet::keyboardHeightOver(const QWidget* window)
{
    const QInputMethod* input = QGuiApplication::inputMethod();
    if (!window || !input || !input->isVisible()) {
        return 0;
    }
    // The platform reports the keyboard in the coordinates of the window that has the focus.
    const QRectF keyboard = input->keyboardRectangle();
    if (keyboard.isEmpty()) {
        return 0;
    }
    return qBound(0, window->height() - qRound(keyboard.top()), window->height());
}

}  // namespace velbay
