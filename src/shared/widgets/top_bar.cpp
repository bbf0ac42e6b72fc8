#include "shared/widgets/top_bar.h"

#include <QHBoxLayout>
#include <QLabel>

namespace velbay {

TopBar::TopBar(QWidget* parent) : QWidget(parent), m_title(new QLabel(this)), m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("topBar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(64);
    m_title->setObjectName(QStringLiteral("topBarTitle"));
    m_layout->setContentsMargins(20, 0, 12, 0);
    m_layout->addWidget(m_title);
    m_layout->addStretch();
}

void TopBar::setTitle(const QString& title)
{
    m_title->setText(title);
}

void TopBar::addAction(QWidget* action)
{
    action->setParent(this);
    m_layout->addWidget(action);
}

}  // namespace velbay
