/*
 * Builds the payment sheet, shows it as a modal and returns the id it ended with. The sheet and
 * the waiting coroutine share one optional id: finish writes it and answers the modal, and
 * showPaymentSheet reads it afterwards. Inside the sheet, render turns state into what is seen: it
 * reads the cart, language, actor, methods and prepaid amount, builds a PaymentForm from them and
 * picks the refusal, the spinner or the tabs. For a cart with a fired order, catchUp runs first
 * and then swaps the spinner for the tabs.
 */
#include "features/payment/ui/payment_sheet.h"

#include "core/repositories/payment_methods_repository.h"
#include "core/session/current_actor.h"
#include "features/cart/cart_notifier.h"
#include "features/payment/payment_commit.h"
#include "features/payment/payment_form.h"
#include "features/payment/ui/cash_tab.h"
#include "features/payment/ui/customer_chip.h"
#include "features/payment/ui/other_tab.h"
#include "features/payment/ui/partial_tab.h"
#include "features/payment/ui/payment_tab_page.h"
#include "features/payment/ui/split_tab.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/bottom_sheet.h"
#include "shared/widgets/icons.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/screen.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/spinner_widget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace velbay {
namespace {

using payment::CashTab;
using payment::CustomerChip;
using payment::OtherTab;
using payment::PartialTab;
using payment::PaymentForm;
using payment::PaymentTab;
using payment::SplitTab;
using payment::TabContext;
using payment::TabPage;

// The sheet: the refusal, or the header, the prepaid banner and the tabs the actor may use. It fits its
// content, which asks for a short sheet for the refusal and a tall one for the payment. A cart already sent
// to the kitchen opens loading: other tills may have added lines to its order, and no amount is shown
// before the cart has taken them in.
class PaymentSheet : public BottomSheet {
public:
    // The order matters: the chip and the tabs start as null pointers and render uses them without
    // a test, so they are created before the first render at the end. The container is kept by
    // reference and has to outlive the sheet.
    PaymentSheet(Container& container, PaymentSheetHooks hooks, std::shared_ptr<std::optional<QString>> result)
        : BottomSheet({.kind = BottomSheet::Height::FitContent, .percent = 0, .handle = true}),
          m_container(container),
          m_hooks(std::move(hooks)),
          m_result(std::move(result)),
          m_pages(new QStackedWidget(this)),
          m_blocked(new QWidget),
          m_loading(new QWidget),
          m_lock(new QLabel),
          m_blockedMessage(new QLabel),
          m_cancel(new QPushButton),
          m_main(new QWidget),
          m_title(new QLabel),
          m_chip(nullptr),
          m_closeButton(new QPushButton),
          m_banner(new QLabel),
          m_tabs(new QTabWidget)
    {
        setProperty("role", QStringLiteral("paymentSheet"));
        auto* outer = new QVBoxLayout(body());
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(m_pages);

        // The refusal.
        auto* blocked = new QVBoxLayout(m_blocked);
        blocked->setContentsMargins(24, 16, 24, 24);
        blocked->setSpacing(16);
        m_lock->setPixmap(icons::lock(48, AppTheme::danger));
        m_lock->setObjectName(QStringLiteral("blockedLock"));
        m_blockedMessage->setObjectName(QStringLiteral("blockedMessage"));
        m_blockedMessage->setWordWrap(true);
        m_blockedMessage->setAlignment(Qt::AlignCenter);
        m_cancel->setObjectName(QStringLiteral("cancelButton"));
        blocked->addStretch();
        blocked->addWidget(m_lock, 0, Qt::AlignHCenter);
        blocked->addWidget(m_blockedMessage);
        blocked->addWidget(m_cancel, 0, Qt::AlignHCenter);
        blocked->addStretch();
        connect(m_cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });

        // The payment.
        auto* column = new QVBoxLayout(m_main);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto* header = new QHBoxLayout;
        header->setContentsMargins(20, 4, 12, 0);
        m_title->setObjectName(QStringLiteral("sheetTitle"));
        m_chip = new CustomerChip(container, m_hooks.pickCustomer, m_main);
        m_closeButton->setObjectName(QStringLiteral("closeButton"));
        m_closeButton->setText(QStringLiteral("✕"));
        m_closeButton->setFixedWidth(48);
        header->addWidget(m_title);
        header->addStretch();
        header->addWidget(m_chip);
        header->addWidget(m_closeButton);
        column->addLayout(header);
        m_banner->setObjectName(QStringLiteral("prepaidBanner"));
        m_banner->setWordWrap(true);
        auto* bannerRow = new QHBoxLayout;
        bannerRow->setContentsMargins(20, 0, 20, 0);
        bannerRow->addWidget(m_banner);
        column->addLayout(bannerRow);
        m_tabs->setObjectName(QStringLiteral("paymentTabs"));
        m_tabs->setDocumentMode(true);
        m_tabs->tabBar()->setUsesScrollButtons(true);
        m_tabs->tabBar()->setExpanding(false);
        column->addWidget(m_tabs, 1);
        connect(m_closeButton, &QPushButton::clicked, this, [this] { finish(std::nullopt); });

        // Each tab keeps a copy of this context. tell goes through a QPointer and does nothing
        // once the sheet is gone. close holds the plain pointer, so it may be called only while
        // the sheet lives; settle tests its guard before calling it.
        const TabContext context{
            .container = container,
            .afterwards = m_hooks.messenger,
            .tell =
                [self = QPointer<PaymentSheet>(this)](const PaymentNotice& notice) {
                    if (self) {
                        showSnackBar(self, notice.text, notice.duration,
                                     notice.error ? SnackBarTone::error : SnackBarTone::normal);
                    }
                },
            .close = [this](std::optional<QString> id) { finish(std::move(id)); },
        };
        m_cash = new CashTab(context);
        m_other = new OtherTab(context);
        m_split = new SplitTab(context);
        m_partial = new PartialTab(context);
        // The order here fixes the tab indexes, and render relies on it. Titles stay empty until
        // render sets them in the current language. Each scroll area takes ownership of its tab.
        for (TabPage* tab : {static_cast<TabPage*>(m_cash), static_cast<TabPage*>(m_other),
                             static_cast<TabPage*>(m_split), static_cast<TabPage*>(m_partial)}) {
            auto* scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidget(tab);
            m_tabs->addTab(scroll, QString());
        }
        auto* loading = new QVBoxLayout(m_loading);
        loading->addStretch();
        loading->addWidget(new SpinnerWidget(36, AppTheme::indigo, m_loading), 0, Qt::AlignHCenter);
        loading->addStretch();
        m_loading->setObjectName(QStringLiteral("paymentLoading"));
        // A stacked widget makes its first page the current one, so the first render finds the
        // refusal as the page shown before and asks for a new height if it moves away from it.
        m_pages->addWidget(m_blocked);
        m_pages->addWidget(m_loading);
        m_pages->addWidget(m_main);

        // Read again now, so that the sheet never shows what an earlier sheet read.
        container.read(paymentMethodsProvider).reload();
        const std::optional<QString> fired = container.read(cartProvider).value().fireOrderId;
        if (fired) {
            // Noted so that render does not connect to the same order's holder a second time.
            m_prepaidOf = *fired;
            auto& prepaid = container.read(prepaidPiastresProvider, *fired);
            prepaid.reload();
            connect(&prepaid, &StateHolderBase::changed, this, [this] { render(); });
        }
        // These are the holders render reads, apart from the prepaid amount, which depends on the
        // order and is connected separately. A holder that render reads without a connection would
        // leave the sheet showing old values.
        for (StateHolderBase* watched : std::initializer_list<StateHolderBase*>{
                 &container.read(cartProvider), &container.read(localeProvider), &container.read(currentActorProvider),
                 &container.read(paymentMethodsProvider)}) {
            connect(watched, &StateHolderBase::changed, this, [this] { render(); });
        }
        // Set before the first render, so that a fired order opens on the spinner and not on
        // amounts that may still change.
        m_catchingUp = fired.has_value();
        render();
        if (m_catchingUp) {
            catchUp();
        }
    }

    // The refusal takes 45 percent of the parent's height, the spinner and the payment 92 percent.
    // Over a parent 1280 wide and 1000 high that gives 1000 by 450 or 1000 by 920. Without a
    // parent the height counts as 600, which gives 900 by 270 or 900 by 552.
    QSize sizeHint() const override
    {
        const QWidget* over = parentWidget();
        const int height = over ? over->height() : 600;
        const int width = over ? std::min(over->width(), 1000) : 900;
        return {width, m_pages->currentWidget() == m_blocked ? height * 45 / 100 : height * 92 / 100};
    }

    // Safe to repeat for any change, because it works everything out again from the holders.
    // m_catchingUp and m_prepaidOf are the only state of its own that it goes by, besides the page
    // and the tab now shown.
    void render()
    {
        const bool isAr = m_container.read(localeProvider).value() == AppLanguage::Arabic;
        setLayoutDirection(isAr ? Qt::RightToLeft : Qt::LeftToRight);
        const CartState cart = m_container.read(cartProvider).value();
        Piastres prepaid = 0;
        bool prepaidKnown = true;
        // Until the reading is ready, prepaid counts as 0 and prepaidKnown is false, which lets
        // the form tell an unread amount from a real zero. A cart without a fired order has a
        // known prepaid amount of 0.
        if (cart.fireOrderId) {
            const auto& reading = m_container.read(prepaidPiastresProvider, *cart.fireOrderId).value();
            prepaid = reading.data.value_or(0);
            prepaidKnown = reading.isReady() && reading.data.has_value();
        }
        const PaymentForm form(cart, m_container.read(currentActorProvider).value(),
                               m_container.read(paymentMethodsProvider).value(), prepaid, prepaidKnown);
        // Has to be read before the page is switched, since askForNewHeight compares the page
        // before with the page after.
        const bool wasBlocked = m_pages->currentWidget() == m_blocked;
        // The refusal comes ahead of the spinner, so it shows even while the cart is catching up.
        // The early return leaves the tabs and the chip as they were.
        if (form.blocked()) {
            m_blockedMessage->setText(payment::sheetText(texts::paymentBlocked, isAr));
            m_cancel->setText(payment::sheetText(texts::cancel, isAr));
            m_pages->setCurrentWidget(m_blocked);
            askForNewHeight(wasBlocked);
            return;
        }
        // While the spinner is up, the rest of this method still fills the payment page behind it.
        m_pages->setCurrentWidget(m_catchingUp ? m_loading : m_main);
        askForNewHeight(wasBlocked);
        // Without this comparison each render would add one more connection to the same holder,
        // and each change would then render several times.
        if (cart.fireOrderId && m_prepaidOf != cart.fireOrderId) {
            // The cart changed its order under the sheet: follow the new order's partial payments.
            m_prepaidOf = cart.fireOrderId;
            auto& followed = m_container.read(prepaidPiastresProvider, *cart.fireOrderId);
            connect(&followed, &StateHolderBase::changed, this, [this] { render(); });
        }

        m_title->setText(payment::sheetText(texts::paymentTitle, isAr));
        m_chip->display(cart, isAr);
        // The banner shows from a prepaid amount of 1 upwards. Its text is put together from three
        // translated pieces with the prepaid and the due amount between them.
        m_banner->setVisible(form.prepaid() >= 1);
        m_banner->setText(payment::sheetText(texts::paymentPrepaidOpen, isAr) +
                          payment::sheetMoney(form.prepaid(), isAr) +
                          payment::sheetText(texts::paymentPrepaidMiddle, isAr) +
                          payment::sheetMoney(form.due(), isAr) + payment::sheetText(texts::paymentPrepaidClose, isAr));

        const payment::SheetInputs inputs{form, isAr};
        // kinds, titles and tabs run in parallel and follow the order in which the constructor
        // added the tabs. A new tab needs an entry in all of them, a place in that order and a
        // higher loop bound.
        const PaymentTab kinds[] = {PaymentTab::cash, PaymentTab::other, PaymentTab::split, PaymentTab::partial};
        const TextPair* titles[] = {&texts::paymentTabCash, &texts::paymentTabOther, &texts::paymentTabSplit,
                                    &texts::paymentTabPartial};
        TabPage* tabs[] = {m_cash, m_other, m_split, m_partial};
        for (int i = 0; i < 4; ++i) {
            m_tabs->setTabText(i, payment::sheetText(*titles[i], isAr));
            m_tabs->setTabVisible(i, form.offers(kinds[i]));
            // Hidden tabs are drawn too, so a tab that becomes visible already shows the current
            // inputs.
            tabs[i]->display(inputs);
        }
        const std::optional<PaymentTab> first = form.firstOffered();
        // A visible tab stays selected through a render. Otherwise the first offered one opens: if
        // that is split, find stops at position 2 in kinds, which is also its tab index. If
        // nothing is offered, the selection is left alone.
        if (!m_tabs->isTabVisible(m_tabs->currentIndex()) && first) {
            m_tabs->setCurrentIndex(static_cast<int>(std::find(std::begin(kinds), std::end(kinds), *first) - kinds));
        }
    }

private:
    // The cart reads its order within its own limit and stays as it is when it cannot: offline the sheet
    // still opens, only later.
    QCoro::Task<void> catchUp()
    {
        // The sheet can be closed and destroyed during the wait, so the pointer is taken
        // beforehand and tested before a member is touched again.
        const QPointer<PaymentSheet> self(this);
        try {
            auto catchingUp = m_container.read(cartProvider).catchUpWithFiredOrder();
            co_await std::move(catchingUp);
        } catch (const std::exception&) {
            // What this till holds is paid; the lines it lacks stay on the cloud order.
        }
        if (!self) {
            co_return;
        }
        // Reached after a caught exception as well, so a failed reading does not leave the spinner
        // up.
        m_catchingUp = false;
        render();
    }

    // The refusal is a short sheet, the payment a tall one: a change between them asks the frame to place
    // the sheet again with its new height.
    void askForNewHeight(bool wasBlocked)
    {
        // The spinner and the payment page share one height in sizeHint, so a switch between those
        // two asks for nothing.
        if (wasBlocked != (m_pages->currentWidget() == m_blocked)) {
            updateGeometry();
        }
    }
    // The id is written before the modal is answered, because the answer ends the wait in
    // showPaymentSheet, which then reads it. Without an id the modal is answered with false, for a
    // cancel and for a stored partial payment alike.
    void finish(std::optional<QString> id)
    {
        *m_result = std::move(id);
        if (Modal* modal = Modal::of(this)) {
            modal->answer(m_result->has_value());
        }
    }

    Container& m_container;
    PaymentSheetHooks m_hooks;
    std::shared_ptr<std::optional<QString>> m_result;
    // The order whose prepaid holder is connected to render; empty as long as the cart has had no
    // fired order.
    std::optional<QString> m_prepaidOf;
    QStackedWidget* m_pages;
    QWidget* m_blocked;
    QWidget* m_loading;
    // True from the constructor until catchUp ends, and only for a sheet opened on a fired order.
    bool m_catchingUp = false;
    QLabel* m_lock;
    QLabel* m_blockedMessage;
    QPushButton* m_cancel;
    QWidget* m_main;
    QLabel* m_title;
    CustomerChip* m_chip;
    QPushButton* m_closeButton;
    QLabel* m_banner;
    QTabWidget* m_tabs;
    CashTab* m_cash = nullptr;
    OtherTab* m_other = nullptr;
    SplitTab* m_split = nullptr;
    PartialTab* m_partial = nullptr;
};

}  // namespace

QCoro::Task<std::optional<QString>> showPaymentSheet(Screen* context, Container& container, PaymentSheetHooks hooks)
{
    // Shared, so that the id can still be read here after the sheet is gone. It stays empty if the
    // modal ends without finish having run, and the caller then gets nothing.
    auto result = std::make_shared<std::optional<QString>>();
    auto* sheet = new PaymentSheet(container, std::move(hooks), result);
    auto showing = showModal(context, sheet, Modal::Kind::BottomSheet);
    co_await std::move(showing);
    co_return *result;
}

PaymentNotice afterSaleNoticeOf(const AfterSaleNotice& notice, bool isAr)
{
    switch (notice.kind) {
    case AfterSaleNotice::Kind::receiptPrintFailed:
        return PaymentNotice{.text = payment::sheetText(texts::paymentReceiptPrintFailed, isAr) + notice.detail,
                             .duration = std::chrono::seconds(6),
                             .error = true};
    case AfterSaleNotice::Kind::receiptPrintError:
        return PaymentNotice{.text = payment::sheetText(texts::paymentReceiptPrintError, isAr) + notice.detail,
                             .duration = std::chrono::seconds(6),
                             .error = true};
    // Leaves the switch for the return below, which shows the detail alone and keeps the notice's
    // default duration.
    case AfterSaleNotice::Kind::stepFailed:
        break;
    }
    return PaymentNotice{.text = notice.detail, .error = true};
}

}  // namespace velbay
