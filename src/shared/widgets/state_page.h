#pragma once

// The page of a screen that shows something it loads: a spinner while it loads, a message (and a retry
// button where the screen offers one) when loading failed, a message when there is nothing to list, and
// the content otherwise. The screen builds only its content and picks the state:
//     m_page = new StatePage(cardsColumn);
//     m_page->errorMessage()->setObjectName("stationsError");   // names that tests and the theme select
//     m_page->addRetry([this] { reload(); });
//     ...
//     m_page->showValue(stations, list.isEmpty());               // on every change of the loaded value
// Texts are set by the screen in retranslate(), like any other.
// A screen that lists cards takes its whole body from cardList():
//     m_page = StatePage::cardList(m_cards, "stations");   // stationsLoading, stationsError, stationsEmpty
#include "core/state/async_value.h"

#include <QMargins>
#include <QStackedWidget>

#include <functional>

class QLabel;
class QLayout;
class QPushButton;
class QVBoxLayout;

namespace velbay {

class SpinnerWidget;

// How a list of cards sits on its page.
struct CardListLook {
    QMargins margins{24, 20, 24, 24};
    // Between the cards.
    int spacing = 8;
    // Room kept below the last card (for a floating button over the list).
    int roomBelow = 0;
};

class StatePage : public QStackedWidget {
    Q_OBJECT
public:
    enum class State { loading, error, empty, content };

    explicit StatePage(QWidget* content, QWidget* parent = nullptr);

    State state() const { return m_state; }
    void setState(State state);

    // The state a loaded value calls for: loading, failed, or ready with `empty` content or not.
    template <class T>
    void showValue(const AsyncValue<T>& value, bool empty)
    {
        setState(value.isLoading()   ? State::loading
                 : value.hasFailed() ? State::error
                 : empty             ? State::empty
                                     : State::content);
    }

    QWidget* content() const { return m_content; }
    SpinnerWidget* spinner() const { return m_spinner; }
    QLabel* errorMessage() const { return m_errorMessage; }
    QLabel* emptyMessage() const { return m_emptyMessage; }

    // Puts `icon` above the error message.
    void setErrorIcon(QWidget* icon);
    // A "retryButton" under the error message that runs `retry`; its text is the screen's to set.
    QPushButton* addRetry(std::function<void()> retry);

    // The page of a screen that lists cards: `cards` (empty, owned from now on) in a column with the house's
    // margins and the room below the list left free, its loading, error and empty parts named `names` followed
    // by "Loading", "Error" and "Empty" for tests and the theme.
    static StatePage* cardList(QVBoxLayout* cards, const QString& names, const CardListLook& look = {});

    // Empties the content's list of cards before the list is built again. The cards are deleted later:
    // a card's own button may be what led here.
    static void clearCards(QLayout* cards);

private:
    State m_state = State::loading;
    QWidget* m_content;
    SpinnerWidget* m_spinner;
    QWidget* m_errorPage;
    QVBoxLayout* m_errorColumn;
    QLabel* m_errorMessage;
    QLabel* m_emptyMessage;
};

}  // namespace velbay
