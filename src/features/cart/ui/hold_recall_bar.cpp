/*
 * Draws the Hold and Recall buttons from the cart and the held list, and runs the dialogs behind
 * them as coroutines. Holding asks for a label and passes it to the cart; recalling opens a list
 * dialog, carries the tapped row's id out of it, asks again if the cart has lines, then hands the
 * id to the cart. A discard runs beside the open list, which redraws itself when the held list
 * changes. The panel may go away during a wait, so the prompts and the discard take its guard
 * before their first wait and test it before they touch the panel again.
 */
#include "features/cart/ui/hold_recall_bar.h"

#include "core/session/tenant_config_notifier.h"
#include "features/cart/cart_notifier.h"
#include "features/cart/held_cart_discard.h"
#include "features/cart/held_carts_notifier.h"
#include "features/cart/ui/cart_field_dialog.h"
#include "features/cart/ui/cart_panel.h"
#include "shared/l10n/texts.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/plain_dialog.h"
#include "shared/widgets/snack_bar.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velbay {
namespace {

// Goes by the data alone: a value that carries none, whatever the reason, counts as an empty list.
std::vector<HeldCartRow> heldRows(const AsyncValue<std::vector<HeldCartRow>>& held)
{
    return held.data.value_or(std::vector<HeldCartRow>{});
}

// Shared by the Recall button and the dialog's title so that both write the count alike: three
// rows give the translated word followed by " (3)".
QString recallText(const AppLocalizations& l10n, std::size_t count)
{
    return l10n(texts::cartRecall) + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

// The list of parked carts, redrawn from the live held list while it is open. A tap on a tile closes it
// with the row's id; a tile's discard button asks `discard` and leaves the dialog open.
class RecallDialog : public DialogFrame {
public:
    // Builds the frame, header and scroll area once; later changes replace only the rows and the
    // title's count. `atTap` is what the list shows if the live holder has no data yet.
    RecallDialog(CartPanel& panel, std::vector<HeldCartRow> atTap, std::function<void(HeldCartRow)> discard)
        : DialogFrame({.width = 460, .fixedWidth = true, .margins = {16, 12, 8, 12}, .spacing = -1}),
          m_panel(panel),
          m_discard(std::move(discard)),
          m_shown(std::move(atTap))
    {
        setProperty("kind", QStringLiteral("recall"));
        setMinimumHeight(320);
        setMaximumHeight(560);
        setLayoutDirection(panel.l10n().direction());
        QVBoxLayout* column = this->column();
        auto* header = new QHBoxLayout;
        auto* icon = new QLabel(QStringLiteral("↺"), this);
        icon->setObjectName(QStringLiteral("recallIcon"));
        m_title = new QLabel(this);
        m_title->setObjectName(QStringLiteral("recallTitle"));
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("recallClose"));
        close->setText(QStringLiteral("✕"));
        // The modal is looked up at the click because the dialog is made before it is put into
        // one. Closing this way leaves `m_chosen` empty, which is what tells the caller that
        // nothing was picked.
        connect(close, &QToolButton::clicked, this, [this] { Modal::of(this)->answer(false); });
        header->addWidget(icon);
        header->addWidget(m_title, 1);
        header->addWidget(close);
        column->addLayout(header);
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setObjectName(QStringLiteral("divider"));
        column->addWidget(divider);
        auto* scroll = new QScrollArea(this);
        scroll->setProperty("role", QStringLiteral("plain"));
        scroll->setFrameShape(QFrame::NoFrame);
        // Lets the list follow the width of the view; otherwise it would stay at its own size.
        scroll->setWidgetResizable(true);
        // Made without a parent because `setWidget` below takes ownership of it.
        m_list = new QWidget;
        m_rows = new QVBoxLayout(m_list);
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(0);
        scroll->setWidget(m_list);
        column->addWidget(scroll, 1);

        auto& held = panel.container().read(heldCartsProvider);
        // The holder captured by reference is also the sender, so the lambda cannot run after it
        // is gone, and `this` as context ends the connection with the dialog.
        connect(&held, &StateHolderBase::changed, this, [this, &held] {
            // A change that brings no data keeps the rows last shown instead of emptying the list
            // under the cashier's finger.
            if (held.value().data) {
                m_shown = *held.value().data;
                rebuild();
            }
        });
        if (held.value().data) {
            m_shown = *held.value().data;
        }
        // Has to come last: it writes to the title, the list and its layout, which are all made
        // above.
        rebuild();
    }

    // Set by a tap on a tile and by nothing else, so it is empty after any other way of closing.
    const std::optional<QString>& chosen() const { return m_chosen; }

private:
    // Throws away every row and lays the list out again from `m_shown`, so callers set that first.
    void rebuild()
    {
        const AppLocalizations& l10n = m_panel.l10n();
        m_title->setText(recallText(l10n, m_shown.size()));
        // Taking an item out of the layout frees neither the item nor its widget, so both are
        // dealt with here; the closing stretch is an item with no widget.
        while (QLayoutItem* item = m_rows->takeAt(0)) {
            if (item->widget()) {
                // Deletion waits for the event loop, as a tile may still be inside its own click
                // handler. Hiding it at once keeps the old rows from showing among the new ones
                // until then.
                item->widget()->hide();
                item->widget()->deleteLater();
            }
            delete item;
        }
        // Also reached when the last order is discarded while the dialog is open: it stays up and
        // shows this text.
        if (m_shown.empty()) {
            auto* none = new QLabel(l10n(texts::cartNoHeldOrders), m_list);
            none->setObjectName(QStringLiteral("noHeldOrders"));
            none->setProperty("role", QStringLiteral("muted"));
            none->setAlignment(Qt::AlignCenter);
            m_rows->addWidget(none, 1);
            return;
        }
        // Read once for each redraw, so that all tiles are totalled under the same tax settings.
        const TenantConfig config = m_panel.container().read(tenantConfigProvider).value();
        bool first = true;
        for (const HeldCartRow& row : m_shown) {
            // Dividers go between tiles only: three rows get two.
            if (!first) {
                auto* divider = new QFrame(m_list);
                divider->setFrameShape(QFrame::HLine);
                divider->setObjectName(QStringLiteral("divider"));
                m_rows->addWidget(divider);
            }
            first = false;
            m_rows->addWidget(tile(row, config, l10n));
        }
        // Takes up the spare height so that a few tiles stay at the top and are not spread over
        // the dialog.
        m_rows->addStretch();
    }

    // Makes a row that is itself a button, with the labels and a second button laid out inside it.
    // The two buttons are separate targets: the tile answers the dialog, the inner one does not.
    QWidget* tile(const HeldCartRow& row, const TenantConfig& config, const AppLocalizations& l10n)
    {
        const HeldCartSummary summary = HeldCartSummary::of(row, config);
        auto* tile = new QPushButton(m_list);
        tile->setObjectName(QStringLiteral("heldTile"));
        tile->setProperty("heldId", row.id);
        tile->setProperty("role", QStringLiteral("entry"));
        tile->setMinimumHeight(64);
        auto* layout = new QHBoxLayout(tile);
        layout->setContentsMargins(8, 6, 8, 6);
        auto* badge = new QLabel(QStringLiteral("≡"), tile);
        badge->setObjectName(QStringLiteral("heldBadge"));
        // This local does not hide the `texts` namespace in `texts::cartHeldItems` below, since a
        // name before `::` is looked up only among namespaces and types.
        auto* texts = new QVBoxLayout;
        auto* label = new QLabel(row.label, tile);
        label->setObjectName(QStringLiteral("heldLabel"));
        // The row stores UTC milliseconds and the tile shows the till's local time: 43200000 is
        // 12:00 UTC and reads 14:00 in a zone two hours ahead.
        const QString time =
            QDateTime::fromMSecsSinceEpoch(row.createdAtUtcMs).toLocalTime().toString(QStringLiteral("HH:mm"));
        auto* subtitle = new QLabel(l10n(texts::cartHeldItems).arg(summary.items).arg(time), tile);
        subtitle->setObjectName(QStringLiteral("heldSubtitle"));
        subtitle->setProperty("role", QStringLiteral("muted"));
        texts->addWidget(label);
        texts->addWidget(subtitle);
        auto* total = new QLabel(formatMoney(summary.total, l10n.localeName()), tile);
        total->setObjectName(QStringLiteral("heldTotal"));
        // The labels cover most of the tile and let the mouse through, so a tap on them presses
        // the tile. The discard button is left out because it must get its own clicks.
        for (QLabel* part : {badge, label, subtitle, total}) {
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        auto* discard = new QToolButton(tile);
        discard->setObjectName(QStringLiteral("heldDiscard"));
        discard->setText(QStringLiteral("✕"));
        discard->setToolTip(l10n(texts::cartDiscard));
        layout->addWidget(badge);
        layout->addLayout(texts, 1);
        layout->addWidget(total);
        layout->addWidget(discard);
        // The id is copied because `row` refers into `m_shown`, which a redraw replaces. It is
        // stored before the answer is given, as the answer callback reads `chosen()`.
        connect(tile, &QPushButton::clicked, this, [this, id = row.id] {
            m_chosen = id;
            Modal::of(this)->answer(true);
        });
        // Holds a copy of the whole row, which the question needs for its label and the discard
        // for its id.
        connect(discard, &QToolButton::clicked, this, [this, row] { m_discard(row); });
        return tile;
    }

    CartPanel& m_panel;
    std::function<void(HeldCartRow)> m_discard;
    std::vector<HeldCartRow> m_shown;
    std::optional<QString> m_chosen;
    QLabel* m_title = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

// "Discard held order "T4"? This can't be undone." with Cancel and a red Discard; answers true for Discard.
QCoro::Task<std::optional<bool>> confirmDiscard(QWidget* anchor, const AppLocalizations& l10n, const QString& label)
{
    // The texts are built before the first wait, so `l10n` and `label` are not needed once the
    // dialog is up.
    DialogFrame* dialog = plainDialog(l10n(texts::cartDiscard), l10n(texts::cartDiscardMessage).arg(label));
    dialog->setLayoutDirection(l10n.direction());
    dialog->addAnswerButton(l10n(texts::cancel), "refuseButton", false);
    dialog->addAnswerButton(l10n(texts::cartDiscard), "confirmButton", true, ButtonRole::Danger);
    auto asking = showModal(anchor, dialog, Modal::Kind::Dialog);
    co_return co_await std::move(asking);
}

// Started from a click and awaited by nobody, so it reports its own failures. The row comes by
// value because the coroutine outlives the call that started it.
QCoro::Task<void> discardHeld(CartPanel& panel, QWidget* anchor, HeldCartRow row)
{
    const Guard alive = panel.guard();
    try {
        const std::optional<bool> answer = co_await confirmDiscard(anchor, panel.l10n(), row.label);
        // Cancel gives false and a dismissal may give no answer; comparing with true stops on
        // both.
        if (!alive || answer != true) {
            co_return;
        }
        auto discarding = panel.container().read(heldCartDiscardServiceProvider).discard(row.id);
        const HeldCartDiscardOutcome outcome = co_await std::move(discarding);
        // Other outcomes pass without a message.
        if (alive && outcome.kind == HeldCartDiscardOutcome::Kind::failed) {
            showSnackBar(&panel, panel.l10n()(texts::somethingWentWrong));
        }
    } catch (const std::exception&) {
        // A thrown error gets the same message as a reported failure, and only while the panel
        // still exists.
        if (alive) {
            showSnackBar(&panel, panel.l10n()(texts::somethingWentWrong));
        }
    }
}

}  // namespace

HeldCartSummary HeldCartSummary::of(const HeldCartRow& row, const TenantConfig& config)
{
    try {
        // The stored cart is totalled under today's tax settings, not those in force when it was
        // held, so the figure can differ from the one seen then.
        const CartState cart = withTenantTaxSettings(readStoredCart(row.cartJson), config);
        return {.items = cart.itemCount(), .total = cart.totalPiastres()};
    } catch (const std::exception&) {
        // Gives 0 items and a total of 0, so one unreadable cart does not keep the other tiles
        // from being listed.
        return {};
    }
}

HoldRecallBar::HoldRecallBar(CartPanel& panel, QWidget* parent)
    : QWidget(parent), m_panel(panel), m_hold(new QPushButton(this)), m_recall(new QPushButton(this))
{
    setObjectName(QStringLiteral("holdRecallBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_hold->setObjectName(QStringLiteral("holdButton"));
    m_recall->setObjectName(QStringLiteral("recallButton"));
    // Hold's words never change; Recall's count does, so Recall takes the room left and Hold never moves.
    row->addWidget(m_hold);
    row->addWidget(m_recall, 1);
    // The returned tasks are dropped here, which is why both prompts catch their exceptions
    // themselves.
    connect(m_hold, &QPushButton::clicked, this, [this] { promptHold(); });
    connect(m_recall, &QPushButton::clicked, this, [this] { promptRecall(); });
}

// Sets texts and enabled states only, so it can be called on every change. An empty cart cannot be
// held, and with no rows, or no data yet, Recall reads "(0)" and is disabled.
void HoldRecallBar::display(const CartState& cart, const AsyncValue<std::vector<HeldCartRow>>& held,
                            const AppLocalizations& l10n)
{
    const std::size_t count = heldRows(held).size();
    m_hold->setText(QStringLiteral("⏸ ") + l10n(texts::cartHold));
    m_hold->setEnabled(!cart.isEmpty());
    m_recall->setText(QStringLiteral("↺ ") + recallText(l10n, count));
    m_recall->setEnabled(count > 0);
}

QCoro::Task<void> HoldRecallBar::promptHold()
{
    const Guard alive = m_panel.guard();
    try {
        const AppLocalizations& l10n = m_panel.l10n();
        FieldDialog labelDialog = FieldDialog::titled(l10n, texts::cartHold);
        labelDialog.hint = l10n(texts::cartHoldHint);
        const std::optional<QString> typed = co_await showFieldDialog(this, std::move(labelDialog));
        // A dismissed dialog and a label of blanks both end up empty and hold nothing; "  T4 " is
        // held as "T4".
        const QString label = typed ? typed->trimmed() : QString();
        if (!alive || label.isEmpty()) {
            co_return;
        }
        co_await m_panel.cart().holdCart(label);
    } catch (const std::exception&) {
        if (alive) {
            showSnackBar(this, m_panel.l10n()(texts::somethingWentWrong));
        }
    }
}

QCoro::Task<void> HoldRecallBar::promptRecall()
{
    const Guard alive = m_panel.guard();
    try {
        CartPanel& panel = m_panel;
        // Handed to the dialog and called from its tiles. The weak pointer to the bar makes a call
        // after the bar is gone do nothing.
        const std::function<void(HeldCartRow)> discard = [&panel, anchor = QPointer<QWidget>(this)](HeldCartRow row) {
            if (anchor) {
                discardHeld(panel, anchor, std::move(row));
            }
        };
        auto* dialog =
            new RecallDialog(m_panel, heldRows(m_panel.container().read(heldCartsProvider).value()), discard);
        std::optional<QString> chosen;
        // Copies the choice while the dialog still exists, so nothing reads the dialog after the
        // wait. `chosen` lives in this suspended coroutine and is there when the callback writes
        // to it.
        const ModalOptions choosing{.onAnswer = [dialog, &chosen](std::optional<bool>) { chosen = dialog->chosen(); }};
        auto asking = showModal(this, dialog, Modal::Kind::Dialog, choosing);
        co_await std::move(asking);
        // The choice decides here, not the modal's answer.
        if (!alive || !chosen) {
            co_return;
        }
        // Looks at the cart after the pick, so lines added while the list was open are asked about
        // too.
        if (!m_panel.cart().value().isEmpty()) {
            const AppLocalizations& l10n = m_panel.l10n();
            const QString title = l10n(texts::cartNewOrder);
            const QString message = l10n(texts::cartNewOrderMessage);
            const QString cancel = l10n(texts::cancel);
            const std::optional<bool> replace = co_await showConfirmDialog(this, title, message, title, cancel);
            if (!alive || replace != true) {
                co_return;
            }
        }
        co_await m_panel.cart().recallCart(*chosen);
    } catch (const std::exception&) {
        if (alive) {
            showSnackBar(this, m_panel.l10n()(texts::somethingWentWrong));
        }
    }
}

}  // namespace velbay
