/*
 * Shows one stored order as a receipt card with its buttons. The constructor builds the fixed
 * frame and connects the order, its items, the product names and the configuration to
 * renderReceipt, which clears the card and builds its rows again from the values at hand. Texts
 * are set by retranslate, which also renders. Logo loading, printing and sharing are coroutines
 * that take a guard first and check it after their wait, because the screen may be gone by then. A
 * logo that arrives leads to one more rendering.
 */
#include "features/receipt/ui/receipt_screen.h"

#include "core/utils/money.h"
#include "features/printer/raster_column.h"
#include "features/receipt/receipt_actions.h"
#include "features/receipt/receipt_content.h"
#include "features/receipt/receipt_sources.h"
#include "features/receipt/receipt_texts.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/icons.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/state_page.h"
#include "shared/widgets/text_alignment.h"
#include "shared/widgets/top_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <numeric>

namespace velbay {
namespace {

constexpr int kMaxWidth = 480;
constexpr int kLogoHeight = 64;

// The label has no parent yet; the layout it is added to gives it one, and with it an owner. The
// same holds for the divider and the rows below.
QLabel* textLabel(const QString& text, const char* name, Qt::Alignment alignment = Qt::AlignCenter)
{
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(alignment);
    label->setWordWrap(true);
    return label;
}

QFrame* divider()
{
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("receiptDivider"));
    line->setFrameShape(QFrame::HLine);
    return line;
}

// One line with a name at the start and its value at the end, named `name` with "Label" and "Value" parts.
QWidget* amountRow(const char* name, const QString& label, const QString& value)
{
    auto* row = new QWidget;
    row->setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* start = new QLabel(label);
    // Both parts carry the same names in every row, so callers can find them within a row; the
    // number row does so to make its label strong.
    start->setObjectName(QStringLiteral("rowLabel"));
    auto* end = new QLabel(value);
    end->setObjectName(QStringLiteral("rowValue"));
    layout->addWidget(start);
    // The stretch takes the spare width and pushes the value to the far end. Which side that is
    // follows the layout direction inherited from the receipt.
    layout->addStretch();
    layout->addWidget(end);
    return row;
}

// The words above the receipt; none while the order is not known.
const TextPair* headingOf(ReceiptStanding standing)
{
    switch (standing) {
    case ReceiptStanding::unknown:
        return nullptr;
    case ReceiptStanding::paid:
        return &texts::receiptScreenPaid;
    case ReceiptStanding::open:
        return &texts::receiptScreenOpen;
    case ReceiptStanding::voided:
        return &texts::receiptScreenVoided;
    case ReceiptStanding::refunded:
        return &texts::receiptScreenRefunded;
    case ReceiptStanding::partiallyRefunded:
        return &texts::receiptScreenPartiallyRefunded;
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new standing is not handled.
    return nullptr;
}

// Gives both labels of an amount row the same role, so that the name and its value look alike.
void setRowRole(QWidget* row, const char* role)
{
    for (QLabel* label : row->findChildren<QLabel*>()) {
        label->setProperty("role", QString::fromLatin1(role));
    }
}

}  // namespace

// The layout m_lines is created on m_receipt, so m_receipt must stay declared before it in the
// class: members are initialised in the order of their declaration. The labels and buttons start
// without a parent and get one when they are added to the column.
ReceiptScreen::ReceiptScreen(Container& container, QString orderId, QList<PaymentInput> payments)
    : Screen(container),
      m_orderId(std::move(orderId)),
      m_payments(std::move(payments)),
      m_topBar(new TopBar(this)),
      m_paidIcon(new QLabel),
      m_heading(new QLabel),
      m_receipt(new QFrame),
      m_lines(new QVBoxLayout(m_receipt)),
      m_print(new QPushButton),
      m_share(new QPushButton),
      m_newOrder(new QPushButton)
{
    setObjectName(QStringLiteral("ReceiptScreen"));
    m_topBar->addLanguageToggle(container.read(localeProvider));

    auto* column = new QWidget;
    column->setMaximumWidth(kMaxWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 24, 0, 24);
    layout->setSpacing(12);
    m_paidIcon->setObjectName(QStringLiteral("receiptPaidIcon"));
    m_paidIcon->setPixmap(icons::check(56, AppTheme::success));
    m_paidIcon->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_paidIcon);
    m_heading->setObjectName(QStringLiteral("receiptHeading"));
    m_heading->setProperty("role", QStringLiteral("heading"));
    m_heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_heading);

    m_receipt->setObjectName(QStringLiteral("receiptView"));
    m_receipt->setProperty("role", QStringLiteral("card"));
    m_lines->setContentsMargins(20, 16, 20, 16);
    m_lines->setSpacing(6);
    layout->addWidget(m_receipt);

    const struct {
        QPushButton* button;
        const char* name;
        QPixmap icon;
    } buttons[] = {
        // White on the indigo of the primary button; indigo on the white of the others.
        {m_print, "printReceiptButton", icons::printer(20, Qt::white)},
        {m_share, "shareReceiptButton", icons::receipt(20, AppTheme::indigo)},
        {m_newOrder, "newOrderButton", icons::storefront(20, AppTheme::indigo)},
    };
    // The order of the table is the order of the buttons on screen.
    for (const auto& b : buttons) {
        b.button->setObjectName(QString::fromLatin1(b.name));
        b.button->setIcon(b.icon);
        layout->addWidget(b.button);
    }
    layout->addStretch();
    m_print->setProperty("role", QStringLiteral("primary"));
    // The returned task is dropped on purpose of the click: a QCoro task starts at once and runs
    // on without its handle, and print handles its own exceptions.
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    connect(m_share, &QPushButton::clicked, this, [this] { share(); });
    connect(m_newOrder, &QPushButton::clicked, this, &ReceiptScreen::newOrderAsked);

    auto* page = new QWidget;
    auto* centred = new QHBoxLayout(page);
    centred->setContentsMargins(24, 0, 24, 0);
    centred->addStretch();
    // The column's factor of 100 against the stretches' 0 lets it grow first, up to its maximum
    // width; only then do the two sides share the rest. Of 1000 pixels inside the margins the
    // column takes 480 and each side 260.
    centred->addWidget(column, 100);
    centred->addStretch();
    setBody(m_topBar, page);

    // Each source leads to the same full rendering, so it does not matter which one answers first.
    // With this screen as the receiver, Qt drops the connections when the screen is destroyed.
    const auto follow = [this](StateHolderBase& holder) {
        connect(&holder, &StateHolderBase::changed, this, &ReceiptScreen::renderReceipt);
    };
    follow(container.read(storedOrderProvider, m_orderId));
    // Read again on every opening: the lines kept from an earlier look may no longer be the order's.
    auto& items = container.read(storedOrderItemsProvider, m_orderId);
    // Called before the connection is made, so a change signalled by this holder within the call
    // does not render yet.
    items.reload();
    follow(items);
    follow(container.read(receiptNamesProvider, m_orderId));
    follow(container.read(tenantConfigProvider));
}

// The constructor sets no texts, so the title and the buttons stay blank until this has run. The
// receipt is rendered too, because its heading and the pending number are in the interface
// language.
void ReceiptScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_topBar->setTitle(text(texts::receiptScreenTitle));
    m_print->setText(text(texts::receiptPrint));
    m_share->setText(text(texts::receiptShare));
    m_newOrder->setText(text(texts::receiptNewOrderButton));
    renderReceipt();
}

// Builds the whole card anew from what the providers hold now, so it can run at any time and as
// often as needed. A source still loading or failed only leaves its part out: without the order
// there are no totals, without the items no lines. It must not be entered again before it ends,
// since both runs would add rows to the same layout.
void ReceiptScreen::renderReceipt()
{
    Container& c = container();
    const TenantConfig config = c.read(tenantConfigProvider).value();
    const bool isAr = isArabicReceipt(config);
    // Two languages are at work here: `said` is the receipt's, l10n() the interface's. A row put
    // in with the wrong one shows up only where the two differ.
    const AppLocalizations& said = AppLocalizations::of(isAr ? AppLanguage::Arabic : AppLanguage::English);
    const QString language = said.localeName();
    const auto money = [&language](Piastres amount) { return formatMoney(amount, language); };

    // Two levels of absence are folded into one: a read that is not ready, and a finished read
    // that found no order, both give an empty order.
    const AsyncValue<std::optional<OrderRow>>& orderValue = c.read(storedOrderProvider, m_orderId).value();
    const std::optional<OrderRow> order =
        orderValue.isReady() && orderValue.data ? *orderValue.data : std::optional<OrderRow>{};
    const AsyncValue<std::vector<OrderItemRow>>& itemsValue = c.read(storedOrderItemsProvider, m_orderId).value();
    // The filtered list feeds both the item rows and the discount sum below, so the discount
    // covers just the lines that are shown.
    std::vector<OrderItemRow> items;
    if (itemsValue.isReady() && itemsValue.data) {
        std::copy_if(itemsValue.data->begin(), itemsValue.data->end(), std::back_inserter(items), isReceiptItem);
    }
    const AsyncValue<ReceiptNames>& namesValue = c.read(receiptNamesProvider, m_orderId).value();
    if (namesValue.isReady() && namesValue.data) {
        m_names = *namesValue.data;
    } else if (namesValue.hasFailed()) {
        // After a failed read the lines fall back to product ids. While a read is merely on its
        // way neither branch runs and the earlier names stay.
        m_names.clear();
    }
    const QHash<QString, QString>& names = m_names;

    const ReceiptStanding standing = receiptStandingOf(order);
    m_paidIcon->setVisible(standing == ReceiptStanding::paid);
    const TextPair* words = headingOf(standing);
    // A null heading empties the label, so words from an earlier rendering do not stay behind.
    m_heading->setText(words ? l10n()(*words) : QString());

    // Set on the card alone: its rows inherit the direction, while the rest of the screen keeps
    // its own.
    m_receipt->setLayoutDirection(said.direction());
    // Without this each change of a source would add another receipt below the last one.
    StatePage::clearCards(m_lines);

    // A new logo is loaded once the receipt is laid out: a logo that is at hand at once renders the
    // receipt again, which must not happen while this rendering is half done.
    bool logoToLoad = false;
    if (config.showLogo && config.logoUrl && !config.logoUrl->isEmpty()) {
        // The new address is noted and the old image dropped before loading starts, so the former
        // logo is never shown under the new address. Each address is asked for once: if no image
        // comes, later renderings find the address unchanged and go on without a logo.
        if (*config.logoUrl != m_logoUrl) {
            m_logoUrl = *config.logoUrl;
            m_logo = QImage();
            logoToLoad = true;
        } else if (!m_logo.isNull()) {
            auto* logo = new QLabel;
            logo->setObjectName(QStringLiteral("receiptLogo"));
            logo->setAlignment(Qt::AlignCenter);
            // The width follows in proportion: an image of 200 by 128 is shown as 100 by 64.
            logo->setPixmap(QPixmap::fromImage(m_logo.scaledToHeight(kLogoHeight, Qt::SmoothTransformation)));
            m_lines->addWidget(logo);
        }
    }
    QLabel* business = textLabel(config.businessName, "receiptBusinessName");
    business->setProperty("role", QStringLiteral("sectionHeading"));
    m_lines->addWidget(business);
    QLabel* branch = textLabel(config.branchName, "receiptBranchName");
    branch->setProperty("role", QStringLiteral("muted"));
    m_lines->addWidget(branch);
    if (config.showTaxNumber && config.taxRegistrationNumber && !config.taxRegistrationNumber->isEmpty()) {
        // Isolated as on paper: inside Arabic the groups of "123-456-789" would otherwise read from the right.
        m_lines->addWidget(textLabel(
            said(texts::receiptTaxNumber) + isolateLeftToRightRuns(*config.taxRegistrationNumber), "receiptTaxNumber"));
    }
    if (config.receiptHeader && !config.receiptHeader->isEmpty()) {
        m_lines->addWidget(textLabel(*config.receiptHeader, "receiptHeader"));
    }

    m_lines->addWidget(divider());
    // The pending label is in the interface language although it stands inside the receipt.
    QString number = l10n()(texts::receiptPendingNumber);
    if (order && (order->serverOrderNumber || order->localOrderNumber)) {
        // The server's number wins over the local one: with local 12 and server 87 the row reads
        // "#87", with local 12 alone "#12". The final 0 cannot appear, as the condition guarantees
        // one of the two.
        number = QStringLiteral("#") +
                 QString::number(order->serverOrderNumber.value_or(order->localOrderNumber.value_or(0)));
    }
    // Until the order is known the row shows the current time, which gives way to the order's
    // creation time once it is read.
    QWidget* heading = amountRow("receiptNumberRow", number,
                                 receiptDateTime(order ? order->createdAtUtcMs : c.read(clockProvider).nowMs()));
    heading->findChild<QLabel*>(QStringLiteral("rowLabel"))->setProperty("strong", true);
    m_lines->addWidget(heading);

    for (const OrderItemRow& item : items) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("receiptItem"));
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* line = new QHBoxLayout;
        // A product without a known name is shown by its id, so the line still says that something
        // was sold: 2 of a product named Latte reads "2 × Latte".
        QLabel* label =
            textLabel(QString::number(item.qty) + QStringLiteral(" × ") + names.value(item.productId, item.productId),
                      "itemLabel", Qt::AlignVCenter);
        alignToStart(label, said.direction());
        // Room for two lines of text and 2 pixels more: a line spacing of 17 gives 36. A longer
        // name is cut there instead of stretching the row.
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
        // Only the name has a stretch factor, so it takes the spare width and the prices keep to
        // the end of the row.
        line->addWidget(label, 1);
        QLabel* unit = textLabel(money(item.unitPricePiastres), "itemUnitPrice");
        unit->setProperty("role", QStringLiteral("muted"));
        line->addWidget(unit);
        QLabel* total = textLabel(money(receiptLineTotal(item)), "itemTotal");
        total->setProperty("strong", true);
        line->addWidget(total);
        column->addLayout(line);
        const std::optional<QString>& modifiers = isAr ? item.modifierSummaryAr : item.modifierSummaryEn;
        if (modifiers && !modifiers->isEmpty()) {
            QLabel* summary = textLabel(*modifiers, "itemModifiers");
            alignToStart(summary, said.direction());
            summary->setProperty("role", QStringLiteral("muted"));
            // Contents margins name physical sides and are not mirrored with the direction, so the
            // indent of 16 is put on the starting side by hand: left in English, right in Arabic.
            summary->setContentsMargins(said.direction() == Qt::RightToLeft ? 0 : 16, 0,
                                        said.direction() == Qt::RightToLeft ? 16 : 0, 0);
            column->addWidget(summary);
        }
        m_lines->addWidget(row);
    }
    m_lines->addWidget(divider());

    if (order) {
        const Piastres total = order->totalPiastres;
        const Piastres fee = order->deliveryFeePiastres;
        const Piastres itemDiscounts = orderItemDiscountSum(items);
        // The delivery fee is taken out before the VAT is extracted, so the VAT shown refers to
        // the goods alone.
        const Piastres contained = total - fee;
        const Piastres vat = extractVat(contained);
        // The subtotal is set so that the rows add up to the total. Take a total of 12400, a fee
        // of 1000, item discounts of 500 and 1400 extracted as VAT. With prices including VAT the
        // net is 11400 and the subtotal 11900: less 500, plus 1000, is 12400. Otherwise the net is
        // 10000 and the subtotal 10500: less 500, plus 1400 and 1000, is 12400 again.
        const Piastres net = config.pricesIncludeVat ? contained : contained - vat;
        m_lines->addWidget(amountRow("receiptSubtotal", said(texts::receiptSubtotal), money(net + itemDiscounts)));
        if (itemDiscounts > 0) {
            QWidget* discount = amountRow("receiptDiscount", said(texts::receiptDiscount),
                                          formatMoneyTakenOff(itemDiscounts, language));
            for (QLabel* part : discount->findChildren<QLabel*>()) {
                AppTheme::tintText(part, AppTheme::danger);
            }
            m_lines->addWidget(discount);
        }
        if (config.showVatLine) {
            // Only the %1 is replaced and the percent sign after it stays: a rate of 14 gives "VAT
            // (14%)".
            QWidget* vatRow =
                amountRow("receiptVat", said(texts::receiptVat).arg(config.defaultVatPercent), money(vat));
            setRowRole(vatRow, "muted");
            m_lines->addWidget(vatRow);
        }
        if (fee > 0) {
            m_lines->addWidget(amountRow("receiptDeliveryFee", said(texts::receiptDeliveryFee), money(fee)));
        }
        m_lines->addWidget(divider());
        QWidget* totalRow = amountRow("receiptTotal", said(texts::receiptTotal), money(total));
        setRowRole(totalRow, "sectionHeading");
        m_lines->addWidget(totalRow);
        // Change comes from the tenders handed to the constructor, not from those stored with the
        // order, so a screen opened with an empty list shows no change row.
        const Piastres change =
            std::accumulate(m_payments.begin(), m_payments.end(), Piastres{0},
                            [](Piastres sum, const PaymentInput& tender) { return sum + tender.changePiastres; });
        // One tender with change is enough for the row, which then shows the sum over all tenders:
        // changes of 0 and 500 give 500.
        const bool anyChange = std::any_of(m_payments.begin(), m_payments.end(),
                                           [](const PaymentInput& tender) { return tender.changePiastres > 0; });
        if (anyChange) {
            QWidget* changeRow = amountRow("receiptChange", said(texts::receiptChange), money(change));
            setRowRole(changeRow, "muted");
            m_lines->addWidget(changeRow);
        }
    }

    if (config.receiptFooter) {
        // This divider belongs to the footer; without a footer the card ends with the rows above.
        m_lines->addWidget(divider());
        QLabel* footer = textLabel(*config.receiptFooter, "receiptFooter");
        footer->setProperty("role", QStringLiteral("muted"));
        m_lines->addWidget(footer);
    }
    if (logoToLoad) {
        loadLogo(m_logoUrl);
    }
}

// Takes the address by value, because m_logoUrl, which the caller passes, may change during the
// wait. Failures are swallowed, as the receipt is complete without a logo.
QCoro::Task<void> ReceiptScreen::loadLogo(QString url)
{
    const Guard alive = guard();
    try {
        auto loading = container().read(receiptActionsProvider).logo(url);
        QImage image = co_await std::move(loading);
        // The guard comes first, since the comparison after it reads a member of the screen. An
        // address that changed meanwhile means this image is late and would replace the newer
        // logo.
        if (!alive || url != m_logoUrl || image.isNull()) {
            co_return;
        }
        m_logo = std::move(image);
        // The address now matches and the image is set, so this rendering shows the logo and does
        // not start another load.
        renderReceipt();
    } catch (const std::exception&) {
        // No logo: the receipt keeps no room for it.
    }
}

// Hands over the tenders of this screen and turns the outcome into a snack bar or the general
// error.
QCoro::Task<void> ReceiptScreen::print()
{
    const Guard alive = guard();
    try {
        auto printing = container().read(receiptActionsProvider).print(m_orderId, m_payments);
        const ReceiptPrintOutcome outcome = co_await std::move(printing);
        if (!alive) {
            co_return;
        }
        switch (outcome.kind) {
        case ReceiptPrintOutcome::Kind::printed:
            showSnackBar(this, l10n()(texts::receiptPrint));
            co_return;
        case ReceiptPrintOutcome::Kind::printFailed:
            // A message that came with the failure is shown as it is; without one the general
            // error stands in.
            if (outcome.message) {
                showSnackBar(this, *outcome.message);
            } else {
                showError();
            }
            co_return;
        case ReceiptPrintOutcome::Kind::readFailed:
            showError();
            co_return;
        }
    } catch (const std::exception&) {
        // An exception can also arrive after the screen has gone, so the guard is checked here as
        // well before the screen is touched.
        if (alive) {
            showError();
        }
    }
}

// Works like print but passes only the order's id. Any outcome other than a copied link counts as
// an error.
QCoro::Task<void> ReceiptScreen::share()
{
    const Guard alive = guard();
    try {
        auto sharing = container().read(receiptActionsProvider).share(m_orderId);
        const ReceiptShareOutcome outcome = co_await std::move(sharing);
        if (!alive) {
            co_return;
        }
        if (outcome.kind == ReceiptShareOutcome::Kind::copied) {
            showSnackBar(this, l10n()(texts::receiptLinkCopied), std::chrono::seconds(4));
        } else {
            showError();
        }
    } catch (const std::exception&) {
        if (alive) {
            showError();
        }
    }
}

}  // namespace velbay
