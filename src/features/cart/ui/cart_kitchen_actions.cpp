#include "features/cart/ui/cart_kitchen_actions.h"

#include "core/repositories/orders_repository.h"
#include "core/repositories/tables_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/sync/audit_log_writer.h"
#include "features/auth/ui/manager_override_dialog.h"
#include "features/cart/cart_notifier.h"
#include "features/cart/discount_approval.h"
#include "features/cart/ui/cart_panel.h"
#include "features/inventory/inventory_repository.h"
#include "features/kitchen/kitchen_fire_service.h"
#include "shared/l10n/texts.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/plain_dialog.h"
#include "shared/widgets/snack_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>

namespace velbay {
namespace {

enum class Disposition { waste, stock };

// "Is this item wasted, or does it return to stock?": Cancel, "Return to stock" or "Waste".
QCoro::Task<std::optional<Disposition>> askDisposition(QWidget* anchor, const AppLocalizations& l10n)
{
    QHBoxLayout* buttons = nullptr;
    QFrame* dialog = plainDialog(l10n(texts::cartInventory), l10n(texts::cartWasteQuestion), buttons);
    auto* back = new QPushButton(l10n(texts::cartDispositionBack), dialog);
    back->setObjectName(QStringLiteral("refuseButton"));
    auto* stock = new QPushButton(l10n(texts::cartReturnToStock), dialog);
    stock->setObjectName(QStringLiteral("returnButton"));
    auto* waste = new QPushButton(l10n(texts::cartWaste), dialog);
    waste->setObjectName(QStringLiteral("wasteButton"));
    waste->setProperty("role", QStringLiteral("primary"));
    for (QPushButton* button : {back, stock, waste}) {
        buttons->addWidget(button);
    }
    // Cancel answers nothing, as a tap outside does.
    QObject::connect(back, &QPushButton::clicked, dialog, [dialog] { Modal::of(dialog)->answer(std::nullopt); });
    QObject::connect(stock, &QPushButton::clicked, dialog, [dialog] { Modal::of(dialog)->answer(false); });
    QObject::connect(waste, &QPushButton::clicked, dialog, [dialog] { Modal::of(dialog)->answer(true); });
    const std::optional<bool> answer = co_await showModal(anchor, dialog, Modal::Kind::Dialog);
    if (!answer) {
        co_return std::nullopt;
    }
    co_return *answer ? Disposition::waste : Disposition::stock;
}

}  // namespace

SendOutcome sendOutcomeOf(const KitchenFireResult& result)
{
    using std::chrono::seconds;
    if (result.ok) {
        if (result.warningCode == KitchenFireResult::kPrinterFailed) {
            return {&texts::cartSentPrinterFailed, false, seconds(2)};
        }
        return {&texts::cartSentToKitchen, false, seconds(2)};
    }
    if (result.errorCode == KitchenFireResult::kNoShift) {
        return {&texts::cartOpenShiftFirst, true, seconds(4)};
    }
    return {&texts::cartNothingToSend, true, seconds(4)};
}

CartKitchenActions::CartKitchenActions(CartPanel& panel)
    : QObject(&panel), m_panel(panel), m_send(new QPushButton(&panel))
{
    m_send->setObjectName(QStringLiteral("sendToKitchenButton"));
    m_send->setFixedHeight(48);
    connect(m_send, &QPushButton::clicked, this, [this] { send(!m_panel.cart().value().hasUnsentKitchenItems()); });
    connect(&panel, &CartPanel::sentLineVoidRequested, this, [this](const QString& lineId) { voidSentLine(lineId); });
}

void CartKitchenActions::refresh()
{
    const CartState& cart = m_panel.cart().value();
    const bool unsent = cart.hasUnsentKitchenItems();
    m_send->setProperty("resend", !unsent);
    m_send->setText((unsent ? QStringLiteral("➤ ") : QStringLiteral("↻ ")) + m_panel.l10n()(texts::cartSendToKitchen));
    m_send->setEnabled(!m_sending && cart.hasRoutedLines());
}

QCoro::Task<void> CartKitchenActions::send(bool resendAll)
{
    if (m_sending) {
        co_return;
    }
    const Guard alive = m_panel.guard();
    m_sending = true;
    refresh();
    std::optional<SendOutcome> outcome;
    try {
        const CartState cart = m_panel.cart().value();
        bool goOn = true;
        if (cart.orderType == OrderType::dineIn && !cart.tableId) {
            goOn = co_await m_panel.assignTableForCart();
            if (!alive) {
                co_return;
            }
        }
        if (goOn && resendAll) {
            const AppLocalizations& l10n = m_panel.l10n();
            const QString title = l10n(texts::cartResendTitle);
            const QString message = l10n(texts::cartResendMessage);
            const QString again = l10n(texts::cartSendAgain);
            const QString cancel = l10n(texts::cancel);
            const std::optional<bool> answer = co_await showConfirmDialog(&m_panel, title, message, again, cancel);
            if (!alive) {
                co_return;
            }
            goOn = answer == true;
        }
        if (goOn) {
            const KitchenFireResult result =
                co_await m_panel.container().read(kitchenFireServiceProvider).fire(resendAll);
            if (!alive) {
                co_return;
            }
            outcome = sendOutcomeOf(result);
        }
    } catch (const std::exception&) {
        if (!alive) {
            co_return;
        }
        outcome = SendOutcome{&texts::somethingWentWrong, true, std::chrono::seconds(4)};
    }
    m_sending = false;
    refresh();
    if (outcome) {
        showSnackBar(&m_panel, m_panel.l10n()(*outcome->text), outcome->shownFor,
                     outcome->error ? SnackBarTone::error : SnackBarTone::normal);
    }
}

QCoro::Task<void> CartKitchenActions::voidSentLine(QString lineId)
{
    // Minus and a swipe, or two quick taps, ask twice: one void is enough.
    if (m_voiding.contains(lineId)) {
        co_return;
    }
    const std::optional<CartLine> line = m_panel.lineById(lineId);
    if (!line) {
        co_return;
    }
    const Guard alive = m_panel.guard();
    m_voiding.insert(lineId);
    try {
        Container& c = m_panel.container();
        const AppLocalizations& l10n = m_panel.l10n();
        const bool isAr = l10n.isArabic();
        const QString hint = l10n(texts::cartVoidReasonHint);
        const QString title = l10n(texts::cartVoidSentItem);
        const std::optional<ManagerOverrideResult> approval =
            co_await showManagerOverrideModal(&m_panel, c, hint, QStringLiteral("pos.order.void"), title);
        if (!alive) {
            co_return;
        }
        std::optional<Disposition> disposition;
        if (approval) {
            disposition = co_await askDisposition(&m_panel, l10n);
            if (!alive) {
                co_return;
            }
        }
        // The line as handed over, while it is still in the cart.
        if (disposition && m_panel.lineById(lineId)) {
            const PosSession session = c.read(posSessionProvider).value();
            nlohmann::ordered_json details;
            details["quantity"] = line->quantity;
            details["productId"] = line->productId.toStdString();
            details["name"] = line->nameEn.toStdString();
            details["disposition"] = *disposition == Disposition::waste ? "waste" : "return";
            AuditEntry entry = approvedChangeEntry(session, QStringLiteral("order.item.void"),
                                                   QStringLiteral("cart_line"), lineId, *approval, details);
            co_await c.read(auditLogWriterProvider).log(std::move(entry));
            if (!alive) {
                co_return;
            }
            co_await c.read(kitchenFireServiceProvider).cancelLine(*line, isAr, approval->reason);
            if (!alive) {
                co_return;
            }
            if (*disposition == Disposition::waste) {
                try {
                    StockAdjustment waste{.branchId = session.branchId,
                                          .productId = line->productId,
                                          .reason = StockReason::waste,
                                          .tenantId = session.tenantId,
                                          .userId = session.cashierId,
                                          .delta = -static_cast<double>(line->quantity)};
                    co_await c.read(inventoryRepositoryProvider).adjustStock(std::move(waste));
                } catch (const std::exception&) {
                    // The void goes on: the stock is counted again at the next stocktake.
                }
                if (!alive) {
                    co_return;
                }
            }
            m_panel.cart().voidLine(lineId);
            const CartState after = m_panel.cart().value();
            bool closed = true;
            if (after.lines.isEmpty() && after.fireOrderId && !after.fireOrderId->isEmpty()) {
                try {
                    co_await c.read(ordersRepositoryProvider)
                        .voidOrder(*after.fireOrderId, approval->reason, session.tenantId, approval->approval.userId);
                } catch (const std::exception&) {
                    closed = false;
                }
                if (!alive) {
                    co_return;
                }
                // The table is freed and its tab closed only with its order voided: otherwise the order
                // would stay open with no table and no cart to reach it from.
                if (closed && after.tableId && !after.tableId->isEmpty()) {
                    try {
                        co_await c.read(tablesRepositoryProvider).markFree(*after.tableId);
                    } catch (const std::exception&) {
                    }
                    if (!alive) {
                        co_return;
                    }
                    co_await m_panel.cart().closeTable(*after.tableId);
                    if (!alive) {
                        co_return;
                    }
                }
            }
            showSnackBar(&m_panel, l10n(closed ? texts::cartItemVoided : texts::somethingWentWrong),
                         closed ? std::chrono::milliseconds(std::chrono::seconds(2)) : std::chrono::seconds(4));
        }
    } catch (const std::exception&) {
        if (!alive) {
            co_return;
        }
        showSnackBar(&m_panel, m_panel.l10n()(texts::somethingWentWrong));
    }
    m_voiding.remove(lineId);
}

}  // namespace velbay
