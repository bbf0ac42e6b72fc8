#pragma once

// What the customer picker sheet shows and does, without the sheet: the customers listed for the phone
// typed so far, whether a load is running, the create form's error and whether a customer is being created.
//     CustomerPicker picker(CustomerPicker::Parts::of(container));  // lists the tenant's recent customers at once
//     picker.phoneChanged(QStringLiteral("010"));  // the third character starts a search
//     const std::optional<QString> id = co_await picker.create(QStringLiteral(" Ali "));
//
// An empty phone lists the recent customers; one or two characters change nothing; three or more search by
// phone prefix. Only the answer of the newest load counts: an older one that arrives late is dropped, so the
// list always belongs to the text in the field.
#include "core/db/tables/customers_table.h"
#include "core/repositories/customers_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "core/state/state_holder.h"
#include "shared/l10n/locale_notifier.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velbay {

struct CustomerPickerState {
    QString phone;  // trimmed
    std::vector<CustomerRow> customers;
    bool loading = false;
    bool creating = false;
    std::optional<QString> error;  // the create form's message, in the screen's language

    friend bool operator==(const CustomerPickerState&, const CustomerPickerState&) = default;
};

// Where the picker reads customers; the tenant's local customers unless a test gives other reads.
struct CustomerLookups {
    std::function<QCoro::Task<std::vector<CustomerRow>>()> recent;
    std::function<QCoro::Task<std::vector<CustomerRow>>(QString phone)> search;
};

class CustomerPicker : public StateHolder<CustomerPickerState> {
    Q_OBJECT
public:
    struct Parts {
        CustomersRepository& customers;
        PosSessionNotifier& session;  // the tenant
        LocaleNotifier& locale;       // the language of the form's error

        static Parts of(Container& c)
        {
            return {.customers = c.read(customersRepositoryProvider),
                    .session = c.read(posSessionProvider),
                    .locale = c.read(localeProvider)};
        }
    };

    explicit CustomerPicker(Parts parts);
    CustomerPicker(Parts parts, CustomerLookups lookups);

    void phoneChanged(const QString& text);
    // Stores a new customer with the typed phone and `name`, both trimmed; answers its id, or nothing when
    // either is empty (the error says so). A failed save shows its text and allows another try.
    QCoro::Task<std::optional<QString>> create(QString name);
    bool canCreate() const { return !value().phone.isEmpty() && !value().creating; }

private:
    void load(std::function<QCoro::Task<std::vector<CustomerRow>>()> read);
    QCoro::Task<void> run(std::function<QCoro::Task<std::vector<CustomerRow>>()> read, std::uint64_t ticket);
    void update(const std::function<void(CustomerPickerState&)>& change);
    QString screenText(const char* en, const char* ar) const;

    Parts m_parts;
    CustomerLookups m_lookups;
    std::uint64_t m_ticket = 0;  // of the newest load; an answer with another is dropped
    Lifetime m_lifetime;
};

}  // namespace velbay
