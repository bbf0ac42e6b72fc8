/*
 * Shows the order's type, sales channel, delivery details and table from the cart state passed to
 * each `display`. The selectors and the banner report the cashier's choice through signals and
 * change no cart themselves, while the delivery fields write straight to the cart notifier.
 * Redrawing must not look like a choice, so the selectors listen to signals that only user action
 * raises, and the delivery fields are filled before they are connected.
 */
#include "features/cart/ui/order_context_widgets.h"

#include "features/cart/cart_entry.h"
#include "features/cart/cart_notifier.h"
#include "features/tables/branch_tables.h"
#include "shared/l10n/texts.h"
#include "shared/theme/menu_style.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace velbay {
namespace {

// A field of blanks gives no value instead of an empty text, and " ab " gives "ab".
std::optional<QString> trimmedOrNone(const QLineEdit* field)
{
    const QString text = field->text().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

QLineEdit* denseField(const char* name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setProperty("dense", true);
    return field;
}

}  // namespace

// Sets up the three segments from one table that pairs each button with its type, so that name,
// group, layout and signal stay in step.
OrderTypeSelector::OrderTypeSelector(QWidget* parent)
    : QWidget(parent),
      m_dineIn(new QPushButton(this)),
      m_takeaway(new QPushButton(this)),
      m_delivery(new QPushButton(this))
{
    setObjectName(QStringLiteral("orderTypeSelector"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* group = new QButtonGroup(this);
    // Keeps one segment checked. A click on the checked one leaves it so but still emits
    // `typeChosen`, with the type already in force.
    group->setExclusive(true);
    const std::pair<QPushButton*, OrderType> segments[] = {
        {m_dineIn, OrderType::dineIn}, {m_takeaway, OrderType::takeaway}, {m_delivery, OrderType::delivery}};
    for (const auto& [button, type] : segments) {
        button->setObjectName(QStringLiteral("type_") + orderTypeWire(type));
        button->setProperty("role", QStringLiteral("segment"));
        button->setCheckable(true);
        group->addButton(button);
        row->addWidget(button, 1);
        // Uses `clicked`, which `setChecked` does not raise, so `display` never reports a choice.
        // The type is copied into the lambda because the loop's binding refers into the local
        // array.
        connect(button, &QPushButton::clicked, this, [this, type = type] { emit typeChosen(type); });
    }
}

void OrderTypeSelector::display(OrderType type, const AppLocalizations& l10n)
{
    m_dineIn->setText(l10n(texts::cartDineIn));
    m_takeaway->setText(l10n(texts::cartTakeaway));
    m_delivery->setText(l10n(texts::cartDelivery));
    // An exclusive group ignores unchecking its checked button. Going from dine-in to delivery,
    // the first call has no effect and the third checks delivery, which unchecks dine-in.
    m_dineIn->setChecked(type == OrderType::dineIn);
    m_takeaway->setChecked(type == OrderType::takeaway);
    m_delivery->setChecked(type == OrderType::delivery);
}

ChannelSelector::ChannelSelector(QWidget* parent)
    : QWidget(parent), m_label(new QLabel(this)), m_choice(new QComboBox(this))
{
    setObjectName(QStringLiteral("channelSelector"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_label->setObjectName(QStringLiteral("channelLabel"));
    m_label->setProperty("role", QStringLiteral("muted"));
    m_choice->setObjectName(QStringLiteral("channelChoice"));
    AppTheme::styleDropDown(m_choice);
    row->addWidget(m_label);
    row->addWidget(m_choice, 1);
    // `activated` comes from the user's pick alone, not from the refill in `display`. The id
    // travels as the item's data, since its text depends on the language.
    connect(m_choice, &QComboBox::activated, this,
            [this](int index) { emit channelChosen(m_choice->itemData(index).toString()); });
}

QList<SalesChannel> ChannelSelector::offered(const AsyncValue<QList<SalesChannel>>& channels)
{
    QList<SalesChannel> offered;
    // Needs a ready state as well as data, so a list still held beside a loading or failed state
    // is not offered.
    if (channels.isReady() && channels.data) {
        for (const SalesChannel& channel : *channels.data) {
            if (channel.id != QLatin1String("dine_in")) {
                offered << channel;
            }
        }
    }
    return offered;
}

// Refills the whole list each time, which follows new channels and a changed language alike, then
// selects the cart's channel again.
void ChannelSelector::display(const CartState& cart, const AsyncValue<QList<SalesChannel>>& channels,
                              const AppLocalizations& l10n)
{
    const QList<SalesChannel> choices = offered(channels);
    setVisible(cart.orderType == OrderType::delivery && !choices.isEmpty());
    m_label->setText(l10n(texts::cartChannel));
    // Clearing, adding and selecting would each announce a changed index; the combo box stays
    // silent until this function returns.
    const QSignalBlocker quiet(m_choice);
    m_choice->clear();
    // Goes in first, so index 0 is "Default", the place a failed search falls back to below.
    m_choice->addItem(l10n(texts::cartChannelDefault), QString());
    for (const SalesChannel& channel : choices) {
        m_choice->addItem(channel.displayName(l10n.isArabic()), channel.id);
    }
    // A channel not among those loaded shows "Default" until they are.
    m_choice->setCurrentIndex(std::max(0, m_choice->findData(cart.channelId.value_or(QString()))));
}

// The customer's four fields are children of `m_customer`, so it must be declared, and so
// initialized, before them. The channel's number sits outside it and can be shown while they are
// hidden.
DeliveryFields::DeliveryFields(CartNotifier& cart, const CartState& current, QWidget* parent)
    : QWidget(parent),
      m_cart(cart),
      m_customer(new QWidget(this)),
      m_name(denseField("deliveryName", m_customer)),
      m_phone(denseField("deliveryPhone", m_customer)),
      m_fee(denseField("deliveryFee", m_customer)),
      m_address(denseField("deliveryAddress", m_customer)),
      m_channelRef(denseField("channelRef", this))
{
    setObjectName(QStringLiteral("deliveryFields"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QGridLayout(m_customer);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_name, 0, 0, 1, 2);
    grid->addWidget(m_phone, 1, 0);
    grid->addWidget(m_fee, 1, 1);
    grid->addWidget(m_address, 2, 0, 1, 2);
    column->addWidget(m_customer);
    column->addWidget(m_channelRef);
    // The hints only suggest a layout to an on-screen keyboard and reject nothing; the fee's text
    // is still parsed in `push`.
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_fee->setInputMethodHints(Qt::ImhFormattedNumbersOnly);

    // The fields are filled before they are connected. Otherwise setting the first would push the
    // others while still blank and wipe the cart's customer details. A fee of 0 is left blank so
    // that its placeholder shows.
    m_fee->setText(current.deliveryFeePiastres == 0 ? QString() : formatAmount(current.deliveryFeePiastres));
    m_name->setText(current.customerName.value_or(QString()));
    m_phone->setText(current.customerPhone.value_or(QString()));
    m_address->setText(current.customerAddress.value_or(QString()));
    m_channelRef->setText(current.channelRef.value_or(QString()));
    // One slot serves all four because the cart takes them in a single call.
    for (QLineEdit* field : {m_name, m_phone, m_fee, m_address}) {
        connect(field, &QLineEdit::textChanged, this, &DeliveryFields::push);
    }
    connect(m_channelRef, &QLineEdit::textChanged, this, [this](const QString& text) { m_cart.setChannelRef(text); });
}

void DeliveryFields::display(const CartState& cart, const AppLocalizations& l10n)
{
    // The cart's channel alone picks which group shows. Hiding a field keeps its text, so it is
    // there again when the channel is switched back.
    m_customer->setVisible(!cart.channelId);
    m_channelRef->setVisible(cart.channelId.has_value());
    m_name->setPlaceholderText(l10n(texts::cartCustomerName));
    m_phone->setPlaceholderText(l10n(texts::cartPhone));
    m_fee->setPlaceholderText(l10n(texts::cartDeliveryFee));
    m_address->setPlaceholderText(l10n(texts::cartAddress));
    // A missing or blank channel name falls back to the general wording, so the placeholder has no
    // gap where the name would go.
    const QString channel = cart.channelName.value_or(QString()).trimmed();
    m_channelRef->setPlaceholderText(channel.isEmpty() ? l10n(texts::cartAnyChannelOrderNumber)
                                                       : l10n(texts::cartChannelOrderNumber).arg(channel));
    // A placeholder vanishes once something is typed; the tooltip still tells what the field is.
    for (QLineEdit* field : {m_name, m_phone, m_fee, m_address, m_channelRef}) {
        field->setToolTip(field->placeholderText());
    }
}

// Reads all four fields afresh, whichever of them changed.
void DeliveryFields::push()
{
    const std::optional<Piastres> fee = typedDeliveryFee(m_fee->text());
    // Text that does not parse as a fee sends nothing, so the cart keeps the values last sent. The
    // next change with a readable fee sends all four as they then stand.
    if (!fee) {
        return;
    }
    m_cart.setDelivery(*fee, trimmedOrNone(m_name), trimmedOrNone(m_phone), trimmedOrNone(m_address));
}

OrderContextBanner::OrderContextBanner(QWidget* parent)
    : QFrame(parent), m_icon(new QLabel(this)), m_text(new QLabel(this)), m_location(new QLabel(this))
{
    setObjectName(QStringLiteral("orderContextBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 5, 12, 5);
    m_icon->setObjectName(QStringLiteral("bannerIcon"));
    m_text->setObjectName(QStringLiteral("bannerText"));
    m_location->setObjectName(QStringLiteral("bannerLocation"));
    row->addWidget(m_icon);
    // Takes the spare width, which puts the location mark at the far end.
    row->addWidget(m_text, 1);
    row->addWidget(m_location);
}

QString OrderContextBanner::textFor(const CartState& cart, const AsyncValue<std::vector<TableRow>>& tables,
                                    const AppLocalizations& l10n)
{
    switch (cart.orderType) {
    case OrderType::delivery:
        return l10n(texts::cartDelivery);
    case OrderType::takeaway:
        return l10n(texts::cartTakeaway);
    // Leaves the switch for the table lookup below, which only dine-in needs.
    case OrderType::dineIn:
        break;
    }
    if (const std::optional<QString> label = tableLabelIn(tables, cart.tableId)) {
        // The label is appended as it is, so any space or separator has to be part of the
        // translated text.
        return l10n(texts::cartDineInTable) + *label;
    }
    return l10n(texts::cartDineInPickTable);
}

void OrderContextBanner::display(const CartState& cart, const AsyncValue<std::vector<TableRow>>& tables,
                                 const AppLocalizations& l10n)
{
    m_text->setText(textFor(cart, tables, l10n));
    // Kept for the mouse handler, so that the mark, the cursor and the reaction to a tap agree
    // until the next `display`.
    m_tappable = cart.orderType == OrderType::dineIn;
    switch (cart.orderType) {
    case OrderType::delivery:
        m_icon->setText(QStringLiteral("➤"));
        break;
    case OrderType::takeaway:
        m_icon->setText(QStringLiteral("⇧"));
        break;
    case OrderType::dineIn:
        m_icon->setText(QStringLiteral("◎"));
        break;
    }
    m_location->setVisible(m_tappable);
    // Goes by the table id alone, whereas the text also needs the table's label.
    m_location->setText(cart.tableId ? QStringLiteral("✎") : QStringLiteral("+"));
    setCursor(m_tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void OrderContextBanner::mouseReleaseEvent(QMouseEvent* event)
{
    // A tap counts on release and only inside the strip: the pressed widget keeps the mouse, so
    // sliding off before letting go cancels it. Other releases go on to the base class.
    if (m_tappable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit tapped();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

}  // namespace velbay
