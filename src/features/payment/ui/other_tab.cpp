/*
 * Draws a two-column grid of payment buttons, one for each method the form lists as other and one
 * for the house account when the form offers it. The grid is thrown away and built again at each
 * display call. A click hands a commit to the base's settle, which sets the busy flag and redraws,
 * so the new buttons stay disabled while the commit runs.
 */
#include "features/payment/ui/other_tab.h"

#include "features/payment/ui/amount_card.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/spinner_widget.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay::payment {

OtherTab::OtherTab(TabContext context)
    : TabPage(std::move(context)),
      m_due(new AmountCard("due", true, this)),
      m_status(new QLabel(this)),
      m_spinner(new SpinnerWidget(28, AppTheme::indigo, this)),
      m_buttons(new QWidget(this)),
      m_grid(new QGridLayout(m_buttons))
{
    setObjectName(QStringLiteral("otherTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);
    column->addWidget(m_due);
    m_status->setObjectName(QStringLiteral("tabStatus"));
    m_status->setWordWrap(true);
    column->addWidget(m_status);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(10);
    column->addWidget(m_buttons);
    column->addStretch();
}

void OtherTab::display(const SheetInputs& inputs)
{
    m_inputs = inputs;
    const bool isAr = inputs.isAr;
    m_due->display(sheetText(texts::paymentAmountDue, isAr), sheetMoney(form().due(), isAr));
    // Runs before the loading check below, so that buttons of an earlier reading do not stay up
    // while the methods load.
    clearLaidOut(m_grid);
    const bool loading = form().methods().isLoading();
    m_spinner->setVisible(loading);
    switch (form().otherNotice()) {
    case OtherTabNotice::loadFailed:
        m_status->setText(sheetText(texts::somethingWentWrong, isAr));
        break;
    case OtherTabNotice::noMethods:
        m_status->setText(sheetText(texts::paymentNoOtherMethods, isAr));
        break;
    // The label keeps its old text here, which does not show because the line after the switch
    // hides it.
    case OtherTabNotice::none:
        break;
    }
    m_status->setVisible(form().otherNotice() != OtherTabNotice::none);
    if (loading) {
        return;
    }
    // Cells fill row by row: index 3 goes to row 1, column 1. The on-account button takes the next
    // free cell after the methods.
    int index = 0;
    const bool enabled = !m_busy && form().mayPayOther();
    for (const PaymentMethod& method : form().otherMethods()) {
        auto* button = new QPushButton(method.displayName(isAr), m_buttons);
        button->setObjectName(QStringLiteral("methodButton"));
        button->setProperty("methodId", method.id);
        button->setMinimumHeight(56);
        button->setEnabled(enabled);
        // The click comes long after the loop variable is gone, so the handler keeps its own copy
        // of the id.
        const QString id = method.id;
        connect(button, &QPushButton::clicked, this, [this, id] { payWith(id); });
        m_grid->addWidget(button, index / 2, index % 2);
        ++index;
    }
    if (form().offersOnAccount()) {
        auto* button = new QPushButton(sheetText(texts::paymentOnAccount, isAr), m_buttons);
        button->setObjectName(QStringLiteral("onAccountButton"));
        button->setMinimumHeight(56);
        button->setEnabled(enabled);
        connect(button, &QPushButton::clicked, this, [this] { chargeOnAccount(); });
        m_grid->addWidget(button, index / 2, index % 2);
    }
}

void OtherTab::payWith(const QString& methodId)
{
    // The same test that enables the buttons, made again so that a call during a running commit
    // starts nothing.
    if (m_busy || !form().mayPayOther()) {
        return;
    }
    // One tender covers the whole amount due. It is built before settle redraws the tab, and the
    // lambda carries its own copy.
    const PaymentInput tender{.method = methodId, .amountPiastres = form().due(), .providerRef = std::nullopt};
    settle([this, tender] {
        return commits().commitOrder(form().cart(), m_context.afterwards, form().overrideTotal(), {tender},
                                     PaymentKind::other);
    });
}

void OtherTab::chargeOnAccount()
{
    if (m_busy || !form().mayPayOther()) {
        return;
    }
    settle([this] { return commits().commitOnAccount(form().cart(), m_context.afterwards, form().overrideTotal()); });
}

}  // namespace velbay::payment
