/*
 * Gives the payment tabs their common base and the text, money and layout helpers they draw with.
 * A commit passes through settle, which marks the tab busy, redraws it, awaits the commit and then
 * either closes the sheet or tells the reason and frees the tab. Redraws started here reuse
 * m_inputs, so a tab's display has to store what it is given.
 */
#include "features/payment/ui/payment_tab_page.h"

#include "shared/widgets/money_numpad_widget.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay::payment {
namespace {

constexpr int kTabNumpadWidth = 300;
constexpr int kTabConfirmHeight = 54;

}  // namespace

QString sheetMoney(Piastres amount, bool isAr)
{
    return formatMoney(amount, isAr ? QStringLiteral("ar") : QStringLiteral("en"));
}

QString sheetText(const TextPair& text, bool isAr)
{
    return QString::fromUtf8(isAr ? text.ar : text.en);
}

void clearLaidOut(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater leaves the widget alive until control is back in the event loop; hiding
            // it keeps it from showing among its replacements until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

std::optional<PaymentNotice> commitNotice(const CommitOutcome& outcome, bool isAr)
{
    using Kind = CommitOutcome::Kind;
    switch (outcome.kind) {
    // Neither outcome has a message. After an ignored commit, settle just clears the busy flag.
    case Kind::stored:
    case Kind::ignored:
        return std::nullopt;
    case Kind::notAllowed:
        return PaymentNotice{.text = sheetText(texts::paymentBlocked, isAr), .error = true};
    case Kind::settingsNotRead:
        return PaymentNotice{.text = sheetText(texts::paymentSettingsNotRead, isAr), .error = true};
    case Kind::noOpenShift:
        return PaymentNotice{.text = sheetText(texts::paymentNoOpenShift, isAr)};
    case Kind::unsentLines:
        return PaymentNotice{.text = sheetText(texts::paymentUnsentLines, isAr)};
    case Kind::needsCustomer:
        return PaymentNotice{.text = sheetText(texts::paymentOnAccountNeedsCustomer, isAr)};
    case Kind::paidElsewhere:
        return PaymentNotice{.text = sheetText(texts::paymentPaidElsewhere, isAr), .error = true};
    case Kind::movedElsewhere:
        return PaymentNotice{.text = sheetText(texts::paymentMovedElsewhere, isAr), .error = true};
    case Kind::voidedElsewhere:
        return PaymentNotice{.text = sheetText(texts::paymentVoidedElsewhere, isAr), .error = true};
    case Kind::partialIsFull:
        return PaymentNotice{.text = sheetText(texts::paymentPartialIsFull, isAr)};
    case Kind::failed:
        return PaymentNotice{.text = outcome.error, .error = true};
    }
    return std::nullopt;
}

// m_inputs starts with an empty form, so form() can be called before the first display.
TabPage::TabPage(TabContext context, QWidget* parent)
    : QWidget(parent),
      m_context(std::move(context)),
      m_shown(new Lifetime(this)),
      m_inputs{PaymentForm({}, {}, {}), false}
{
}

PaymentCommitService& TabPage::commits() const
{
    return m_context.container.read(paymentCommitServiceProvider);
}

Guard TabPage::guard() const
{
    return Guard(m_shown);
}

QCoro::Task<void> TabPage::settle(std::function<QCoro::Task<CommitOutcome>()> start)
{
    // Taken before the wait, during which the tab may be destroyed; after that no member may be
    // touched.
    const Guard alive = guard();
    m_busy = true;
    // Follows the busy flag, so that the controls which depend on it are redrawn for the running
    // commit.
    display(m_inputs);
    auto commit = start();
    const CommitOutcome outcome = co_await std::move(commit);
    if (!alive) {
        co_return;
    }
    // Busy stays set on this path, so no second commit starts while the sheet closes. The id may
    // be empty, as for a partial payment.
    if (outcome.isStored()) {
        m_context.close(outcome.orderId);
        co_return;
    }
    if (const std::optional<PaymentNotice> notice = commitNotice(outcome, m_inputs.isAr); notice && m_context.tell) {
        m_context.tell(*notice);
    }
    m_busy = false;
    display(m_inputs);
}

// Call it once per tab, on a tab without a layout, since it installs the row as the tab's own.
// typed is captured by reference and has to live as long as the keypad's connection, as a member
// of the tab does.
QVBoxLayout* TabPage::besideKeypad(MoneyNumpad* numpad, QPushButton* confirm, Piastres& typed,
                                   std::function<void()> confirmAction)
{
    connect(numpad, &MoneyNumpad::keyPressed, this, [this, &typed](const QString& key) {
        typed = payment::typed(typed, key);
        display(m_inputs);
    });
    connect(confirm, &QPushButton::clicked, this, std::move(confirmAction));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    auto* info = new QVBoxLayout;
    info->setSpacing(10);
    row->addLayout(info, 1);
    auto* keys = new QVBoxLayout;
    keys->setSpacing(10);
    numpad->setParent(this);
    numpad->setFixedWidth(kTabNumpadWidth);
    numpad->setMinimumHeight(220);
    confirm->setParent(this);
    confirm->setProperty("role", QStringLiteral("primary"));
    confirm->setFixedHeight(kTabConfirmHeight);
    confirm->setFixedWidth(kTabNumpadWidth);
    keys->addWidget(numpad, 1);
    keys->addWidget(confirm);
    row->addLayout(keys);
    return info;
}

}  // namespace velbay::payment
