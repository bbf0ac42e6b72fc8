/*
 * Keeps the picker's state and refills its customer list from two lookups, recent and search, as
 * the typed phone asks. A read goes through load, which marks it as running and numbers it, and
 * then through run, which awaits it and stores the answer if its number is still the newest.
 * Saving a customer in create is a separate path that shares only the state and the lifetime guard
 * with them.
 */
#include "features/customers/customer_picker.h"

#include "shared/l10n/texts.h"

namespace velbay {
namespace {

CustomerLookups localLookups(const CustomerPicker::Parts& parts)
{
    // The lambdas bind to the repository and the notifier themselves, not to `parts`, which is
    // gone by the time they run. The tenant is read at each lookup, so a changed session counts
    // from the next one.
    CustomersRepository& customers = parts.customers;
    PosSessionNotifier& session = parts.session;
    return CustomerLookups{
        .recent = [&customers, &session] { return customers.listRecent(session.value().tenantId); },
        .search =
            [&customers, &session](QString phone) {
                return customers.searchByPhonePrefix(std::move(phone), session.value().tenantId);
            },
    };
}

}  // namespace

CustomerPicker::CustomerPicker(Parts parts) : CustomerPicker(parts, localLookups(parts)) {}

CustomerPicker::CustomerPicker(Parts parts, CustomerLookups lookups) : m_parts(parts), m_lookups(std::move(lookups))
{
    load(m_lookups.recent);
}

void CustomerPicker::update(const std::function<void(CustomerPickerState&)>& change)
{
    CustomerPickerState next = value();
    change(next);
    setValue(std::move(next));
}

void CustomerPicker::phoneChanged(const QString& text)
{
    const QString phone = text.trimmed();
    update([&phone](CustomerPickerState& state) { state.phone = phone; });
    if (phone.isEmpty()) {
        load(m_lookups.recent);
    } else if (phone.size() >= 3) {
        const auto search = m_lookups.search;
        load([search, phone] { return search(phone); });
    }
}

void CustomerPicker::load(std::function<QCoro::Task<std::vector<CustomerRow>>()> read)
{
    update([](CustomerPickerState& state) {
        state.loading = true;
        state.error.reset();
    });
    run(std::move(read), ++m_ticket);
}

QCoro::Task<void> CustomerPicker::run(std::function<QCoro::Task<std::vector<CustomerRow>>()> read, std::uint64_t ticket)
{
    const Guard alive(&m_lifetime);
    try {
        auto reading = read();
        std::vector<CustomerRow> customers = co_await std::move(reading);
        // `alive` comes first because m_ticket may be read only while the picker exists. With
        // loads 1 (recent) and 2 (search "010") both running, answer 1 finds m_ticket at 2 and is
        // dropped, which leaves the indicator to load 2.
        if (!alive || ticket != m_ticket) {
            co_return;
        }
        update([&customers](CustomerPickerState& state) {
            state.customers = std::move(customers);
            state.loading = false;
        });
    } catch (...) {
        // A failed load leaves the list as it was and the indicator on.
    }
}

QString CustomerPicker::screenText(const char* en, const char* ar) const
{
    return QString::fromUtf8(m_parts.locale.value() == AppLanguage::Arabic ? ar : en);
}

QCoro::Task<std::optional<QString>> CustomerPicker::create(QString name)
{
    // Copied before the save, since the field can change while it runs.
    const QString phone = value().phone;
    const QString trimmedName = name.trimmed();
    if (value().creating) {
        co_return std::nullopt;
    }
    if (phone.isEmpty() || trimmedName.isEmpty()) {
        const QString error = screenText(texts::pickerNameAndPhoneRequired.en, texts::pickerNameAndPhoneRequired.ar);
        update([&error](CustomerPickerState& state) { state.error = error; });
        co_return std::nullopt;
    }
    const Guard alive(&m_lifetime);
    // Nothing suspends between the `creating` test and this line, so a second tap cannot start a
    // second save. After a success it stays true; a failure clears it.
    update([](CustomerPickerState& state) { state.creating = true; });
    try {
        const QString tenantId = m_parts.session.value().tenantId;
        auto saving = m_parts.customers.upsert(trimmedName, phone, tenantId);
        const CustomerRow created = co_await std::move(saving);
        if (!alive) {
            co_return std::nullopt;
        }
        co_return created.id;
    } catch (const std::exception& error) {
        if (alive) {
            const QString text = QString::fromUtf8(error.what());
            update([&text](CustomerPickerState& state) {
                state.error = text;
                state.creating = false;
            });
        }
        co_return std::nullopt;
    }
}

}  // namespace velbay
