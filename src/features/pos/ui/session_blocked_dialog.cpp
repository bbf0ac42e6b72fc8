/*
 * Builds the modal notice for a session check that blocks the till, with a lock, title, text and
 * one button, and suspends the calling coroutine until the modal reports an answer.
 */
#include "features/pos/ui/session_blocked_dialog.h"

#include "features/pos/session_blocked_texts.h"
#include "shared/widgets/modal.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

namespace velbay {
QCoro::Task<void> showSessionBlockedDialog(QWidget* anchor, SessionCheck check, bool isAr)
{
    const SessionBlockedCopy copy = sessionBlockedCopy(check, isAr);
    auto* dialog = new QFrame;
    dialog->setObjectName(QStringLiteral("dialog"));
    // The side margins of 24 leave at least 332 of these 380 for the content; longer body text
    // wraps instead of widening the dialog.
    dialog->setMinimumWidth(380);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    auto* heading = new QHBoxLayout;
    auto* lock = new QLabel(QStringLiteral("\U0001F512"), dialog);
    lock->setObjectName(QStringLiteral("sessionBlockedLock"));
    lock->setStyleSheet(QStringLiteral("color: #DC2626; font-size: 20pt;"));
    auto* title = new QLabel(copy.title, dialog);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: 700;"));
    heading->addWidget(lock);
    heading->addWidget(title, 1);
    auto* body = new QLabel(copy.body, dialog);
    body->setObjectName(QStringLiteral("dialogMessage"));
    body->setWordWrap(true);
    layout->addLayout(heading);
    layout->addWidget(body);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(copy.button, dialog);
    ok->setObjectName(QStringLiteral("confirmButton"));
    ok->setProperty("role", QStringLiteral("primary"));
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // The modal is looked up at the click because it is created only after this connection.
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { Modal::of(dialog)->answer(true); });
    auto* modal = new Modal(anchor, dialog, Modal::Kind::Dialog);
    // A tap beside the dialog must not count as an answer, so the cashier has to use the button.
    modal->setBarrierDismissible(false);
    // The answer's value is dropped: with a single button, the caller only needs to know that the
    // notice was acknowledged.
    co_await qCoro(modal, &Modal::answered);
}

}  // namespace velbay
