#include "features/supply/ui/new_order_request_dialog.h"

#include "features/supply/order_request_form.h"
#include "features/supply/ui/order_request_texts.h"
#include "features/supply/ui/order_suggestion_controls.h"
#include "shared/l10n/texts.h"
#include "shared/widgets/modal.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay {

NewOrderRequestDialog::NewOrderRequestDialog(const AppLocalizations& text, QWidget* parent)
    : QFrame(parent),
      m_cycles(new QButtonGroup(this)),
      m_suggestion(new OrderSuggestionControls(SuggestionBasis::higher, kOrderBufferDefault, this))
{
    setObjectName(QStringLiteral("dialog"));
    setMinimumWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    auto* title = new QLabel(text(texts::orderRequestsNew), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setProperty("role", QStringLiteral("heading"));
    column->addWidget(title);

    auto* cycleLabel = new QLabel(text(texts::orderCycle), this);
    cycleLabel->setObjectName(QStringLiteral("cycleLabel"));
    column->addWidget(cycleLabel);
    auto* cycles = new QHBoxLayout;
    cycles->setSpacing(8);
    for (const PurchaseCycle cycle : {PurchaseCycle::daily, PurchaseCycle::weekly, PurchaseCycle::monthly}) {
        auto* chip = new QPushButton(text(texts::orderPeriodLabel(cycle)), this);
        chip->setObjectName(QStringLiteral("cycle_") + purchaseCycleWire(cycle));
        chip->setProperty("role", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setChecked(cycle == PurchaseCycle::weekly);
        chip->setCursor(Qt::PointingHandCursor);
        m_cycles->addButton(chip, static_cast<int>(cycle));
        cycles->addWidget(chip);
    }
    m_cycles->setExclusive(true);
    cycles->addStretch();
    column->addLayout(cycles);

    m_suggestion->retranslate(text);
    column->addWidget(m_suggestion);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(text(texts::cancel), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* generate = new QPushButton(text(texts::orderGenerate), this);
    generate->setObjectName(QStringLiteral("generateButton"));
    generate->setProperty("role", QStringLiteral("primary"));
    buttons->addWidget(cancel);
    buttons->addWidget(generate);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] { Modal::of(this)->answer(false); });
    connect(generate, &QPushButton::clicked, this, [this] { Modal::of(this)->answer(true); });
}

NewOrderRequestChoice NewOrderRequestDialog::choice() const
{
    return {.orderPeriod = static_cast<PurchaseCycle>(m_cycles->checkedId()),
            .bufferPct = m_suggestion->bufferPct(),
            .suggestionBasis = m_suggestion->basis()};
}

void NewOrderRequestDialog::chooseCycle(PurchaseCycle cycle)
{
    m_cycles->button(static_cast<int>(cycle))->click();
}

QCoro::Task<std::optional<NewOrderRequestChoice>> askNewOrderRequest(QWidget* anchor, const AppLocalizations& text)
{
    auto* dialog = new NewOrderRequestDialog(text);
    const QPointer<NewOrderRequestDialog> shown(dialog);
    const std::optional<bool> answer = co_await showModal(anchor, dialog, Modal::Kind::Dialog);
    if (answer != true || !shown) {
        co_return std::nullopt;
    }
    co_return shown->choice();
}

}  // namespace velbay
