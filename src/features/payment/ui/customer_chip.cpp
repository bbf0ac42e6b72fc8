/*
 * Shows the cart's customer and lets the cashier change it: a tap runs the picker, a long press
 * detaches. Both write to the cart, and display() brings the chip in line with it, starting a name
 * lookup when the customer id changes. Lookups and picks are coroutines, so each checks after its
 * wait that the chip still exists.
 */
#include "features/payment/ui/customer_chip.h"

#include "features/cart/cart_notifier.h"
#include "features/payment/ui/payment_tab_page.h"
#include "shared/theme/app_theme.h"

namespace velbay::payment {
namespace {

constexpr int kChipLongPressMs = 600;

}  // namespace

CustomerChip::CustomerChip(Container& container, PaymentSheetHooks::PickCustomer picker, QWidget* parent)
    : QPushButton(parent), m_container(container), m_pick(std::move(picker)), m_alive(new Lifetime(this))
{
    setObjectName(QStringLiteral("customerChip"));
    m_press.setSingleShot(true);
    m_press.setInterval(kChipLongPressMs);
    connect(this, &QPushButton::pressed, this, [this] {
        // Reset on each press, because a long press released outside the button sends no click
        // that would clear the flag.
        m_longPressed = false;
        setProperty("longPressed", false);
        m_press.start();
    });
    connect(&m_press, &QTimer::timeout, this, [this] { longPress(); });
    connect(this, &QPushButton::clicked, this, [this] {
        m_press.stop();
        // Qt still sends a click when a held button is released; without this, detaching a
        // customer would open the picker at once.
        if (m_longPressed) {
            m_longPressed = false;
            return;
        }
        this->pick();
    });
}

void CustomerChip::display(const CartState& cart, bool isAr)
{
    m_isAr = isAr;
    if (!cart.customerId || cart.customerId->isEmpty()) {
        m_lookedUp.reset();
        m_row.reset();
    } else if (cart.customerId != m_lookedUp) {
        // Set before the lookup starts, since lookUp() ends by calling display() again, which
        // would otherwise start another lookup for the same id.
        m_lookedUp = cart.customerId;
        m_row.reset();
        lookUp(*cart.customerId);
    }
    m_attached = cart.customerId && !cart.customerId->isEmpty();
    AppTheme::setStyleProperty(this, "attached", m_attached);
    setText(m_row ? m_row->name : QStringLiteral("+ ") + sheetText(texts::paymentAddCustomer, isAr));
}

void CustomerChip::longPress()
{
    // Set even with no customer attached, so a long hold on an empty chip does not open the picker
    // either.
    m_longPressed = true;
    setProperty("longPressed", true);
    if (m_attached) {
        m_container.read(cartProvider).attachCustomer(std::nullopt);
    }
}

QCoro::Task<void> CustomerChip::lookUp(QString customerId)
{
    const Guard alive(m_alive);
    std::optional<CustomerRow> row;
    try {
        auto reading = m_container.read(customersRepositoryProvider).findById(customerId);
        row = co_await std::move(reading);
    } catch (const std::exception&) {
        row.reset();
    }
    // Drops late answers: if the customer changed from A to B during the wait, A's name must not
    // appear on B's chip.
    if (!alive || m_lookedUp != customerId) {
        co_return;
    }
    m_row = row;
    display(m_container.read(cartProvider).value(), m_isAr);
}

QCoro::Task<void> CustomerChip::pick()
{
    if (!m_pick) {
        co_return;
    }
    const Guard alive(m_alive);
    std::optional<QString> picked;
    try {
        auto picking = m_pick(window());
        picked = co_await std::move(picking);
    } catch (const std::exception&) {
        picked.reset();
    }
    // No result, whether the picker returned none or threw, leaves the cart's customer as it was.
    if (alive && picked) {
        m_container.read(cartProvider).attachCustomer(picked);
    }
}

}  // namespace velbay::payment
