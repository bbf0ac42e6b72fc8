/*
 * Draws a CustomerPicker as a bottom sheet and turns taps into one answer. Typing goes to the
 * picker, and its changed signal, like that of the locale, leads back to render, which redraws
 * everything from the current state. A tapped tile, the close button and a finished creation all
 * end in finish, which writes the shared result and then answers the modal.
 * showCustomerPickerSheet waits for the modal and returns what that result holds.
 */
#include "features/customers/ui/customer_picker_sheet.h"

#include "features/customers/customer_picker.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/bottom_sheet.h"
#include "shared/widgets/digits_validator.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/spinner_widget.h"
#include "shared/widgets/text_alignment.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace velbay {
namespace {

// One listed customer; a tap picks it.
class CustomerTile : public QFrame {
public:
    CustomerTile(const CustomerRow& customer, const AppLocalizations& text, std::function<void()> tapped)
        : m_tapped(std::move(tapped))
    {
        setObjectName(QStringLiteral("customerTile"));
        setProperty("customerId", customer.id);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        auto* names = new QVBoxLayout;
        auto* name = new QLabel(customer.name, this);
        name->setObjectName(QStringLiteral("customerName"));
        auto* phone = new QLabel(customer.phone, this);
        phone->setObjectName(QStringLiteral("customerPhone"));
        alignToStart(name, text.direction());
        alignToStart(phone, text.direction());
        names->addWidget(name);
        names->addWidget(phone);
        row->addLayout(names, 1);
        auto* counts = new QVBoxLayout;
        auto* points = new QLabel(QString::number(customer.loyaltyPoints) + text(texts::pickerPoints), this);
        points->setObjectName(QStringLiteral("customerPoints"));
        auto* orders = new QLabel(text(texts::pickerOrderCount, customer.orderCount), this);
        orders->setObjectName(QStringLiteral("customerOrders"));
        counts->addWidget(points, 0, Qt::AlignTrailing);
        counts->addWidget(orders, 0, Qt::AlignTrailing);
        row->addLayout(counts);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release after the finger has slid off the tile picks nothing.
        if (rect().contains(event->position().toPoint()) && m_tapped) {
            m_tapped();
        }
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_tapped;
};

class CustomerPickerSheet : public BottomSheet {
public:
    // The picker starts its first load inside its own constructor, before a signal is connected,
    // so the render() at the end is what shows that first state. m_list must stay declared above
    // m_rows, whose initializer uses it. The widgets are made without a parent and get one from
    // the layout, the pages or the scroll area that takes them in.
    CustomerPickerSheet(Container& container, CustomerPicker::Parts parts,
                        std::shared_ptr<std::optional<QString>> result)
        : BottomSheet({.kind = BottomSheet::Height::Fraction, .percent = 70}),
          m_container(container),
          m_result(std::move(result)),
          m_picker(new CustomerPicker(parts)),
          m_alive(new Lifetime(this)),
          m_title(new QLabel),
          m_close(new QPushButton),
          m_phone(new QLineEdit),
          m_spinner(new SpinnerWidget(20, AppTheme::indigo)),
          m_pages(new QStackedWidget),
          m_list(new QWidget),
          m_rows(new QVBoxLayout(m_list)),
          m_form(new QWidget),
          m_hint(new QLabel),
          m_name(new QLineEdit),
          m_error(new QLabel),
          m_create(new QPushButton)
    {
        // Ties the picker's life to the sheet: it is deleted with it, and its own guard then stops
        // a load that is still running from touching it.
        m_picker->setParent(this);
        setProperty("role", QStringLiteral("customerPicker"));
        auto* column = new QVBoxLayout(body());
        column->setContentsMargins(20, 16, 20, 16);
        column->setSpacing(12);

        auto* header = new QHBoxLayout;
        m_title->setObjectName(QStringLiteral("sheetTitle"));
        m_close->setObjectName(QStringLiteral("closeButton"));
        m_close->setText(QStringLiteral("✕"));
        m_close->setFixedWidth(48);
        header->addWidget(m_title);
        header->addStretch();
        header->addWidget(m_close);
        column->addLayout(header);

        auto* phoneRow = new QHBoxLayout;
        m_phone->setObjectName(QStringLiteral("phoneField"));
        m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        m_phone->setValidator(new DigitsValidator(m_phone));
        m_spinner->setObjectName(QStringLiteral("pickerSpinner"));
        phoneRow->addWidget(m_phone, 1);
        phoneRow->addWidget(m_spinner);
        column->addLayout(phoneRow);

        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(8);
        // This stretch stays the last item for good. It pushes the tiles to the top, and render
        // counts on it when it clears and refills the list.
        m_rows->addStretch();
        scroll->setWidget(m_list);
        auto* form = new QVBoxLayout(m_form);
        form->setContentsMargins(0, 0, 0, 0);
        form->setSpacing(10);
        m_hint->setObjectName(QStringLiteral("createHint"));
        m_hint->setWordWrap(true);
        m_name->setObjectName(QStringLiteral("nameField"));
        m_error->setObjectName(QStringLiteral("createError"));
        m_error->setWordWrap(true);
        m_create->setObjectName(QStringLiteral("createButton"));
        m_create->setProperty("role", QStringLiteral("primary"));
        form->addWidget(m_hint);
        form->addWidget(m_name);
        form->addWidget(m_error);
        form->addWidget(m_create);
        form->addStretch();
        // The order fixes the page numbers render uses: 0 is the create form, 1 the list.
        m_pages->addWidget(m_form);
        m_pages->addWidget(scroll);
        column->addWidget(m_pages, 1);

        connect(m_close, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
        connect(m_phone, &QLineEdit::textChanged, this, [this](const QString& text) { m_picker->phoneChanged(text); });
        connect(m_create, &QPushButton::clicked, this, [this] { create(); });
        connect(m_picker, &StateHolderBase::changed, this, [this] { render(); });
        // The notifier comes from the container and can outlive the sheet. Naming `this` as the
        // context ends the connection when the sheet goes.
        connect(&container.read(localeProvider), &StateHolderBase::changed, this, [this] { render(); });
        render();
        m_phone->setFocus();
    }

    // The frame keeps it within the window.
    QSize sizeHint() const override { return {720, BottomSheet::sizeHint().height()}; }

private:
    // Runs on each change of the state or the language and sets every text again, so it must stay
    // cheap and give the same picture when called twice. The tiles are the costly part and have
    // their own test below.
    void render()
    {
        const AppLocalizations& text = m_container.read(localeProvider).localizations();
        setLayoutDirection(text.direction());
        const CustomerPickerState& state = m_picker->value();
        m_title->setText(text(texts::pickerTitle));
        m_phone->setPlaceholderText(text(texts::pickerPhone));
        m_spinner->setVisible(state.loading);
        // The hint is seen only on the form page, that is, with an empty list. Without a phone it
        // asks for one; with a phone it says that nobody matched.
        m_hint->setText(state.phone.isEmpty() ? text(texts::pickerSearchByPhone) : text(texts::pickerNoMatch));
        m_name->setPlaceholderText(text(texts::pickerName));
        m_error->setText(state.error.value_or(QString()));
        m_error->setVisible(state.error.has_value());
        m_create->setText(QStringLiteral("+ ") + text(texts::pickerCreate));
        m_create->setEnabled(m_picker->canCreate());
        m_pages->setCurrentIndex(state.customers.empty() ? 0 : 1);
        // Typing and the loading flag also lead here with the same customers. Rebuilding then
        // would replace a tile under the finger, and its tap would be lost.
        if (state.customers != m_shown) {
            m_shown = state.customers;
            // Takes items from the front until only the stretch is left: two tiles and the stretch
            // count 3, so the loop runs twice. New tiles then go in at 0, 1, 2 and so on, ahead of
            // the stretch.
            while (m_rows->count() > 1) {
                QLayoutItem* item = m_rows->takeAt(0);
                if (item->widget()) {
                    // Until the event loop deletes it, the old tile is still a child of the list
                    // and would be drawn under or over the new ones, so it is hidden at once.
                    item->widget()->hide();
                    item->widget()->deleteLater();
                }
                // takeAt hands the layout item to the caller, and deleting it does not delete the
                // widget it held.
                delete item;
            }
            int at = 0;
            for (const CustomerRow& customer : state.customers) {
                // Copied because the tap comes long after this loop, when the state may hold other
                // customers.
                const QString id = customer.id;
                m_rows->insertWidget(at++, new CustomerTile(customer, text, [this, id] { finish(id); }));
            }
        }
    }

    // The sheet can be dismissed while the save runs, so `this` is used after the wait only if the
    // guard still holds. Without an id the sheet stays open, and the picker's change has already
    // drawn the error.
    QCoro::Task<void> create()
    {
        const Guard alive(m_alive);
        auto creating = m_picker->create(m_name->text());
        const std::optional<QString> id = co_await std::move(creating);
        if (alive && id) {
            finish(id);
        }
    }

    // The result is written before the modal is answered, because the answer lets
    // showCustomerPickerSheet go on and read it. An empty id answers false.
    void finish(std::optional<QString> id)
    {
        *m_result = std::move(id);
        if (Modal* modal = Modal::of(this)) {
            modal->answer(m_result->has_value());
        }
    }

    Container& m_container;
    // Shared with the waiting coroutine, so the value can be read even after the sheet is gone.
    std::shared_ptr<std::optional<QString>> m_result;
    CustomerPicker* m_picker;
    Lifetime* m_alive;
    QLabel* m_title;
    QPushButton* m_close;
    QLineEdit* m_phone;
    SpinnerWidget* m_spinner;
    QStackedWidget* m_pages;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    QWidget* m_form;
    QLabel* m_hint;
    QLineEdit* m_name;
    QLabel* m_error;
    QPushButton* m_create;
    // The customers the present tiles were built from. It starts empty, like the tile list.
    std::vector<CustomerRow> m_shown;
};

}  // namespace

QCoro::Task<std::optional<QString>> showCustomerPickerSheet(QWidget* anchor, Container& container,
                                                            CustomerPicker::Parts parts)
{
    // Starts without a value, so a sheet dismissed by a way that never reaches finish also counts
    // as no choice.
    auto result = std::make_shared<std::optional<QString>>();
    auto showing = showModal(anchor, new CustomerPickerSheet(container, parts, result), Modal::Kind::BottomSheet);
    co_await std::move(showing);
    co_return *result;
}

}  // namespace velbay
