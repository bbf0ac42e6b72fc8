#include "features/payment/ui/payment_sheet.h"

#include "core/repositories/customers_repository.h"
#include "core/repositories/payment_methods_repository.h"
#include "core/session/current_actor.h"
#include "features/cart/cart_notifier.h"
#include "features/payment/payment_commit.h"
#include "features/payment/payment_rules.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/icons.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/money_numpad_widget.h"
#include "shared/widgets/screen.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/spinner_widget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace velbay {
namespace {

using payment::PaymentKind;

constexpr int kNumpadWidth = 300;
constexpr int kConfirmHeight = 54;
constexpr int kLongPressMs = 600;

const char* kSheetStyle = R"(
QLabel#amountCardLabel { color: #64748B; font-size: 11pt; }
QLabel#amountCardValue { font-size: 16pt; font-weight: 700; }
QLabel#amountCardValue[emphasised="true"] { font-size: 22pt; }
QFrame#amountCard[tappable="true"] { border: 1px solid #4F46E5; }
QLabel#prepaidBanner { background: #ECFDF5; color: #065F46; border-radius: 8px; padding: 8px 12px; font-size: 12pt; }
QPushButton#customerChip { min-height: 34px; border-radius: 17px; padding: 0 14px; font-size: 12pt; color: #475569;
                           border: 1px solid #CBD5E1; }
QPushButton#customerChip[attached="true"] { background: #EEF2FF; color: #3730A3; border: 1px solid #4F46E5; }
QPushButton#onAccountButton { color: #B45309; border: 1px solid #F59E0B; }
QLabel#dragHandle { background: #CBD5E1; border-radius: 3px; }
QLabel#blockedMessage { font-size: 14pt; }
QLabel#tabStatus { color: #64748B; font-size: 13pt; }
)";

QString money(Piastres amount, bool isAr)
{
    return formatMoney(amount, isAr ? QStringLiteral("ar") : QStringLiteral("en"));
}

QString inLanguage(const TextPair& text, bool isAr)
{
    return QString::fromUtf8(isAr ? text.ar : text.en);
}

// A button is redrawn from inside its own click: it goes once that click is over.
void dropLater(QWidget* widget)
{
    if (widget) {
        widget->hide();
        widget->deleteLater();
    }
}

// What every tab is drawn from; the sheet builds it again on every change of what it watches.
struct SheetInputs {
    CartState cart;
    bool isAr = false;
    Piastres prepaid = 0;
    bool prepaidKnown = true;  // a cart that went to the kitchen waits for its partial payments
    Piastres due = 0;
    BranchUser actor;
    AsyncValue<QList<PaymentMethod>> methods;

    QList<PaymentMethod> loaded() const { return methods.data.value_or(QList<PaymentMethod>{}); }
    std::optional<Piastres> overrideTotal() const { return prepaid >= 1 ? std::optional<Piastres>(due) : std::nullopt; }
};

PaymentMethod defaultCash()
{
    PaymentMethod cash = PaymentMethod::cash();
    cash.name = QString::fromUtf8(texts::paymentCashMethodName.en);
    cash.nameAr = QString::fromUtf8(texts::paymentCashMethodName.ar);
    return cash;
}

// A labelled amount; with a tap action it is outlined and can be tapped.
class AmountCard : public QFrame {
public:
    AmountCard(const char* name, bool emphasised, QWidget* parent = nullptr)
        : QFrame(parent), m_label(new QLabel(this)), m_value(new QLabel(this))
    {
        setObjectName(QStringLiteral("amountCard"));
        setProperty("role", QStringLiteral("card"));
        setProperty("card", QString::fromLatin1(name));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 8, 14, 8);
        m_label->setObjectName(QStringLiteral("amountCardLabel"));
        m_value->setObjectName(QStringLiteral("amountCardValue"));
        m_value->setProperty("emphasised", emphasised);
        row->addWidget(m_label);
        row->addStretch();
        row->addWidget(m_value);
    }

    void display(const QString& label, const QString& value, const QColor& colour = AppTheme::indigo)
    {
        m_label->setText(label);
        m_value->setText(value);
        m_value->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    }
    void setTap(std::function<void()> tap)
    {
        m_tap = std::move(tap);
        setProperty("tappable", static_cast<bool>(m_tap));
        setCursor(m_tap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QString value() const { return m_value->text(); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (m_tap && rect().contains(event->position().toPoint())) {
            m_tap();
        }
        QFrame::mouseReleaseEvent(event);
    }

private:
    QLabel* m_label;
    QLabel* m_value;
    std::function<void()> m_tap;
};

// A row of selectable methods, one chip each; with fewer than `least` methods it shows none.
class MethodChips : public QWidget {
public:
    explicit MethodChips(QWidget* parent = nullptr) : QWidget(parent), m_flow(new FlowLayout(8, this)) {}

    std::function<void(const QString&)> chosen;

    void display(const QList<PaymentMethod>& methods, const QString& selected, bool isAr, int least)
    {
        while (QLayoutItem* item = m_flow->takeAt(0)) {
            dropLater(item->widget());
            delete item;
        }
        setVisible(methods.size() >= least);
        for (const PaymentMethod& method : methods) {
            auto* chip = new QPushButton(method.displayName(isAr), this);
            chip->setObjectName(QStringLiteral("methodChip"));
            chip->setProperty("role", QStringLiteral("chip"));
            chip->setProperty("methodId", method.id);
            chip->setCheckable(true);
            chip->setChecked(method.id == selected);
            if (method.id == selected) {
                chip->setIcon(icons::check(14, Qt::white));
            }
            const QString id = method.id;
            QObject::connect(chip, &QPushButton::clicked, this, [this, id] {
                if (chosen) {
                    chosen(id);
                }
            });
            m_flow->addWidget(chip);
        }
    }

private:
    FlowLayout* m_flow;
};

// A method picker with its label; without methods it offers its fallback id alone, disabled.
class MethodDropdown : public QWidget {
public:
    MethodDropdown(const char* name, QWidget* parent = nullptr)
        : QWidget(parent), m_label(new QLabel(this)), m_combo(new QComboBox(this))
    {
        m_combo->setObjectName(QString::fromLatin1(name));
        m_label->setProperty("role", QStringLiteral("editorLabel"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(m_label);
        column->addWidget(m_combo);
        connect(m_combo, &QComboBox::activated, this, [this](int index) {
            const QVariant id = m_combo->itemData(index);
            if (changed) {
                changed(id.isValid() ? id.toString() : m_fallback);
            }
        });
    }

    std::function<void(const QString&)> changed;

    void display(const QString& label, const QString& chosen, const QList<PaymentMethod>& methods,
                 const QString& fallback, bool isAr)
    {
        m_fallback = fallback;
        m_label->setText(label);
        const QSignalBlocker quiet(m_combo);
        m_combo->clear();
        if (methods.isEmpty()) {
            m_combo->addItem(fallback, fallback);
            m_combo->setEnabled(false);
            return;
        }
        m_combo->setEnabled(true);
        for (const PaymentMethod& method : methods) {
            m_combo->addItem(method.displayName(isAr), method.id);
        }
        m_combo->setCurrentIndex(std::max(0, m_combo->findData(chosen)));
    }

private:
    QLabel* m_label;
    QComboBox* m_combo;
    QString m_fallback;
};

// What a tab needs of the sheet to commit: the service, the messengers and how to close with an id.
struct TabContext {
    Container& container;
    PaymentMessenger afterwards;                     // the selling screen's
    std::function<void(const PaymentNotice&)> tell;  // on the sheet
    std::function<void(std::optional<QString>)> close;
};

// The base of the four tabs: its busy flag, its guard and the commit view it hands to the service.
class PaymentTab : public QWidget {
public:
    explicit PaymentTab(TabContext context, QWidget* parent = nullptr)
        : QWidget(parent), m_context(std::move(context)), m_shown(new Lifetime(this))
    {
    }

    virtual void display(const SheetInputs& inputs) = 0;

protected:
    CommitView view() const
    {
        return CommitView{.shown = Guard(m_shown), .tell = m_context.tell, .afterwards = m_context.afterwards};
    }
    PaymentCommitService& commits() const { return m_context.container.read(paymentCommitServiceProvider); }
    Guard guard() const { return Guard(m_shown); }

    // Runs a commit that answers an order id: busy while it runs, then closes the sheet with the id, or
    // clears busy.
    QCoro::Task<void> settle(std::function<QCoro::Task<std::optional<QString>>()> start)
    {
        const Guard alive = guard();
        m_busy = true;
        display(m_inputs);
        auto commit = start();
        const std::optional<QString> id = co_await std::move(commit);
        if (!alive) {
            co_return;
        }
        if (id) {
            m_context.close(id);
            co_return;
        }
        m_busy = false;
        display(m_inputs);
    }

    // A layout of an information column beside the keypad and its confirm button. The keypad types into
    // `typed` and each key redraws the tab; the button runs `confirmAction`.
    QVBoxLayout* besideKeypad(MoneyNumpad* numpad, QPushButton* confirm, Piastres& typed,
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
        numpad->setFixedWidth(kNumpadWidth);
        numpad->setMinimumHeight(220);
        confirm->setParent(this);
        confirm->setProperty("role", QStringLiteral("primary"));
        confirm->setFixedHeight(kConfirmHeight);
        confirm->setFixedWidth(kNumpadWidth);
        keys->addWidget(numpad, 1);
        keys->addWidget(confirm);
        row->addLayout(keys);
        return info;
    }

    TabContext m_context;
    Lifetime* m_shown;
    SheetInputs m_inputs;
    bool m_busy = false;
};

class CashTab : public PaymentTab {
public:
    explicit CashTab(TabContext context)
        : PaymentTab(std::move(context)),
          m_chips(new MethodChips(this)),
          m_due(new AmountCard("due", true, this)),
          m_tendered(new AmountCard("tendered", false, this)),
          m_change(new AmountCard("change", false, this)),
          m_quick(new QWidget(this)),
          m_numpad(new MoneyNumpad),
          m_confirm(new QPushButton)
    {
        setObjectName(QStringLiteral("cashTab"));
        m_confirm->setObjectName(QStringLiteral("confirmCashButton"));
        QVBoxLayout* info = besideKeypad(m_numpad, m_confirm, m_tenderedAmount, [this] { confirm(); });
        info->addWidget(m_chips);
        info->addWidget(m_due);
        info->addWidget(m_tendered);
        info->addWidget(m_change);
        m_quickRow = new FlowLayout(8, m_quick);
        info->addWidget(m_quick);
        info->addStretch();
        m_chips->chosen = [this](const QString& id) {
            m_chosen = id;
            display(m_inputs);
        };
        m_due->setTap([this] {
            m_tenderedAmount = m_inputs.due;
            display(m_inputs);
        });
    }

    void display(const SheetInputs& inputs) override
    {
        m_inputs = inputs;
        const bool isAr = inputs.isAr;
        const QList<PaymentMethod> list = methods();
        const QString chosen = chosenId(list);
        m_chips->display(list, chosen, isAr, 2);
        m_due->display(inLanguage(texts::paymentAmountDue, isAr), money(inputs.due, isAr));
        m_tendered->display(inLanguage(texts::paymentAmountTendered, isAr), money(m_tenderedAmount, isAr));
        const Piastres change = m_tenderedAmount - inputs.due;
        if (change >= 0) {
            m_change->display(inLanguage(texts::paymentChange, isAr), money(change, isAr), AppTheme::success);
        } else {
            m_change->display(inLanguage(texts::paymentChange, isAr), QStringLiteral("—"), AppTheme::mutedText);
        }
        while (QLayoutItem* item = m_quickRow->takeAt(0)) {
            dropLater(item->widget());
            delete item;
        }
        for (const Piastres amount : payment::quickCash(inputs.due)) {
            auto* button = new QPushButton(money(amount, isAr), m_quick);
            button->setObjectName(QStringLiteral("quickCashButton"));
            connect(button, &QPushButton::clicked, this, [this, amount] {
                m_tenderedAmount = amount;
                display(m_inputs);
            });
            m_quickRow->addWidget(button);
        }
        m_confirm->setText(inLanguage(texts::paymentConfirmCash, isAr));
        m_confirm->setEnabled(canConfirm());
    }

private:
    QList<PaymentMethod> methods() const
    {
        QList<PaymentMethod> list;
        for (const PaymentMethod& method : m_inputs.loaded()) {
            if (method.cashLike && method.showsForChannel(m_inputs.cart.channelId)) {
                list.append(method);
            }
        }
        return list.isEmpty() ? QList<PaymentMethod>{defaultCash()} : list;
    }
    QString chosenId(const QList<PaymentMethod>& list) const
    {
        for (const PaymentMethod& method : list) {
            if (method.id == m_chosen) {
                return m_chosen;
            }
        }
        return list.first().id;
    }
    bool canConfirm() const { return !m_busy && m_inputs.prepaidKnown && m_tenderedAmount >= m_inputs.due; }

    void confirm()
    {
        if (!canConfirm()) {
            return;
        }
        const PaymentInput tender{.method = chosenId(methods()),
                                  .amountPiastres = m_tenderedAmount,
                                  .changePiastres = m_tenderedAmount - m_inputs.due,
                                  .providerRef = std::nullopt};
        settle([this, tender] {
            return commits().commitOrder(m_inputs.cart, view(), m_inputs.overrideTotal(), {tender}, PaymentKind::cash);
        });
    }

    MethodChips* m_chips;
    AmountCard* m_due;
    AmountCard* m_tendered;
    AmountCard* m_change;
    QWidget* m_quick;
    FlowLayout* m_quickRow = nullptr;
    MoneyNumpad* m_numpad;
    QPushButton* m_confirm;
    Piastres m_tenderedAmount = 0;
    QString m_chosen;
};

class OtherTab : public PaymentTab {
public:
    explicit OtherTab(TabContext context)
        : PaymentTab(std::move(context)),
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

    void display(const SheetInputs& inputs) override
    {
        m_inputs = inputs;
        const bool isAr = inputs.isAr;
        m_due->display(inLanguage(texts::paymentAmountDue, isAr), money(inputs.due, isAr));
        while (QLayoutItem* item = m_grid->takeAt(0)) {
            dropLater(item->widget());
            delete item;
        }
        const bool loading = inputs.methods.isLoading();
        const bool failed = inputs.methods.hasFailed();
        m_spinner->setVisible(loading);
        QList<PaymentMethod> list;
        if (inputs.actor.hasPermission(payment::kCardKey)) {
            for (const PaymentMethod& method : inputs.loaded()) {
                if (!method.cashLike && method.showsForChannel(inputs.cart.channelId)) {
                    list.append(method);
                }
            }
        }
        const bool onAccount = inputs.cart.customerId && !inputs.cart.customerId->isEmpty() &&
                               inputs.actor.hasPermission(payment::kOnAccountKey);
        if (failed) {
            m_status->setText(inLanguage(texts::somethingWentWrong, isAr));
        } else if (!loading && list.isEmpty() && !onAccount) {
            m_status->setText(inLanguage(texts::paymentNoOtherMethods, isAr));
        }
        m_status->setVisible(failed || (!loading && list.isEmpty() && !onAccount));
        int index = 0;
        const bool enabled = !m_busy && inputs.prepaidKnown;
        for (const PaymentMethod& method : loading ? QList<PaymentMethod>{} : list) {
            auto* button = new QPushButton(method.displayName(isAr), m_buttons);
            button->setObjectName(QStringLiteral("methodButton"));
            button->setProperty("methodId", method.id);
            button->setMinimumHeight(56);
            button->setEnabled(enabled);
            const QString id = method.id;
            connect(button, &QPushButton::clicked, this, [this, id] { payWith(id); });
            m_grid->addWidget(button, index / 2, index % 2);
            ++index;
        }
        if (onAccount && !loading) {
            auto* button = new QPushButton(inLanguage(texts::paymentOnAccount, isAr), m_buttons);
            button->setObjectName(QStringLiteral("onAccountButton"));
            button->setMinimumHeight(56);
            button->setEnabled(enabled);
            connect(button, &QPushButton::clicked, this, [this] { chargeOnAccount(); });
            m_grid->addWidget(button, index / 2, index % 2);
        }
    }

private:
    void payWith(const QString& methodId)
    {
        if (m_busy || !m_inputs.prepaidKnown) {
            return;
        }
        const PaymentInput tender{.method = methodId, .amountPiastres = m_inputs.due, .providerRef = std::nullopt};
        settle([this, tender] {
            return commits().commitOrder(m_inputs.cart, view(), m_inputs.overrideTotal(), {tender}, PaymentKind::other);
        });
    }
    void chargeOnAccount()
    {
        if (m_busy || !m_inputs.prepaidKnown) {
            return;
        }
        settle([this] { return commits().commitOnAccount(m_inputs.cart, view(), m_inputs.overrideTotal()); });
    }

    AmountCard* m_due;
    QLabel* m_status;
    SpinnerWidget* m_spinner;
    QWidget* m_buttons;
    QGridLayout* m_grid;
};

class SplitTab : public PaymentTab {
public:
    explicit SplitTab(TabContext context)
        : PaymentTab(std::move(context)),
          m_cashSide(new MethodDropdown("cashMethodDropdown", this)),
          m_cardSide(new MethodDropdown("cardMethodDropdown", this)),
          m_due(new AmountCard("due", true, this)),
          m_cash(new AmountCard("cashPortion", false, this)),
          m_card(new AmountCard("cardRemainder", false, this)),
          m_numpad(new MoneyNumpad),
          m_confirm(new QPushButton)
    {
        setObjectName(QStringLiteral("splitTab"));
        m_confirm->setObjectName(QStringLiteral("confirmSplitButton"));
        QVBoxLayout* info = besideKeypad(m_numpad, m_confirm, m_cashAmount, [this] { confirm(); });
        auto* sides = new QHBoxLayout;
        sides->setSpacing(10);
        sides->addWidget(m_cashSide);
        sides->addWidget(m_cardSide);
        info->addLayout(sides);
        info->addWidget(m_due);
        info->addWidget(m_cash);
        info->addWidget(m_card);
        info->addStretch();
        m_cashSide->changed = [this](const QString& id) {
            m_cashChosen = id;
            display(m_inputs);
        };
        m_cardSide->changed = [this](const QString& id) {
            m_cardChosen = id;
            display(m_inputs);
        };
    }

    void display(const SheetInputs& inputs) override
    {
        m_inputs = inputs;
        const bool isAr = inputs.isAr;
        const QList<PaymentMethod> list = methods();
        m_cashSide->display(inLanguage(texts::paymentCashPortion, isAr), cashMethod(list), list, QStringLiteral("cash"),
                            isAr);
        m_cardSide->display(inLanguage(texts::paymentCardRemainder, isAr), cardMethod(list), list,
                            QStringLiteral("card"), isAr);
        m_due->display(inLanguage(texts::paymentAmountDue, isAr), money(inputs.due, isAr));
        m_cash->display(inLanguage(texts::paymentCashPortion, isAr), money(m_cashAmount, isAr));
        const Piastres rest = inputs.due - m_cashAmount;
        m_card->display(inLanguage(texts::paymentCardRemainder, isAr),
                        rest >= 1 ? money(rest, isAr) : QStringLiteral("—"),
                        rest >= 1 ? AppTheme::indigo : AppTheme::mutedText);
        m_confirm->setText(inLanguage(texts::paymentConfirmSplit, isAr));
        m_confirm->setEnabled(canConfirm());
    }

private:
    QList<PaymentMethod> methods() const
    {
        QList<PaymentMethod> list;
        for (const PaymentMethod& method : m_inputs.loaded()) {
            if (method.showsForChannel(m_inputs.cart.channelId)) {
                list.append(method);
            }
        }
        return list;
    }
    static bool listed(const QList<PaymentMethod>& list, const QString& id)
    {
        return std::any_of(list.cbegin(), list.cend(), [&id](const PaymentMethod& m) { return m.id == id; });
    }
    QString cashMethod(const QList<PaymentMethod>& list) const
    {
        if (!m_cashChosen.isEmpty() && listed(list, m_cashChosen)) {
            return m_cashChosen;
        }
        for (const PaymentMethod& method : list) {
            if (method.cashLike) {
                return method.id;
            }
        }
        return list.isEmpty() ? QStringLiteral("cash") : list.first().id;
    }
    QString cardMethod(const QList<PaymentMethod>& list) const
    {
        if (!m_cardChosen.isEmpty() && listed(list, m_cardChosen)) {
            return m_cardChosen;
        }
        for (const PaymentMethod& method : list) {
            if (!method.cashLike) {
                return method.id;
            }
        }
        if (list.size() >= 2) {
            return list[1].id;
        }
        return list.size() == 1 ? list.first().id : QStringLiteral("card");
    }
    bool canConfirm() const
    {
        return !m_busy && m_inputs.prepaidKnown && m_cashAmount >= 1 && m_inputs.due - m_cashAmount >= 1;
    }
    void confirm()
    {
        if (!canConfirm()) {
            return;
        }
        const QList<PaymentMethod> list = methods();
        const QList<PaymentInput> tenders{
            PaymentInput{.method = cashMethod(list), .amountPiastres = m_cashAmount, .providerRef = std::nullopt},
            PaymentInput{
                .method = cardMethod(list), .amountPiastres = m_inputs.due - m_cashAmount, .providerRef = std::nullopt},
        };
        settle([this, tenders] {
            return commits().commitOrder(m_inputs.cart, view(), m_inputs.overrideTotal(), tenders, PaymentKind::split);
        });
    }

    MethodDropdown* m_cashSide;
    MethodDropdown* m_cardSide;
    AmountCard* m_due;
    AmountCard* m_cash;
    AmountCard* m_card;
    MoneyNumpad* m_numpad;
    QPushButton* m_confirm;
    Piastres m_cashAmount = 0;
    QString m_cashChosen;
    QString m_cardChosen;
};

class PartialTab : public PaymentTab {
public:
    explicit PartialTab(TabContext context)
        : PaymentTab(std::move(context)),
          m_chips(new MethodChips(this)),
          m_explanation(new QLabel(this)),
          m_due(new AmountCard("due", true, this)),
          m_collect(new AmountCard("collect", false, this)),
          m_balance(new AmountCard("balance", false, this)),
          m_numpad(new MoneyNumpad),
          m_confirm(new QPushButton)
    {
        setObjectName(QStringLiteral("partialTab"));
        m_confirm->setObjectName(QStringLiteral("chargePartialButton"));
        QVBoxLayout* info = besideKeypad(m_numpad, m_confirm, m_amount, [this] { confirm(); });
        info->addWidget(m_chips);
        m_explanation->setProperty("role", QStringLiteral("muted"));
        m_explanation->setWordWrap(true);
        info->addWidget(m_explanation);
        info->addWidget(m_due);
        info->addWidget(m_collect);
        info->addWidget(m_balance);
        info->addStretch();
        m_chips->chosen = [this](const QString& id) {
            m_chosen = id;
            display(m_inputs);
        };
    }

    void display(const SheetInputs& inputs) override
    {
        m_inputs = inputs;
        const bool isAr = inputs.isAr;
        const QList<PaymentMethod> list = methods();
        m_chips->display(list, chosenId(list), isAr, 1);
        m_explanation->setText(inLanguage(texts::paymentPartialExplanation, isAr));
        m_due->display(inLanguage(texts::paymentAmountDue, isAr), money(inputs.due, isAr));
        m_collect->display(inLanguage(texts::paymentCollectNow, isAr), money(m_amount, isAr));
        m_balance->display(inLanguage(texts::paymentBalanceAfter, isAr),
                           m_amount >= 1 ? money(inputs.due - m_amount, isAr) : QStringLiteral("—"),
                           m_amount >= 1 ? AppTheme::indigo : AppTheme::mutedText);
        m_confirm->setText(inLanguage(texts::paymentChargePartial, isAr));
        m_confirm->setEnabled(canConfirm() && !list.isEmpty());
    }

private:
    // Every configured method, whatever its channel, that the actor may take.
    QList<PaymentMethod> methods() const
    {
        QList<PaymentMethod> configured = m_inputs.loaded();
        if (configured.isEmpty()) {
            configured = {defaultCash()};
        }
        QList<PaymentMethod> list;
        for (const PaymentMethod& method : configured) {
            if (payment::mayPay(m_inputs.actor, PaymentKind::partial,
                                method.cashLike || method.id == QLatin1String("cash"))) {
                list.append(method);
            }
        }
        return list;
    }
    QString chosenId(const QList<PaymentMethod>& list) const
    {
        for (const PaymentMethod& method : list) {
            if (method.id == m_chosen) {
                return m_chosen;
            }
        }
        // Methods of other channels are offered, but not chosen for the cashier: a dine-in table's partial
        // payment is not the food app's cash.
        for (const PaymentMethod& method : list) {
            if (method.showsForChannel(m_inputs.cart.channelId)) {
                return method.id;
            }
        }
        return list.isEmpty() ? QString() : list.first().id;
    }
    bool canConfirm() const { return !m_busy && m_inputs.prepaidKnown && m_amount > 0 && m_amount < m_inputs.due; }
    QCoro::Task<void> confirm()
    {
        const QList<PaymentMethod> list = methods();
        if (!canConfirm() || list.isEmpty()) {
            co_return;
        }
        const Guard alive = guard();
        m_busy = true;
        display(m_inputs);
        auto committing = commits().commitPartial(m_inputs.cart, view(), m_amount, m_inputs.due, chosenId(list));
        const bool stored = co_await std::move(committing);
        if (!alive) {
            co_return;
        }
        if (stored) {
            m_context.close(std::nullopt);
            co_return;
        }
        m_busy = false;
        display(m_inputs);
    }

    MethodChips* m_chips;
    QLabel* m_explanation;
    AmountCard* m_due;
    AmountCard* m_collect;
    AmountCard* m_balance;
    MoneyNumpad* m_numpad;
    QPushButton* m_confirm;
    Piastres m_amount = 0;
    QString m_chosen;
};

// The header's customer: a tap picks one, a long press takes an attached one off the cart.
class CustomerChip : public QPushButton {
public:
    CustomerChip(Container& container, PaymentSheetHooks::PickCustomer picker, QWidget* parent)
        : QPushButton(parent), m_container(container), m_pick(std::move(picker)), m_alive(new Lifetime(this))
    {
        setObjectName(QStringLiteral("customerChip"));
        m_press.setSingleShot(true);
        m_press.setInterval(kLongPressMs);
        connect(this, &QPushButton::pressed, this, [this] {
            m_longPressed = false;
            setProperty("longPressed", false);
            m_press.start();
        });
        connect(&m_press, &QTimer::timeout, this, [this] { longPress(); });
        connect(this, &QPushButton::clicked, this, [this] {
            m_press.stop();
            if (m_longPressed) {
                m_longPressed = false;
                return;
            }
            this->pick();
        });
    }

    void display(const CartState& cart, bool isAr)
    {
        m_isAr = isAr;
        if (!cart.customerId || cart.customerId->isEmpty()) {
            m_lookedUp.reset();
            m_row.reset();
        } else if (cart.customerId != m_lookedUp) {
            m_lookedUp = cart.customerId;
            m_row.reset();
            lookUp(*cart.customerId);
        }
        m_attached = cart.customerId && !cart.customerId->isEmpty();
        setProperty("attached", m_attached);
        style()->unpolish(this);
        style()->polish(this);
        setText(m_row ? m_row->name : QStringLiteral("+ ") + inLanguage(texts::paymentAddCustomer, isAr));
    }

    // What a long press does; also the tests' way to it.
    void longPress()
    {
        m_longPressed = true;
        setProperty("longPressed", true);
        if (m_attached) {
            m_container.read(cartProvider).attachCustomer(std::nullopt);
        }
    }

private:
    QCoro::Task<void> lookUp(QString customerId)
    {
        const Guard alive(m_alive);
        std::optional<CustomerRow> row;
        try {
            auto reading = m_container.read(customersRepositoryProvider).findById(customerId);
            row = co_await std::move(reading);
        } catch (const std::exception&) {
            row.reset();
        }
        if (!alive || m_lookedUp != customerId) {
            co_return;
        }
        m_row = row;
        display(m_container.read(cartProvider).value(), m_isAr);
    }
    QCoro::Task<void> pick()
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
        if (alive && picked) {
            m_container.read(cartProvider).attachCustomer(picked);
        }
    }

    Container& m_container;
    PaymentSheetHooks::PickCustomer m_pick;
    Lifetime* m_alive;
    QTimer m_press;
    bool m_longPressed = false;
    bool m_attached = false;
    bool m_isAr = false;
    std::optional<QString> m_lookedUp;
    std::optional<CustomerRow> m_row;
};

// The sheet: the refusal, or the header, the prepaid banner and the tabs the actor may use.
class PaymentSheet : public QFrame {
public:
    PaymentSheet(Container& container, PaymentSheetHooks hooks, std::shared_ptr<std::optional<QString>> result)
        : m_container(container),
          m_hooks(std::move(hooks)),
          m_result(std::move(result)),
          m_pages(new QStackedWidget(this)),
          m_blocked(new QWidget),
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
        setObjectName(QStringLiteral("bottomSheet"));
        setProperty("role", QStringLiteral("paymentSheet"));
        setStyleSheet(QString::fromLatin1(kSheetStyle));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 6, 0, 0);
        auto* handle = new QLabel(this);
        handle->setObjectName(QStringLiteral("dragHandle"));
        handle->setFixedSize(44, 5);
        outer->addWidget(handle, 0, Qt::AlignHCenter);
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
        for (PaymentTab* tab : {static_cast<PaymentTab*>(m_cash), static_cast<PaymentTab*>(m_other),
                                static_cast<PaymentTab*>(m_split), static_cast<PaymentTab*>(m_partial)}) {
            auto* scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidget(tab);
            m_tabs->addTab(scroll, QString());
        }
        m_pages->addWidget(m_blocked);
        m_pages->addWidget(m_main);

        // Read again now, so that the sheet never shows what an earlier sheet read.
        container.read(paymentMethodsProvider).reload();
        const std::optional<QString> fired = container.read(cartProvider).value().fireOrderId;
        if (fired) {
            m_prepaidOf = *fired;
            auto& prepaid = container.read(prepaidPiastresProvider, *fired);
            prepaid.reload();
            connect(&prepaid, &StateHolderBase::changed, this, [this] { render(); });
        }
        for (StateHolderBase* watched : std::initializer_list<StateHolderBase*>{
                 &container.read(cartProvider), &container.read(localeProvider), &container.read(currentActorProvider),
                 &container.read(paymentMethodsProvider)}) {
            connect(watched, &StateHolderBase::changed, this, [this] { render(); });
        }
        render();
    }

    QSize sizeHint() const override
    {
        const QWidget* over = parentWidget();
        const int height = over ? over->height() : 600;
        const int width = over ? std::min(over->width(), 1000) : 900;
        return {width, m_pages->currentWidget() == m_blocked ? height * 45 / 100 : height * 92 / 100};
    }

    void render()
    {
        const BranchUser actor = m_container.read(currentActorProvider).value();
        const bool isAr = m_container.read(localeProvider).value() == AppLanguage::Arabic;
        setLayoutDirection(isAr ? Qt::RightToLeft : Qt::LeftToRight);
        const bool wasBlocked = m_pages->currentWidget() == m_blocked;
        if (!payment::mayTakeAnyPayment(actor)) {
            m_blockedMessage->setText(inLanguage(texts::paymentBlocked, isAr));
            m_cancel->setText(inLanguage(texts::cancel, isAr));
            m_pages->setCurrentWidget(m_blocked);
            replaceIfResized(wasBlocked);
            return;
        }
        m_pages->setCurrentWidget(m_main);
        replaceIfResized(wasBlocked);

        SheetInputs inputs;
        inputs.cart = m_container.read(cartProvider).value();
        inputs.isAr = isAr;
        inputs.actor = actor;
        inputs.methods = m_container.read(paymentMethodsProvider).value();
        if (inputs.cart.fireOrderId) {
            const auto& prepaid = m_container.read(prepaidPiastresProvider, *inputs.cart.fireOrderId).value();
            inputs.prepaid = prepaid.data.value_or(0);
            inputs.prepaidKnown = prepaid.isReady() && prepaid.data.has_value();
            if (m_prepaidOf != inputs.cart.fireOrderId) {
                // The cart changed its order under the sheet: follow the new order's partial payments.
                m_prepaidOf = inputs.cart.fireOrderId;
                auto& followed = m_container.read(prepaidPiastresProvider, *inputs.cart.fireOrderId);
                connect(&followed, &StateHolderBase::changed, this, [this] { render(); });
            }
        }
        inputs.due = payment::amountDue(inputs.cart.totalPiastres(), inputs.prepaid);

        m_title->setText(inLanguage(texts::paymentTitle, isAr));
        m_chip->display(inputs.cart, isAr);
        m_banner->setVisible(inputs.prepaid >= 1);
        m_banner->setText(inLanguage(texts::paymentPrepaidOpen, isAr) + money(inputs.prepaid, isAr) +
                          inLanguage(texts::paymentPrepaidMiddle, isAr) + money(inputs.due, isAr) +
                          inLanguage(texts::paymentPrepaidClose, isAr));

        const bool cash = actor.hasPermission(payment::kCashKey);
        const bool card = actor.hasPermission(payment::kCardKey);
        const bool onAccount = actor.hasPermission(payment::kOnAccountKey);
        const bool offered[] = {cash, card || onAccount, cash && card,
                                inputs.cart.fireOrderId.has_value() && inputs.due >= 1 && (cash || card)};
        const TextPair* titles[] = {&texts::paymentTabCash, &texts::paymentTabOther, &texts::paymentTabSplit,
                                    &texts::paymentTabPartial};
        PaymentTab* tabs[] = {m_cash, m_other, m_split, m_partial};
        for (int i = 0; i < 4; ++i) {
            m_tabs->setTabText(i, inLanguage(*titles[i], isAr));
            m_tabs->setTabVisible(i, offered[i]);
            tabs[i]->display(inputs);
        }
        if (!m_tabs->isTabVisible(m_tabs->currentIndex())) {
            for (int i = 0; i < 4; ++i) {
                if (offered[i]) {
                    m_tabs->setCurrentIndex(i);
                    break;
                }
            }
        }
    }

private:
    // The refusal is a short sheet, the payment a tall one: a change between them keeps the sheet at the
    // bottom with its new height.
    void replaceIfResized(bool wasBlocked)
    {
        QWidget* over = parentWidget();
        if (!over || wasBlocked == (m_pages->currentWidget() == m_blocked)) {
            return;
        }
        const int height = std::min(sizeHint().height(), over->height() * 9 / 10);
        setGeometry(geometry().x(), over->height() - height, width(), height);
    }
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
    std::optional<QString> m_prepaidOf;
    QStackedWidget* m_pages;
    QWidget* m_blocked;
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
    auto result = std::make_shared<std::optional<QString>>();
    auto* sheet = new PaymentSheet(container, std::move(hooks), result);
    auto* modal = new Modal(context, sheet, Modal::Kind::BottomSheet);
    co_await answerOf(modal);
    co_return *result;
}

}  // namespace velbay
