/*
 * Builds a dialog around one text field, shows it as a modal and hands back what was typed. The
 * request decides between a single-line and a multi-line field; the rest of the flow is shared.
 * The text is copied out in the answer callback, and the coroutine returns that copy once the
 * modal is done.
 */
#include "features/cart/ui/cart_field_dialog.h"

#include "shared/l10n/texts.h"
#include "shared/widgets/dialog_frame.h"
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
    auto* dialog = new DialogFrame({.title = request.title, .width = 340});
    dialog->setLayoutDirection(request.direction);
    QVBoxLayout* layout = dialog->column();
    if (!request.label.isEmpty()) {
        auto* label = new QLabel(request.label, dialog);
        label->setObjectName(QStringLiteral("fieldLabel"));
        label->setProperty("role", QStringLiteral("muted"));
        layout->addWidget(label);
    }

    // At most one of these two is set, and the answer callback tests them to learn which field was
    // built. Being QPointers, they turn null if the widget is deleted.
    QPointer<QLineEdit> line;
    QPointer<QPlainTextEdit> lines;
    QWidget* field = nullptr;
    if (request.multiline) {
        lines = new QPlainTextEdit(request.text, dialog);
        lines->setObjectName(QStringLiteral("dialogField"));
        lines->setPlaceholderText(request.hint);
        lines->setTabChangesFocus(true);
        // Room for three lines plus 24 pixels: a line spacing of 16 gives 3 * 16 + 24 = 72.
        lines->setFixedHeight(3 * QFontMetrics(lines->font()).lineSpacing() + 24);
        field = lines;
    } else {
        line = new QLineEdit(request.text, dialog);
        line->setObjectName(QStringLiteral("dialogField"));
        line->setPlaceholderText(request.hint);
        // Digits only wins when both number flags are set. The decimal flag merely hints at a
        // keyboard and blocks no characters, so the caller must still check the text.
        if (request.digitsOnly) {
            line->setValidator(new DigitsValidator(line));
            line->setInputMethodHints(Qt::ImhDigitsOnly);
        } else if (request.decimal) {
            line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        }
        // Typing replaces the old value at once.
        line->selectAll();
        field = line;
    }
    layout->addWidget(field);

    dialog->addAnswerButton(request.cancel, "refuseButton", false);
    dialog->addAnswerButton(request.confirm, "confirmButton", true, ButtonRole::Primary);
    // Enter confirms a single-line field only; in a note it starts a new line.
    if (line) {
        QObject::connect(line, &QLineEdit::returnPressed, dialog, [dialog] { Modal::of(dialog)->answer(true); });
    }

    // Taken when the modal answers: the field is deleted with the modal soon after.
    std::optional<QString> typed;
    // The callback writes to a local of this coroutine, which stays alive while the modal is
    // awaited.
    const ModalOptions typing{.focus = field, .onAnswer = [&typed, line, lines](std::optional<bool> answer) {
                                  // Cancel and a dismissal leave the result unset, whereas
                                  // confirming an empty field returns an empty text. Callers can
                                  // tell the two apart.
                                  if (answer != true) {
                                      return;
                                  }
                                  if (line) {
                                      typed = line->text();
                                  } else if (lines) {
                                      typed = lines->toPlainText();
                                  }
                              }};
    auto asking = showModal(anchor, dialog, Modal::Kind::Dialog, typing);
    co_await std::move(asking);
    co_return typed;
}

}  // namespace velbay
