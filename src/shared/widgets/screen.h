#pragma once

// A screen of the till. Write one by deriving from Screen, building the widgets in the constructor and
// setting every text in retranslate(), which runs when the navigator first shows the screen and again on
// every change of language:
//     class DeviceSetupScreen : public Screen {
//     public:
//         explicit DeviceSetupScreen(Container& c) : Screen(c) { /* widgets, connections */ }
//     protected:
//         void retranslate() override { m_title->setText(l10n()(texts::deviceSetupTitle)); }
//     };
// Work that starts with the screen (a first load, a timed route) goes in start(), which the navigator runs
// once when it first puts the screen on the stack, so navigator() is set by then.
// Show it with navigator()->push(new OtherScreen(container())) (see navigator.h). A screen holds no data of
// its own beyond form fields: it reads services and state holders from container() and connects to them.
// A screen with a screen below it on the stack can be left: its top bar's back arrow, Escape and the
// mouse's back button pop it; a screen that must not be left that way overrides canGoBack().
//
// Flows are coroutines that catch at their top and check guard() after every co_await:
//     QCoro::Task<> DeviceSetupScreen::submit()
//     {
//         const Guard alive = guard();
//         try {
//             co_await something();
//             if (!alive) co_return;
//             navigator()->replace(new PinLoginScreen(container()));
//         } catch (const std::exception&) {
//             if (alive) showError();
//         }
//     }
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "shared/l10n/app_localizations.h"
#include "shared/l10n/texts.h"

#include <QWidget>

#include <any>

namespace velbay {

class Navigator;
class TopBar;

class Screen : public QWidget {
    Q_OBJECT
public:
    explicit Screen(Container& container, QWidget* parent = nullptr);
    ~Screen() override;

    Container& container() const { return m_container; }
    const AppLocalizations& l10n() const;

    // True while the screen is on its navigator's stack.
    Guard guard() const { return Guard(m_lifetime); }
    Lifetime& lifetime() const { return *m_lifetime; }

    // The navigator that shows this screen; null before it is pushed.
    Navigator* navigator() const;

    // Sets every text of the screen in the current language.
    virtual void retranslate() {}

    // Runs once, when the navigator first puts the screen on its stack.
    virtual void start() {}

    // Whether the cashier may leave this screen for the one below it: by default, when there is one.
    virtual bool canGoBack() const;
    // Pops this screen when it is on top and canGoBack(); answers whether it did.
    bool goBack();

    // Leaves the stack when on top, answering `answer` to the screen that awaits it
    // (Navigator::pushForAnswer).
    void leaveWith(std::any answer);
    const std::any& leftWith() const { return m_answer; }

protected:
    // The frame the screens share: `topBar` across the top and `page` under it, scrolling when the window
    // is too short for it. Call once, from the constructor:
    //     auto* topBar = new TopBar(this);
    //     topBar->addLanguageToggle(container.read(localeProvider));
    //     setBody(topBar, page);
    void setBody(TopBar* topBar, QWidget* page);

    // Shows `text` (by default the general failure message) in a snack bar over the window.
    void showError(const TextPair& text = texts::somethingWentWrong);

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    friend class Navigator;
    // The stack changed: the top bar's back arrow follows.
    void followStack();

    Container& m_container;
    Lifetime* m_lifetime;
    std::any m_answer;
};

}  // namespace velbay
