#include "features/cart/ui/cart_field_dialog.h"

#include "shared/l10n/texts.h"
#include "shared/widgets/digits_validator.h"
#include "shared/widgets/modal.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay {

FieldDialog FieldDialog::titled(const AppLocalizations& l10n, const TextPair& title)
{
    return FieldDialog{.title = l10n(title),
                       .confirm = l10n(texts::cartConfirm),
                       .cancel = l10n(texts::cancel),
                       .direction = l10n.direction()};
}

QCoro::Task<std::optional<QString>> showFieldDialog(QWidget* anchor, FieldDialog request)
{
    auto* dialog = new QFrame;
    dialog->setObjectName(QStringLiteral("dialog"));
    dialog->setMinimumWidth(340);
    dialog->setLayoutDirection(request.direction);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    auto* title = new QLabel(request.title, dialog);
    title->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(title);
    if (!request.label.isEmpty()) {
        auto* label = new QLabel(request.label, dialog);
        label->setObjectName(QStringLiteral("fieldLabel"));
        label->setProperty("role", QStringLiteral("muted"));
        layout->addWidget(label);
    }

    QPointer<QLineEdit> line;
    QPointer<QPlainTextEdit> lines;
    QWidget* field = nullptr;
    if (request.multiline) {
        lines = new QPlainTextEdit(request.text, dialog);
        lines->setObjectName(QStringLiteral("dialogField"));
        lines->setPlaceholderText(request.hint);
        lines->setTabChangesFocus(true);
        lines->setFixedHeight(3 * QFontMetrics(lines->font()).lineSpacing() + 24);
        field = lines;
    } else {
        line = new QLineEdit(request.text, dialog);
        line->setObjectName(QStringLiteral("dialogField"));
        line->setPlaceholderText(request.hint);
        if (request.digitsOnly) {
            line->setValidator(new DigitsValidator(line));
            line->setInputMethodHints(Qt::ImhDigitsOnly);
        } else if (request.decimal) {
            line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        }
        line->selectAll();
        field = line;
    }
    layout->addWidget(field);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(request.cancel, dialog);
    cancel->setObjectName(QStringLiteral("refuseButton"));
    auto* confirm = new QPushButton(request.confirm, dialog);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setProperty("role", QStringLiteral("primary"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { Modal::of(dialog)->answer(false); });
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { Modal::of(dialog)->answer(true); });
    if (line) {
        QObject::connect(line, &QLineEdit::returnPressed, dialog, [dialog] { Modal::of(dialog)->answer(true); });
    }

    auto* modal = new Modal(anchor, dialog, Modal::Kind::Dialog);
    field->setFocus();
    // Taken when the modal answers: the field is deleted with the modal soon after.
    std::optional<QString> typed;
    QObject::connect(modal, &Modal::answered, dialog, [&typed, line, lines](std::optional<bool> answer) {
        if (answer != true) {
            return;
        }
        if (line) {
            typed = line->text();
        } else if (lines) {
            typed = lines->toPlainText();
        }
    });
    co_await answerOf(modal);
    co_return typed;
}

}  // namespace velbay
