/*
 * Keeps a stack of screens and shows the one on top. Every change goes through add() and remove()
 * and ends with one changed(), after which the screens and listeners see the finished stack. The
 * awaited variants show a screen the same way and resume when its lifetime ends, with the answer
 * it left.
 */
#include "shared/widgets/navigator.h"

#include "core/state/lifetime.h"
#include "core/state/owned_wait.h"
#include "shared/widgets/screen.h"

#include <QStackedLayout>

namespace velbay {

Navigator::Navigator(QWidget* parent) : QWidget(parent), m_layout(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("navigator"));
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void Navigator::add(Screen* screen)
{
    // Texts are set before the screen is shown; start() comes last, when it is already on the
    // stack, current and announced.
    screen->retranslate();
    m_stack.append(screen);
    m_layout->addWidget(screen);
    m_layout->setCurrentWidget(screen);
    screen->setFocus();
    emit screenAdded(screen);
    screen->start();
}

void Navigator::remove(Screen* screen)
{
    // Off the stack before its lifetime ends, so whatever reacts to that end no longer finds it
    // there.
    m_stack.removeOne(screen);
    screen->lifetime().end();
    m_layout->removeWidget(screen);
    screen->hide();
    // The screen may be the caller (its own button asked to leave), so it goes once control returns.
    screen->deleteLater();
}

void Navigator::changed()
{
    for (Screen* screen : std::as_const(m_stack)) {
        screen->followStack();
    }
    emit stackChanged();
}

void Navigator::push(Screen* screen)
{
    add(screen);
    changed();
}

void Navigator::replace(Screen* screen)
{
    // Read before add(), which puts the new screen on top. Adding first also means the layout is
    // never empty in between.
    Screen* old = top();
    add(screen);
    if (old) {
        remove(old);
    }
    changed();
}

bool Navigator::pop()
{
    if (m_stack.size() < 2) {
        return false;
    }
    remove(m_stack.last());
    m_layout->setCurrentWidget(m_stack.last());
    changed();
    return true;
}

bool Navigator::popToFirst()
{
    if (m_stack.size() < 2) {
        return false;
    }
    while (m_stack.size() > 1) {
        remove(m_stack.last());
    }
    m_layout->setCurrentWidget(m_stack.first());
    changed();
    return true;
}

void Navigator::clearTo(Screen* screen)
{
    // Copied before add(), so the new screen is not among those removed; they go from the top
    // down.
    const QList<Screen*> old = m_stack;
    add(screen);
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
        remove(*it);
    }
    changed();
}

QCoro::Task<std::any> Navigator::pushForAnswer(Screen* screen)
{
    return showForAnswer(screen, &Navigator::push);
}

QCoro::Task<std::any> Navigator::replaceForAnswer(Screen* screen)
{
    return showForAnswer(screen, &Navigator::replace);
}

QCoro::Task<std::any> Navigator::showForAnswer(Screen* screen, void (Navigator::*show)(Screen*))
{
    std::any answer;
    const Lifetime waiting;
    OwnedWait wait(waiting);
    // Declared last and so destroyed first, which drops the connection before the answer and the
    // wait it refers to are gone. Connecting before showing catches a screen that ends during its
    // own start().
    QObject context;
    // The screen ends before it is deleted, whether popped, replaced, left with an answer or destroyed with
    // this navigator, so its answer is taken while it still exists.
    QObject::connect(&screen->lifetime(), &Lifetime::ended, &context, [&answer, &wait, screen] {
        answer = screen->leftWith();
        wait.wake();
    });
    (this->*show)(screen);
    co_await wait.untilOver();
    co_return answer;
}

}  // namespace velbay
