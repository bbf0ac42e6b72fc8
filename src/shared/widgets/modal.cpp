#include "shared/widgets/modal.h"

#include "core/state/lifetime.h"
#include "core/state/owned_wait.h"
#include "shared/widgets/bottom_sheet.h"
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

Modal::Modal(QWidget* anchor, QWidget* content, Kind kind) : QWidget(anchor->window()), m_content(content), m_kind(kind)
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

QCoro::Task<std::optional<bool>> showModal(QWidget* anchor, QWidget* content, Modal::Kind kind)
{
    co_return co_await answerOf(new Modal(anchor, content, kind));
}

QFrame* plainDialog(const QString& title, const QString& message, QHBoxLayout*& buttons,
                    const MessageDialogOptions& options)
{
    auto* dialog = new QFrame;
    dialog->setObjectName(QStringLiteral("dialog"));
    dialog->setMinimumWidth(options.icon ? 380 : 360);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    auto* titleLabel = new QLabel(title, dialog);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    auto* messageLabel = new QLabel(message, dialog);
    messageLabel->setObjectName(QStringLiteral("dialogMessage"));
    messageLabel->setWordWrap(true);
    if (options.icon) {
        auto* heading = new QHBoxLayout;
        auto* icon = new QLabel(dialog);
        icon->setObjectName(QLatin1String(options.iconName));
        icon->setPixmap(options.icon(28, options.colour));
        heading->addWidget(icon);
        heading->addWidget(titleLabel, 1);
        layout->addLayout(heading);
    } else {
        layout->addWidget(titleLabel);
    }
    layout->addWidget(messageLabel);
    buttons = new QHBoxLayout;
    buttons->addStretch();
    layout->addLayout(buttons);
    return dialog;
}

QCoro::Task<std::optional<bool>> showMessageDialog(QWidget* anchor, const QString& title, const QString& message,
                                                   const QString& buttonText, MessageDialogOptions options)
{
    QHBoxLayout* buttons = nullptr;
    QFrame* dialog = plainDialog(title, message, buttons, options);
    auto* close = new QPushButton(buttonText, dialog);
    close->setObjectName(options.action ? QStringLiteral("confirmButton") : QStringLiteral("closeButton"));
    if (options.action) {
        close->setProperty("role", QStringLiteral("primary"));
    }
    buttons->addWidget(close);
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { Modal::of(dialog)->answer(true); });
    auto* modal = new Modal(anchor, dialog, Modal::Kind::Dialog);
    modal->setBarrierDismissible(options.dismissible);
    co_return co_await answerOf(modal);
}

QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* anchor, const QString& title, const QString& message,
                                                   const QString& confirmText, const QString& refuseText,
                                                   bool destructive)
{
    QHBoxLayout* buttons = nullptr;
    QFrame* dialog = plainDialog(title, message, buttons);
    auto* refuse = new QPushButton(refuseText, dialog);
    refuse->setObjectName(QStringLiteral("refuseButton"));
    auto* confirm = new QPushButton(confirmText, dialog);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setProperty("role", destructive ? QStringLiteral("danger") : QStringLiteral("primary"));
    buttons->addWidget(refuse);
    buttons->addWidget(confirm);
    QObject::connect(refuse, &QPushButton::clicked, dialog, [dialog] { Modal::of(dialog)->answer(false); });
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { Modal::of(dialog)->answer(true); });
    co_return co_await showModal(anchor, dialog, Modal::Kind::Dialog);
}

}  // namespace velbay
