#pragma once

// Dialogs and bottom sheets over the window that a flow awaits. They answer true, false or nothing; a
// tap outside, Escape, or the end of the screen that opened them answers nothing, which callers treat as
// a refusal:
//     const std::optional<bool> answer = co_await showConfirmDialog(this, title, message, yes, no);
//     if (!alive) co_return;                     // the screen went while the dialog was open
//     if (answer != true) co_return;             // false or nothing: refused
// A modal opened from inside another one (a dialog over a bottom sheet) closes with it.
// A dialog of its own is built on DialogFrame (dialog_frame.h), a sheet on BottomSheet (bottom_sheet.h); their
// buttons call
//     Modal::of(this)->answer(true);
// and every modal is shown with showModal, its options named before the wait:
//     const ModalOptions options{.dismissible = false, .focus = amountField};
//     auto showing = showModal(this, dialog, Modal::Kind::Dialog, options);
//     const std::optional<bool> answer = co_await std::move(showing);
// Read what the content collected through a QPointer to it right after the co_await, or in `onAnswer`. A
// modal that a flow holds up while it works (a progress dialog) is shown the same way and not awaited: the
// flow keeps a QPointer to its content and closes it with Modal::of(content)->answer(std::nullopt).
#include "shared/theme/app_theme.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace velbay {

// How a modal closes and what it does as it opens and answers.
struct ModalOptions {
    // Whether a tap outside and Escape close it (answering nothing); off for an alert that only its own
    // buttons may close, or a progress dialog that the flow closes.
    bool dismissible = true;
    // Takes the focus once the modal is up (the modal itself has it otherwise).
    QWidget* focus = nullptr;
    // Runs as the modal answers, while its content is still there: for content that collects its result or
    // stops its own work at that moment.
    std::function<void(std::optional<bool>)> onAnswer = {};
};

class Modal : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Dialog, BottomSheet };
    // A dialog keeps this much of the window's width and height free around it.
    static constexpr int kDialogInset = 48;

    // The modal that shows `widget`, or null.
    static Modal* of(QWidget* widget);

    QWidget* content() const { return m_content; }

    // Closes the modal with `result`; only the first answer counts.
    void answer(std::optional<bool> result);

    // Whether a tap outside and Escape close it (answering nothing), for a dialog that may not be left while
    // it works; it opens as its options say.
    void setBarrierDismissible(bool dismissible) { m_barrierDismissible = dismissible; }

signals:
    void answered(std::optional<bool> result);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend QCoro::Task<std::optional<bool>> showModal(QWidget* anchor, QWidget* content, Kind kind,
                                                      ModalOptions options);

    // Covers the window of `anchor` and shows `content` (owned from now on) centred or at the bottom.
    Modal(QWidget* anchor, QWidget* content, Kind kind, bool dismissible);

    void place();

    QWidget* m_content;
    Kind m_kind;
    bool m_answered = false;
    bool m_barrierDismissible = true;
};

// Shows `content` as a modal over the window of `anchor` and answers with its result: nothing when it goes
// without one.
QCoro::Task<std::optional<bool>> showModal(QWidget* anchor, QWidget* content, Modal::Kind kind,
                                           ModalOptions options = {});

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
