#pragma once

// The stack of screens in the root window. Every move takes a new screen and owns it from then on:
//     navigator()->push(new TablesScreen(container()));              // on top, the screen below stays
//     navigator()->replace(new PinLoginScreen(container()));         // instead of the top screen
//     navigator()->pop();                                            // back to the screen below
//     navigator()->popToFirst();                                     // back to the bottom of the stack
//     navigator()->clearTo(new PinLoginScreen(container()));         // the whole stack becomes this screen
// A page that answers the screen below it (a picker) is pushed and awaited; it answers with
// Screen::leaveWith, and going back answers nothing:
//     const std::any picked = co_await navigator()->pushForAnswer(new TablesScreen(container(), true));
//     if (!alive) co_return;
//     if (const auto* table = std::any_cast<TableRow>(&picked)) { ... }
// A screen removed from the stack ends at once (its guard() turns false, its dialogs answer nothing) and
// is deleted when control is back in the event loop.
// From outside any screen (a watcher, a relay), reach the root navigator through the container:
//     if (Navigator* root = container.read(rootNavigatorKey).navigator()) root->clearTo(...);
#include "core/state/container.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <any>

class QStackedLayout;

namespace velbay {

class Screen;

class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);

    void push(Screen* screen);
    void replace(Screen* screen);
    // Removes the top screen unless it is the only one; returns whether it did.
    bool pop();
    // Removes every screen above the first one; returns whether there was any.
    bool popToFirst();
    void clearTo(Screen* screen);
    // Pushes `screen` and waits until it leaves the stack, however it leaves: answers what it left with
    // (Screen::leaveWith), or nothing.
    QCoro::Task<std::any> pushForAnswer(Screen* screen);
    // The same, with `screen` instead of the top screen.
    QCoro::Task<std::any> replaceForAnswer(Screen* screen);

    Screen* top() const { return m_stack.isEmpty() ? nullptr : m_stack.last(); }
    const QList<Screen*>& screens() const { return m_stack; }

signals:
    void stackChanged();
    // A screen joins the stack; sent before its start(), so what follows the screen hears it from the first.
    void screenAdded(Screen* screen);

private:
    QCoro::Task<std::any> showForAnswer(Screen* screen, void (Navigator::*show)(Screen*));
    void add(Screen* screen);
    void remove(Screen* screen);
    void changed();

    QStackedLayout* m_layout;
    QList<Screen*> m_stack;
};

// Where the root navigator is, for code that runs outside any screen.
class NavigatorKey {
public:
    Navigator* navigator() const { return m_navigator.data(); }
    void attach(Navigator* navigator) { m_navigator = navigator; }

private:
    QPointer<Navigator> m_navigator;
};

inline const Provider<NavigatorKey> rootNavigatorKey{"rootNavigatorKey",
                                                     [](Container&) { return std::make_unique<NavigatorKey>(); }};

}  // namespace velbay
