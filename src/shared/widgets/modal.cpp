#include "shared/widgets/modal.h"

#include "core/state/lifetime.h"
#include "core/state/owned_wait.h"
#include "shared/widgets/bottom_sheet.h"
#include "shared/widgets/dialog_frame.h"
#include "shared/widgets/plain_dialog.h"
#include "shared/widgets/screen.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay {
namespace {

Screen* screenOf(QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (auto* screen = qobject_cast<Screen*>(widget)) {
            return screen;
        }
    }
    return nullptr;
}

}  // namespace

Modal::Modal(QWidget* anchor, QWidget* content, Kind kind, bool dismissible)
    : QWidget(anchor->window()), m_content(content), m_kind(kind), m_barrierDismissible(dismissible)
{
    setObjectName(QStringLiteral("modalBarrier"));
    setAttribute(Qt::WA_StyledBackground);
    content->setParent(this);
    content->setAttribute(Qt::WA_StyledBackground);
    parentWidget()->installEventFilter(this);
    if (Screen* owner = screenOf(anchor)) {
        connect(&owner->lifetime(), &Lifetime::ended, this, [this] { answer(std::nullopt); });
    }
    // A modal opened from inside another (a dialog over a bottom sheet) goes with it: it would otherwise stay
    // over the window, serving a sheet and a screen that are gone.
    if (Modal* outer = Modal::of(anchor)) {
        connect(outer, &Modal::answered, this, [this] { answer(std::nullopt); });
        connect(outer, &QObject::destroyed, this, [this] { answer(std::nullopt); });
    }
    // A sheet keeps clear of the on-screen keyboard as it comes and goes.
    if (qobject_cast<BottomSheet*>(content)) {
        connect(QGuiApplication::inputMethod(), &QInputMethod::keyboardRectangleChanged, this, &Modal::place);
        connect(QGuiApplication::inputMethod(), &QInputMethod::visibleChanged, this, &Modal::place);
    }
    place();
    raise();
    show();
    content->show();
    setFocus();
}

Modal* Modal::of(QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (auto* modal = qobject_cast<Modal*>(widget)) {
            return modal;
        }
    }
    return nullptr;
}

void Modal::answer(std::optional<bool> result)
{
    if (m_answered) {
        return;
    }
    m_answered = true;
    hide();
    // Awaiting flows resume through a queued call, posted here; the deletion is asked for by a later queued
    // call, so the flows read the content before it goes even where deletions are delivered apart from
    // other events (a nested event loop, the tests' waits).
    emit answered(result);
    QMetaObject::invokeMethod(this, &QObject::deleteLater, Qt::QueuedConnection);
}

void Modal::place()
{
    setGeometry(parentWidget()->rect());
    const QSize hint =
        m_content->sizeHint().expandedTo(m_content->minimumSizeHint()).expandedTo(m_content->minimumSize());
    if (m_kind == Kind::Dialog) {
        const QSize size(qMin(hint.width(), width() - kDialogInset), qMin(hint.height(), height() - kDialogInset));
        m_content->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    } else if (const auto* sheet = qobject_cast<const BottomSheet*>(m_content)) {
        m_content->setGeometry(
            BottomSheet::placement(size(), hint, sheet->heightRule(), BottomSheet::keyboardHeightOver(parentWidget())));
    } else {
        // A sheet not yet built on the frame: placed by the frame's rule for content that sets its own height.
        m_content->setGeometry(BottomSheet::placement(size(), hint, {}, 0));
    }
}

bool Modal::event(QEvent* event)
{
    // The content asks for another size as it changes (a list that appears once it has loaded, a part
    // that a choice brings): the sheet or dialog takes it, within the window's bounds.
    if (event->type() == QEvent::LayoutRequest && !m_answered) {
        place();
    }
    return QWidget::event(event);
}

void Modal::mousePressEvent(QMouseEvent* event)
{
    if (m_barrierDismissible && !m_content->geometry().contains(event->position().toPoint())) {
        answer(std::nullopt);
    }
}

void Modal::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_barrierDismissible) {
            answer(std::nullopt);
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Modal::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// The answer of `modal`: nothing when it goes without one. The modal deletes itself right after it
// answers; the wait does not depend on it for going on, so the order of those two never matters.
QCoro::Task<std::optional<bool>> answerOf(Modal* modal)
{
    std::optional<bool> answer;
    const Lifetime waiting;
    OwnedWait wait(waiting);
    QObject context;
    QObject::connect(modal, &Modal::answered, &context, [&answer, &wait](std::optional<bool> result) {
        answer = result;
        wait.wake();
    });
    QObject::connect(modal, &QObject::destroyed, &context, [&wait] { wait.wake(); });
    co_await wait.untilOver();
    co_return answer;
}

}  // namespace

QCoro::Task<std::optional<bool>> showModal(QWidget* anchor, QWidget* content, Modal::Kind kind, ModalOptions options)
{
    auto* modal = new Modal(anchor, content, kind, options.dismissible);
    if (options.onAnswer) {
        QObject::connect(modal, &Modal::answered, content, options.onAnswer);
    }
    if (options.focus) {
        options.focus->setFocus();
    }
    auto answering = answerOf(modal);
    co_return co_await std::move(answering);
}

DialogFrame* plainDialog(const QString& title, const QString& message, const MessageDialogOptions& options)
{
    auto* dialog = new DialogFrame({.width = options.icon ? 380 : 360});
    dialog->setTitle(title);
    QLabel* titleLabel = dialog->title();
    auto* messageLabel = new QLabel(message, dialog);
    messageLabel->setObjectName(QStringLiteral("dialogMessage"));
    messageLabel->setWordWrap(true);
    if (options.icon) {
        dialog->column()->removeWidget(titleLabel);
        auto* heading = new QHBoxLayout;
        auto* icon = new QLabel(dialog);
        icon->setObjectName(QLatin1String(options.iconName));
        icon->setPixmap(options.icon(28, options.colour));
        heading->addWidget(icon);
        heading->addWidget(titleLabel, 1);
        dialog->column()->addLayout(heading);
    }
    dialog->column()->addWidget(messageLabel);
    dialog->buttonRow();
    return dialog;
}

QCoro::Task<std::optional<bool>> showMessageDialog(QWidget* anchor, const QString& title, const QString& message,
                                                   const QString& buttonText, MessageDialogOptions options)
{
    DialogFrame* dialog = plainDialog(title, message, options);
    if (options.action) {
        dialog->addAnswerButton(buttonText, "confirmButton", true, ButtonRole::Primary);
    } else {
        dialog->addAnswerButton(buttonText, "closeButton", true);
    }
    const ModalOptions shown{.dismissible = options.dismissible};
    auto showing = showModal(anchor, dialog, Modal::Kind::Dialog, shown);
    co_return co_await std::move(showing);
}

QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* anchor, const QString& title, const QString& message,
                                                   const QString& confirmText, const QString& refuseText,
                                                   bool destructive)
{
    DialogFrame* dialog = plainDialog(title, message);
    dialog->addAnswerButton(refuseText, "refuseButton", false);
    dialog->addAnswerButton(confirmText, "confirmButton", true, destructive ? ButtonRole::Danger : ButtonRole::Primary);
    auto showing = showModal(anchor, dialog, Modal::Kind::Dialog);
    co_return co_await std::move(showing);
}

}  // namespace velbay
