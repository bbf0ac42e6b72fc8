/*
 * Builds the bottom sheet for a shift's card-settlement number and cash deliveries, along with the
 * dialog that adds a delivery. The sheet keeps no copy of the deliveries: edits go straight to the
 * CloseShiftScreen, and its extrasChanged signal has showDeliveries redraw the rows. Adding one
 * runs from the button to addDelivery, which waits for showAddDeliveryDialog and hands a confirmed
 * result to the screen. Both sheet and screen are checked again after that wait, as either may
 * have gone meanwhile.
 */
#include "features/shift/ui/close_shift_extras.h"

#include "core/session/current_actor.h"
#include "features/shift/ui/close_shift_screen.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/menu_style.h"
#include "shared/widgets/dialog_frame.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/snack_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velbay {

// Fills the sheet from the screen's current values. The delivery permission is read once here, so
// a change while the sheet is open has no effect on it.
CloseExtrasSheet::CloseExtrasSheet(CloseShiftScreen& screen)
    : m_screen(&screen),
      m_mayDeliver(screen.container()
                       .read(currentActorProvider)
                       .value()
                       .hasPermission(QStringLiteral("finance.deliveries.create"))),
      m_visaRef(new QLineEdit)
{
    const AppLocalizations& text = screen.l10n();
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);

    auto* title = new QLabel(text(texts::extrasTitle), this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setProperty("role", QStringLiteral("sectionHeading"));
    column->addWidget(title);

    auto* visaLabel = new QLabel(text(texts::visaSettlementNumber), this);
    visaLabel->setProperty("role", QStringLiteral("muted"));
    column->addWidget(visaLabel);
    m_visaRef->setParent(this);
    m_visaRef->setObjectName(QStringLiteral("visaRefField"));
    // Only a hint for on-screen keyboards: other characters can still be entered, so the reference
    // has to be treated as free text.
    m_visaRef->setInputMethodHints(Qt::ImhDigitsOnly);
    m_visaRef->setText(screen.visaRef());
    column->addWidget(m_visaRef);
    // textEdited fires for the user's typing but not for setText, so filling the field above
    // doesn't write back to the screen.
    connect(m_visaRef, &QLineEdit::textEdited, this, [this](const QString& visaRef) {
        if (m_screen) {
            m_screen->setVisaRef(visaRef);
        }
    });

    if (m_mayDeliver) {
        auto* heading = new QLabel(text(texts::deliverDrawerCash), this);
        heading->setObjectName(QStringLiteral("deliverHeading"));
        heading->setProperty("strong", true);
        column->addWidget(heading);
        m_deliveryRows = new QVBoxLayout;
        m_deliveryRows->setSpacing(4);
        column->addLayout(m_deliveryRows);
        auto* add = new QPushButton(QStringLiteral("+  ") + text(texts::addDelivery), this);
        add->setObjectName(QStringLiteral("addDeliveryButton"));
        column->addWidget(add, 0, Qt::AlignLeading);
        connect(add, &QPushButton::clicked, this, [this] { addDelivery(); });
        connect(&screen, &CloseShiftScreen::extrasChanged, this, &CloseExtrasSheet::showDeliveries);
        // The signal only reports later changes, so deliveries added before the sheet opened are
        // drawn here.
        showDeliveries();
    }

    auto* done = new QPushButton(text(texts::closeDone), this);
    done->setObjectName(QStringLiteral("sheetDoneButton"));
    done->setProperty("role", QStringLiteral("primary"));
    column->addWidget(done);
    connect(done, &QPushButton::clicked, this, [this] {
        if (Modal* modal = Modal::of(this)) {
            modal->answer(true);
        }
    });
}

void CloseExtrasSheet::showDeliveries()
{
    if (!m_screen || m_deliveryRows == nullptr) {
        return;
    }
    // Later: a row's remove button is still sending its click when the list is drawn anew.
    while (QLayoutItem* item = m_deliveryRows->takeAt(0)) {
        // takeAt removes only the layout item; the row is still a child of the sheet and would
        // stay visible until its deferred deletion if it were not hidden. The item itself now
        // belongs to this loop, which deletes it.
        if (QWidget* row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    const bool arabic = m_screen->l10n().isArabic();
    const QList<CloseDelivery>& deliveries = m_screen->deliveries();
    for (qsizetype index = 0; index < deliveries.size(); ++index) {
        auto* line = new QWidget(this);
        line->setObjectName(QStringLiteral("deliveryRow"));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(deliveries[index].name, line));
        row->addStretch();
        auto* amount = new QLabel(
            formatAmount(deliveries[index].amountPiastres) + (arabic ? QStringLiteral(" ج.م") : QStringLiteral(" EGP")),
            line);
        amount->setObjectName(QStringLiteral("deliveryAmount"));
        amount->setProperty("strong", true);
        row->addWidget(amount);
        auto* remove = new QPushButton(QStringLiteral("✕"), line);
        remove->setObjectName(QStringLiteral("removeDeliveryButton"));
        remove->setProperty("role", QStringLiteral("link"));
        row->addWidget(remove);
        // Removal goes through the delivery's place when tapped: the list is redrawn after every change.
        connect(remove, &QPushButton::clicked, this, [this, index] {
            if (m_screen) {
                m_screen->removeDelivery(index);
            }
        });
        m_deliveryRows->addWidget(line);
    }
}

QCoro::Task<void> CloseExtrasSheet::addDelivery()
{
    if (!m_screen) {
        co_return;
    }
    // The sheet may be gone when the dialog answers. self must be tested first, because m_screen
    // is read through the sheet.
    QPointer<CloseExtrasSheet> self(this);
    const QList<MoneyTarget> targets = m_screen->deliveryTargets();
    const AppLocalizations& text = m_screen->l10n();
    const std::optional<CloseDelivery> delivery = co_await showAddDeliveryDialog(this, text, targets);
    if (self && m_screen && delivery) {
        m_screen->addDelivery(*delivery);
    }
}

QCoro::Task<void> showCloseExtrasSheet(CloseShiftScreen* screen)
{
    // The modal's answer is ignored: each edit has already gone to the screen, so closing the
    // sheet without the done button discards nothing.
    auto* sheet = new CloseExtrasSheet(*screen);
    co_await showModal(screen, sheet, Modal::Kind::BottomSheet);
}

// Gives the delivery the user confirmed, or nothing after a cancel or dismissal. targets is taken
// by value so that the click handler's reference to it stays valid while the coroutine waits; text
// is a reference and is read only before that wait.
QCoro::Task<std::optional<CloseDelivery>> showAddDeliveryDialog(QWidget* anchor, const AppLocalizations& text,
                                                                QList<MoneyTarget> targets)
{
    if (targets.isEmpty()) {
        showSnackBar(anchor, text(texts::noDeliveryTargets));
        co_return std::nullopt;
    }
    auto* dialog = new DialogFrame({.title = text(texts::addDelivery)});
    QVBoxLayout* column = dialog->column();
    auto* target = new QComboBox(dialog);
    target->setObjectName(QStringLiteral("deliveryTargetCombo"));
    AppTheme::styleDropDown(target);
    // Items are added in the order of targets, so the combo's current index picks the matching
    // target when the add button is clicked.
    for (const MoneyTarget& candidate : targets) {
        const TextPair& kind = candidate.kind == MoneyTarget::kTreasury ? texts::treasurySafe : texts::custodyWord;
        target->addItem(candidate.name + QStringLiteral(" · ") + text(kind));
    }
    column->addWidget(target);
    auto* amountLabel = new QLabel(text(texts::deliveryAmount), dialog);
    amountLabel->setProperty("role", QStringLiteral("muted"));
    column->addWidget(amountLabel);
    auto* amount = new QLineEdit(dialog);
    amount->setObjectName(QStringLiteral("deliveryAmountField"));
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(amount);
    dialog->addAnswerButton(text(texts::cancel), "refuseButton", false);
    QPushButton* add = dialog->addButton(text(texts::addAction), "confirmButton", ButtonRole::Primary);

    std::optional<CloseDelivery> chosen;
    QObject::connect(add, &QPushButton::clicked, dialog, [dialog, target, amount, &targets, &chosen] {
        const qsizetype index = target->currentIndex();
        const std::optional<Piastres> piastres = deliveryAmountFromText(amount->text());
        // With 12.5 typed, piastres is 1250 and the delivery is accepted; 0.004 gives nothing and
        // the user can correct it. The index is -1 when no item is selected.
        if (index < 0 || index >= targets.size() || !piastres) {
            return;  // the dialog stays open
        }
        const MoneyTarget& picked = targets[index];
        // Filled before the modal is answered, since the answer lets the waiting coroutine go on
        // and return it.
        chosen = CloseDelivery{.amountPiastres = *piastres, .id = picked.id, .kind = picked.kind, .name = picked.name};
        Modal::of(dialog)->answer(true);
    });
    const ModalOptions typing{.focus = amount};
    auto asking = showModal(anchor, dialog, Modal::Kind::Dialog, typing);
    const std::optional<bool> answer = co_await std::move(asking);
    // The answer may be missing as well as false; neither returns a delivery.
    if (answer != true) {
        co_return std::nullopt;
    }
    co_return chosen;
}

}  // namespace velbay
