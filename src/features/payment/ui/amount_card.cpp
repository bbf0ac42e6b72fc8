/*
 * Shows a label and an amount side by side, and runs an optional action when tapped. The owner
 * pushes texts and a state through display(); the look is left to the style sheet, which reads the
 * properties set here.
 */
#include "features/payment/ui/amount_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace velbay::payment {

AmountCard::AmountCard(const char* name, bool emphasised, QWidget* parent)
    : QFrame(parent), m_label(new QLabel(this)), m_value(new QLabel(this))
{
    setObjectName(QStringLiteral("amountCard"));
    setProperty("role", QStringLiteral("card"));
    setProperty("card", QString::fromLatin1(name));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    m_label->setObjectName(QStringLiteral("amountCardLabel"));
    m_value->setObjectName(QStringLiteral("amountCardValue"));
    m_value->setProperty("emphasised", emphasised);
    row->addWidget(m_label);
    row->addStretch();
    row->addWidget(m_value);
}

void AmountCard::display(const QString& label, const QString& value, AppTheme::AmountState state)
{
    m_label->setText(label);
    m_value->setText(value);
    // Qt does not re-evaluate property selectors by itself after a widget is polished, so later
    // changes go through the theme helper instead of a plain setProperty().
    AppTheme::setStyleProperty(m_value, "amountState", QString::fromLatin1(AppTheme::amountStateName(state)));
}

void AmountCard::setTap(std::function<void()> tap)
{
    // An empty function takes the action away again, along with the outline and the hand cursor.
    m_tap = std::move(tap);
    AppTheme::setStyleProperty(this, "tappable", static_cast<bool>(m_tap));
    setCursor(m_tap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QString AmountCard::value() const
{
    return m_value->text();
}

void AmountCard::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the card and released outside does not count as a tap.
    if (m_tap && rect().contains(event->position().toPoint())) {
        m_tap();
    }
    QFrame::mouseReleaseEvent(event);
}

}  // namespace velbay::payment
