/*
 * Builds a dialog's column from a look and adds the title and the button row only when they are
 * needed. Both live in the one column: the title is inserted at its top whenever it comes, while
 * the row lands at its end at the time of the first button, so content belongs in the column
 * before any button.
 */
#include "shared/widgets/dialog_frame.h"

#include "shared/widgets/modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay {

DialogFrame::DialogFrame(const DialogLook& look, QWidget* parent)
    : QFrame(parent), m_column(new QVBoxLayout(this)), m_wrapTitle(look.wrapTitle)
{
    setObjectName(QStringLiteral("dialog"));
    if (look.fixedWidth) {
        setFixedWidth(look.width);
    } else {
        setMinimumWidth(look.width);
    }
    m_column->setContentsMargins(look.margins);
    if (look.spacing >= 0) {
        m_column->setSpacing(look.spacing);
    }
    if (!look.title.isEmpty()) {
        setTitle(look.title);
    }
}

void DialogFrame::setTitle(const QString& text)
{
    if (!m_title) {
        m_title = new QLabel(this);
        m_title->setObjectName(QStringLiteral("dialogTitle"));
        // The wrap choice is kept from the constructor because the label may be made much later.
        m_title->setWordWrap(m_wrapTitle);
        m_column->insertWidget(0, m_title);
    }
    m_title->setText(text);
}

QHBoxLayout* DialogFrame::buttonRow()
{
    if (!m_buttons) {
        m_buttons = new QHBoxLayout;
        // The stretch comes first and takes the spare width, which pushes the buttons to the
        // trailing end.
        m_buttons->addStretch();
        m_column->addLayout(m_buttons);
    }
    return m_buttons;
}

QPushButton* DialogFrame::addButton(const QString& text, const char* objectName, ButtonRole role)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(QLatin1String(objectName));
    switch (role) {
    case ButtonRole::Primary:
        button->setProperty("role", QStringLiteral("primary"));
        break;
    case ButtonRole::Danger:
        button->setProperty("role", QStringLiteral("danger"));
        break;
    case ButtonRole::Plain:
        break;
    }
    buttonRow()->addWidget(button);
    return button;
}

QPushButton* DialogFrame::addAnswerButton(const QString& text, const char* objectName, bool answer, ButtonRole role)
{
    QPushButton* button = addButton(text, objectName, role);
    // The modal is looked up at the click, not here, so buttons can be added before the dialog is
    // shown.
    connect(button, &QPushButton::clicked, this, [this, answer] { Modal::of(this)->answer(answer); });
    return button;
}

}  // namespace velbay
