/*
 * Lets the cashier put a discount on the whole order, either typed as an amount or a percent, or
 * picked from the offered list. Both ways work out an amount in piastres from the cart's current
 * lines total and end in applyPiastres(), which decides whether a manager must approve and then
 * hands the change to the price change service. Nothing here writes the new discount into the
 * widgets; the amount in the header changes when display() is called with the changed cart. The
 * flows are coroutines that handle their own exceptions, since the signal handlers starting them
 * drop the returned task.
 */
#include "features/cart/ui/discount_section.h"

#include "core/session/current_actor.h"
#include "features/auth/ui/manager_override_dialog.h"
#include "features/cart/cart_entry.h"
#include "features/cart/cart_notifier.h"
#include "features/cart/cart_price_changes.h"
#include "features/cart/discount_approval.h"
#include "features/cart/ui/cart_panel.h"
#include "shared/l10n/texts.h"
#include "shared/theme/menu_style.h"
#include "shared/widgets/snack_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace velbay {

// The panel is kept by reference and must outlive this section. Its l10n() must already work when
// this constructor runs, because the closing setPercentMode() call fetches the texts through it.
DiscountSection::DiscountSection(CartPanel& panel, QWidget* parent)
    : QWidget(parent),
      m_panel(panel),
      m_header(new QPushButton(this)),
      m_arrow(new QLabel(m_header)),
      m_title(new QLabel(m_header)),
      m_amount(new QLabel(m_header)),
      m_body(new QWidget(this)),
      m_predefined(new QComboBox(m_body)),
      m_value(new QLineEdit(m_body)),
      m_amountMode(new QPushButton(m_body)),
      m_percentModeButton(new QPushButton(m_body)),
      m_confirm(new QPushButton(m_body))
{
    setObjectName(QStringLiteral("discountSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 0, 12, 0);
    column->setSpacing(6);

    m_header->setObjectName(QStringLiteral("discountHeader"));
    m_header->setProperty("role", QStringLiteral("entry"));
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    m_arrow->setObjectName(QStringLiteral("discountArrow"));
    m_title->setObjectName(QStringLiteral("discountTitle"));
    m_amount->setObjectName(QStringLiteral("discountAmount"));
    // The labels lie on top of the header button; letting mouse events through them makes a click
    // anywhere on the row reach the button.
    for (QLabel* part : {m_arrow, m_title, m_amount}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    header->addWidget(m_arrow);
    header->addWidget(m_title, 1);
    header->addWidget(m_amount);
    column->addWidget(m_header);
    connect(m_header, &QPushButton::clicked, this, [this] { setExpanded(!m_expanded); });

    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    m_predefined->setObjectName(QStringLiteral("predefinedDiscounts"));
    AppTheme::styleDropDown(m_predefined);
    body->addWidget(m_predefined);
    auto* row = new QHBoxLayout;
    m_value->setObjectName(QStringLiteral("discountValue"));
    m_value->setProperty("dense", true);
    m_value->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amountMode->setObjectName(QStringLiteral("amountMode"));
    m_percentModeButton->setObjectName(QStringLiteral("percentMode"));
    for (QPushButton* mode : {m_amountMode, m_percentModeButton}) {
        mode->setProperty("role", QStringLiteral("segment"));
        mode->setCheckable(true);
    }
    m_confirm->setObjectName(QStringLiteral("applyDiscount"));
    m_confirm->setProperty("role", QStringLiteral("primary"));
    row->addWidget(m_value, 1);
    row->setSpacing(0);
    row->addWidget(m_amountMode);
    row->addWidget(m_percentModeButton);
    row->addSpacing(8);
    row->addWidget(m_confirm);
    body->addLayout(row);
    column->addWidget(m_body);

    connect(m_value, &QLineEdit::returnPressed, this, [this] { apply(); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { apply(); });
    connect(m_amountMode, &QPushButton::clicked, this, [this] { setPercentMode(false); });
    connect(m_percentModeButton, &QPushButton::clicked, this, [this] { setPercentMode(true); });
    // The signal activated comes only from a user's choice, not from code that sets the index.
    // Entries stand in the same order as m_offered, so the index serves for both; the range check
    // also turns away -1.
    connect(m_predefined, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_offered.size()) {
            applyPredefined(m_offered.at(index));
        }
    });
    setExpanded(false);
    setPercentMode(false);
}

void DiscountSection::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_body->setVisible(expanded);
    m_arrow->setText(expanded ? QStringLiteral("▴") : QStringLiteral("▾"));
}

// Both buttons are set on every call because they share no button group: clicking the one already
// checked would uncheck it, and this checks it again. The typed text is kept, so 15 entered as an
// amount is read as 15 percent after a switch.
void DiscountSection::setPercentMode(bool percent)
{
    m_percentMode = percent;
    m_amountMode->setChecked(!percent);
    m_percentModeButton->setChecked(percent);
    retranslate(m_panel.l10n());
}

void DiscountSection::retranslate(const AppLocalizations& l10n)
{
    m_title->setText(l10n(texts::cartOrderDiscount));
    m_value->setPlaceholderText(l10n(m_percentMode ? texts::cartPercentHint : texts::cartAmountHint));
    m_amountMode->setText(l10n(texts::cartAmountMode));
    m_percentModeButton->setText(l10n(texts::cartPercentMode));
    m_confirm->setText(l10n(texts::cartConfirm));
    m_predefined->setPlaceholderText(l10n(texts::cartChooseDiscount));
}

// Called again whenever the panel redraws, so it leaves the typed value, the mode and the expanded
// state as they are.
void DiscountSection::display(const CartState& cart, const AsyncValue<QList<PredefinedDiscount>>& discounts,
                              const AppLocalizations& l10n)
{
    retranslate(l10n);
    m_amount->setVisible(cart.orderDiscountPiastres > 0);
    m_amount->setText(formatMoneyTakenOff(cart.orderDiscountPiastres, l10n.localeName()));

    // While the discounts have no data, the list counts as empty and the drop-down is hidden;
    // typing a discount still works.
    const QList<PredefinedDiscount> offered = discounts.data.value_or(QList<PredefinedDiscount>{});
    m_predefined->setVisible(!offered.isEmpty());
    QStringList entries;
    for (const PredefinedDiscount& discount : offered) {
        // The value's meaning depends on the kind: 10 reads "10%" for a percent discount, while
        // for the other kind it is piastres and is formatted as money.
        entries << discount.displayName(l10n.isArabic()) + QStringLiteral(" · ") +
                       (discount.kind == DiscountKind::percent ? QString::number(discount.value) + QLatin1Char('%')
                                                               : formatMoney(discount.value, l10n.localeName()));
    }
    QStringList shown;
    for (int i = 0; i < m_predefined->count(); ++i) {
        shown << m_predefined->itemText(i);
    }
    // The texts are compared as well as the discounts, because a language change alters the
    // entries while the discounts stay equal. When neither differs the drop-down is left alone, so
    // a redraw does not reset what it shows.
    if (offered != m_offered || entries != shown) {
        const QSignalBlocker quiet(m_predefined);
        m_offered = offered;
        m_predefined->clear();
        m_predefined->addItems(entries);
        // Index -1 means nothing is chosen, which lets the placeholder text show.
        m_predefined->setCurrentIndex(-1);
    }
}

// The lines total goes in with the text because a percent needs it to become an amount. Input that
// yields no amount ends here, with the cart untouched and no message.
QCoro::Task<void> DiscountSection::apply()
{
    try {
        const Piastres linesTotal = m_panel.cart().value().linesTotalPiastres();
        const std::optional<Piastres> amount = typedOrderDiscount(m_value->text(), m_percentMode, linesTotal);
        if (!amount) {
            co_return;
        }
        co_await applyPiastres(*amount, std::nullopt);
    } catch (const std::exception&) {
        // applyPiastres reports nothing: a discount that was not applied stays visibly absent.
    }
}

// The discount is taken by value: display() may replace m_offered while this waits on the approval
// dialog, and a reference into the list would then dangle. Unlike a typed discount, this one
// passes its name on.
QCoro::Task<void> DiscountSection::applyPredefined(PredefinedDiscount discount)
{
    try {
        const Piastres linesTotal = m_panel.cart().value().linesTotalPiastres();
        if (linesTotal <= 0) {
            co_return;
        }
        co_await applyPiastres(discount.amountFor(linesTotal), discount.name);
    } catch (const std::exception&) {
    }
}

// The common end of both ways in. The guard is taken before the first wait, so that it can tell
// afterwards whether the panel is still on its screen.
QCoro::Task<void> DiscountSection::applyPiastres(Piastres amount, std::optional<QString> name)
{
    const Guard alive = m_panel.guard();
    try {
        Container& c = m_panel.container();
        const Piastres linesTotal = m_panel.cart().value().linesTotalPiastres();
        // With no positive lines total there is nothing to take a percentage of, so the request is
        // dropped before any dialog opens.
        if (linesTotal <= 0) {
            co_return;
        }
        // Approval is judged by percent even when the cashier typed an amount, so both modes meet
        // the same rule.
        const std::int64_t percent = discountPercentOf(amount, linesTotal);
        const BranchUser actor = c.read(currentActorProvider).value();
        const ApprovalRule rule = cartApproval(CartChange::orderDiscount, actor, percent, false);
        std::optional<ManagerOverrideResult> approval;
        // A permission in the rule means the actor may not give this discount alone, and it is the
        // one asked of the manager. Without it the dialog is skipped and the service receives an
        // empty approval.
        if (rule.permission) {
            const AppLocalizations& l10n = m_panel.l10n();
            showSnackBar(this, l10n(texts::cartApprovalNeeded).arg(percent));
            const QString hint = l10n(texts::cartDiscountReasonHint);
            const QString title = l10n(texts::cartDiscountOverLimit);
            approval = co_await showManagerOverrideModal(this, c, hint, *rule.permission, title);
            // The guard is checked before anything of this section is used again, since it may
            // have gone while the dialog was open. An empty result means no approval was given,
            // and the cart stays as it was.
            if (!alive || !approval) {
                co_return;
            }
        }
        // A discount whose audit record cannot be written is not applied, as if it was never asked.
        auto applying = c.read(cartPriceChangeServiceProvider).applyOrderDiscount(amount, percent, name, approval);
        co_await std::move(applying);
    } catch (const std::exception&) {
        // A dialog that could not be shown: nothing is applied.
    }
}

}  // namespace velbay
