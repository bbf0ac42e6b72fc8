/*
 * Ties a screen to the navigator that contains it, to the current language and to the ways back.
 * The top bar's arrow, Escape and the mouse's back button all end in goBack(), which obeys
 * canGoBack(), while leaveWith() pops without asking it. The navigator is not stored but looked up
 * through the parent widgets on each call, so outside one these methods do nothing or answer
 * false.
 */
#include "shared/widgets/screen.h"

#include "shared/l10n/locale_notifier.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/top_bar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velbay {

Screen::Screen(Container& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_lifetime(new Lifetime(this))
{
    setAttribute(Qt::WA_StyledBackground);
    // followStack() runs here too because the back arrow's tooltip is a translated text that it
    // sets itself.
    connect(&container.read(localeProvider), &StateHolderBase::changed, this, [this] {
        followStack();
        retranslate();
    });
}

Screen::~Screen()
{
    // Runs before the QWidget base destructor deletes the screen's child widgets.
    m_lifetime->end();
}

const AppLocalizations& Screen::l10n() const
{
    return m_container.read(localeProvider).localizations();
}

Navigator* Screen::navigator() const
{
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(widget)) {
            return navigator;
        }
    }
    return nullptr;
}

void Screen::setBody(TopBar* topBar, QWidget* page)
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("screenBody"));
    scroll->setProperty("role", QStringLiteral("plain"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar);
    layout->addWidget(scroll, 1);
}

bool Screen::canGoBack() const
{
    const Navigator* stack = navigator();
    // In a stack of two, the upper screen gets true and the bottom one false, although the size
    // test passes for both.
    return stack != nullptr && stack->screens().size() > 1 && stack->screens().first() != this;
}

bool Screen::goBack()
{
    Navigator* stack = navigator();
    // pop() removes whichever screen is on top, so a screen that is covered by another must stop
    // here.
    if (stack == nullptr || stack->top() != this || !canGoBack()) {
        return false;
    }
    return stack->pop();
}

void Screen::leaveWith(std::any answer)
{
    Navigator* stack = navigator();
    if (stack == nullptr || stack->top() != this) {
        return;
    }
    // Stored before pop() so that the answer is in place when the screen leaves the stack. pop()
    // refuses the only screen; the answer is then cleared so that a later departure does not carry
    // it.
    m_answer = std::move(answer);
    if (!stack->pop()) {
        m_answer.reset();
    }
}

void Screen::followStack()
{
    if (auto* bar = findChild<TopBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        // This runs again on every change of language, and without a unique connection one click
        // would call goBack() several times.
        connect(bar, &TopBar::backRequested, this, &Screen::goBack, Qt::UniqueConnection);
        bar->setBack(canGoBack(), l10n()(texts::back));
    }
}

void Screen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && goBack()) {
        return;
    }
    QWidget::keyPressEvent(event);
}

void Screen::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::BackButton && goBack()) {
        return;
    }
    QWidget::mousePressEvent(event);
}

void Screen::showError(const TextPair& text)
{
    showSnackBar(this, l10n()(text));
}

}  // namespace velbay
