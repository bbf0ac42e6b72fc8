#pragma once

// Dialogs and bottom sheets over the window that a flow awaits. They answer true, false or nothing; a
// tap outside, Escape, or the end of the screen that opened them answers nothing, which callers treat as
// a refusal:
//     const std::optional<bool> answer = co_await showConfirmDialog(this, title, message, yes, no);
//     if (!alive) co_return;                     // the screen went while the dialog was open
//     if (answer != true) co_return;             // false or nothing: refused
// A modal opened from inside another one (a dialog over a bottom sheet) closes with it.
// A dialog of its own is a QFrame (object name "dialog" or "bottomSheet" for the theme) whose buttons call
//     Modal::of(this)->answer(true);
// and that is awaited with co_await showModal(this, content, Modal::Kind::Dialog). Read what the content
// collected through a QPointer to it right after the co_await.
#include "shared/theme/app_theme.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

namespace velbay {

class Modal : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Dialog, BottomSheet };
    // A dialog keeps this much of the window's width and height free around it.
    static constexpr int kDialogInset = 48;

    // Covers the window of `anchor` and shows `content` (owned from now on) centred or at the bottom.
    Modal(QWidget* anchor, QWidget* content, Kind kind);

    // The modal that shows `widget`, or null.
    static Modal* of(QWidget* widget);

    QWidget* content() const { return m_content; }

    // Closes the modal with `result`; only the first answer counts.
    void answer(std::optional<bool> result);

    // Whether a tap outside and Escape close it (answering nothing); true unless switched off, for an
    // alert that only its own button may close.
    void setBarrierDismissible(bool dismissible) { m_barrierDismissible = dismissible; }

signals:
    void answered(std::optional<bool> result);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* m_content;
    Kind m_kind;
    bool m_answered = false;
    bool m_barrierDismissible = true;
};

// The answer of `modal`: nothing when it goes without one. The modal deletes itself right after it
// answers; the wait does not depend on it for going on, so the order of those two never matters.
QCoro::Task<std::optional<bool>> answerOf(Modal* modal);

// Shows `content` as a modal over the window of `anchor` and answers with its result.
QCoro::Task<std::optional<bool>> showModal(QWidget* anchor, QWidget* content, Modal::Kind kind);

// How a message dialog looks and closes. The defaults are a plain notice that a tap outside closes; a
// refusal the cashier must read gets an icon and loses the tap outside:
//     const MessageDialogOptions refusal{.icon = icons::lock, .iconName = "sessionBlockedLock", .dismissible = false};
//     co_await showMessageDialog(this, title, message, ok, refusal);
struct MessageDialogOptions {
    // A line icon of icons.h, drawn before the title in `colour`, and its object name.
    QPixmap (*icon)(int size, const QColor& colour) = nullptr;
    QColor colour = AppTheme::error;
    const char* iconName = "dialogIcon";
    // Whether a tap outside and Escape close it too (answering nothing).
    bool dismissible = true;
    // Its button as the dialog's one action: indigo, named "confirmButton" rather than "closeButton".
    bool action = false;
};

// A dialog with a title, a message and one button that closes it (answering true).
QCoro::Task<std::optional<bool>> showMessageDialog(QWidget* anchor, const QString& title, const QString& message,
                                                   const QString& buttonText, MessageDialogOptions options = {});

// A dialog with a title, a message, a confirming and a refusing button. A `destructive` confirmation (a
// delete) is red instead of indigo.
QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* anchor, const QString& title, const QString& message,
                                                   const QString& confirmText, const QString& refuseText,
                                                   bool destructive = false);

}  // namespace velbay
