/*
 * Stacks four pages, for loading, error, empty and content, and shows the one that matches the
 * current state. The first three share one centred layout, and the error page keeps its column so
 * that an icon and a retry button can be inserted later. cardList() wraps a caller's layout in
 * such a page, and clearCards() empties that layout before it is filled again.
 */
#include "shared/widgets/state_page.h"

#include "shared/theme/app_theme.h"
#include "shared/widgets/spinner_widget.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay {
namespace {

// A page that holds `widget` centred in both directions.
QWidget* centredStatePart(QWidget* widget, QVBoxLayout*& column)
{
    auto* page = new QWidget;
    column = new QVBoxLayout(page);
    column->setSpacing(12);
    column->addStretch();
    column->addWidget(widget, 0, Qt::AlignCenter);
    column->addStretch();
    return page;
}

QLabel* statePageMessage()
{
    auto* message = new QLabel;
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    return message;
}

}  // namespace

StatePage::StatePage(QWidget* content, QWidget* parent)
    : QStackedWidget(parent),
      m_content(content),
      m_spinner(new SpinnerWidget(36, AppTheme::indigo)),
      m_errorMessage(statePageMessage()),
      m_emptyMessage(statePageMessage())
{
    setObjectName(QStringLiteral("statePage"));
    QVBoxLayout* column = nullptr;
    // Pages must be added in the order of the State values, since setState() uses the value as the
    // page index: loading is 0, error 1, empty 2 and content 3.
    addWidget(centredStatePart(m_spinner, column));
    m_errorPage = centredStatePart(m_errorMessage, m_errorColumn);
    // The message takes the page's width so that it wraps rather than widening the page.
    m_errorColumn->setAlignment(m_errorMessage, Qt::Alignment());
    addWidget(m_errorPage);
    // From here `column` is the empty page's column; the loading page's, which it held before,
    // needs no further change.
    addWidget(centredStatePart(m_emptyMessage, column));
    column->setAlignment(m_emptyMessage, Qt::Alignment());
    addWidget(m_content);
    setState(State::loading);
}

void StatePage::setState(State state)
{
    m_state = state;
    setCurrentIndex(static_cast<int>(state));
}

// A second icon would land above the first, since both go in at index 1.
void StatePage::setErrorIcon(QWidget* icon)
{
    // Above the message: after the first stretch.
    m_errorColumn->insertWidget(1, icon, 0, Qt::AlignCenter);
}

// Counting from the end keeps the button below the message with or without an icon: the column of
// stretch, message and stretch has three items, so it goes in at index 2, and with an icon at
// index 3. A second call adds another button under the first.
QPushButton* StatePage::addRetry(std::function<void()> retry)
{
    auto* button = new QPushButton(m_errorPage);
    button->setObjectName(QStringLiteral("retryButton"));
    button->setProperty("role", QStringLiteral("primary"));
    connect(button, &QPushButton::clicked, this, [retry = std::move(retry)] { retry(); });
    // Under the message: before the last stretch.
    m_errorColumn->insertWidget(m_errorColumn->count() - 1, button, 0, Qt::AlignCenter);
    return button;
}

StatePage* StatePage::cardList(QVBoxLayout* cards, const QString& names, const CardListLook& look)
{
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(look.margins);
    cards->setSpacing(look.spacing);
    column->addLayout(cards);
    if (look.roomBelow > 0) {
        column->addSpacing(look.roomBelow);
    }
    // Takes up the spare height so that a short list stays at the top instead of spreading over
    // the page.
    column->addStretch();
    auto* page = new StatePage(list);
    page->spinner()->setObjectName(names + QStringLiteral("Loading"));
    page->errorMessage()->setObjectName(names + QStringLiteral("Error"));
    page->emptyMessage()->setObjectName(names + QStringLiteral("Empty"));
    return page;
}

// takeAt(0) shifts the remaining items down and returns null once the layout is empty, which ends
// the loop. Deleting an item does not delete its widget, so the card is handled separately: it is
// hidden at once because it would otherwise stay visible until the event loop deletes it.
void StatePage::clearCards(QLayout* cards)
{
    while (QLayoutItem* item = cards->takeAt(0)) {
        if (QWidget* card = item->widget()) {
            card->hide();
            card->deleteLater();
        }
        delete item;
    }
}

}  // namespace velbay
