#pragma once

// The state container: one instance of every long-lived service of the program, made on first read.
//
// Register a service by declaring its provider once, in the header of the service:
//     inline const Provider<CartNotifier> cartProvider{"cartProvider", [](Container& c) {
//         return std::make_unique<CartNotifier>(c.read(ordersRepositoryProvider));
//     }};
// A provider of an interface whose real implementation lives elsewhere (preferences, cloud store,
// clock) has no factory; src/app supplies it with overrideProvider(), and so do tests:
//     container.overrideProvider(clockProvider, [&](Container&) { return std::make_unique<FakeClock>(); });
// Read it anywhere with container.read(cartProvider): the first read makes it, later reads return the same
// object. A family gives one instance per key: FamilyProvider<T, Key> and container.read(family, key).
//
// When the container ends it destroys its instances newest first, so a service goes before the services
// it was made from. Each instance owns its timers and listeners, which therefore end with it.
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velbay {

class Container;

// How to make one long-lived service; the address of the provider object is its identity.
template <class T>
class Provider {
public:
    using Factory = std::function<std::unique_ptr<T>(Container&)>;

    explicit Provider(const char* name, Factory factory = {}) : m_name(name), m_factory(std::move(factory)) {}
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    const char* name() const { return m_name; }
    const Factory& factory() const { return m_factory; }

private:
    const char* m_name;
    Factory m_factory;
};

// How to make one service per key (a branch, a tenant, a table).
template <class T, class Key>
class FamilyProvider {
public:
    using Factory = std::function<std::unique_ptr<T>(Container&, const Key&)>;

    explicit FamilyProvider(const char* name, Factory factory = {}) : m_name(name), m_factory(std::move(factory)) {}
    FamilyProvider(const FamilyProvider&) = delete;
    FamilyProvider& operator=(const FamilyProvider&) = delete;

    const char* name() const { return m_name; }
    const Factory& factory() const { return m_factory; }

private:
    const char* m_name;
    Factory m_factory;
};

// Thrown for misuse of the container: a provider without an implementation, an override after the first
// read, a provider that needs itself to be made, a read while the container ends.
class ContainerError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class Container {
public:
    Container() = default;
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;
    ~Container();

    template <class T>
    T& read(const Provider<T>& provider);

    template <class T, class Key>
    T& read(const FamilyProvider<T, Key>& provider, const Key& key);

    // Replaces how the provider's instance is made. Allowed only before its first read, so that every
    // reader sees the same instance.
    template <class T>
    void overrideProvider(const Provider<T>& provider, typename Provider<T>::Factory factory);

    template <class T, class Key>
    void overrideProvider(const FamilyProvider<T, Key>& provider, typename FamilyProvider<T, Key>::Factory factory);

    // Whether the provider's instance has been made (for tests and for start-up checks).
    template <class T>
    bool isCreated(const Provider<T>& provider) const
    {
        return m_instances.contains(&provider);
    }

private:
    struct FamilyStoreBase {
        virtual ~FamilyStoreBase() = default;
    };
    template <class T, class Key>
    struct FamilyStore final : FamilyStoreBase {
        std::map<Key, T*> instances;
    };

    // Marks a provider as being made, so a cycle is reported instead of recursing for ever.
    class Making {
    public:
        Making(Container& container, const void* provider, const char* name);
        ~Making();

    private:
        Container& m_container;
        const void* m_provider;
    };

    void checkOpen(const char* name) const;
    void checkNotCreated(const void* provider, const char* name) const;
    [[noreturn]] static void missing(const char* name);

    template <class T>
    T* keep(std::unique_ptr<T> instance, const char* name);

    std::unordered_map<const void*, void*> m_instances;
    std::unordered_map<const void*, std::unique_ptr<FamilyStoreBase>> m_families;
    std::unordered_map<const void*, std::shared_ptr<void>> m_overrides;  // each holds a Factory
    std::unordered_set<const void*> m_making;
    std::vector<std::shared_ptr<void>> m_created;  // creation order, for disposal newest first
    bool m_ending = false;
};

template <class T>
T* Container::keep(std::unique_ptr<T> instance, const char* name)
{
    if (!instance) {
        throw ContainerError(std::string("provider ") + name + " made no instance");
    }
    T* raw = instance.get();
    m_created.push_back(std::shared_ptr<T>(std::move(instance)));
    return raw;
}

template <class T>
T& Container::read(const Provider<T>& provider)
{
    checkOpen(provider.name());
    if (const auto found = m_instances.find(&provider); found != m_instances.end()) {
        return *static_cast<T*>(found->second);
    }
    const auto* factory = &provider.factory();
    if (const auto overridden = m_overrides.find(&provider); overridden != m_overrides.end()) {
        factory = static_cast<const typename Provider<T>::Factory*>(overridden->second.get());
    }
    if (!*factory) {
        missing(provider.name());
    }
    T* instance = nullptr;
    {
        Making making(*this, &provider, provider.name());
        instance = keep((*factory)(*this), provider.name());
    }
    m_instances.emplace(&provider, instance);
    return *instance;
}

template <class T, class Key>
T& Container::read(const FamilyProvider<T, Key>& provider, const Key& key)
{
    checkOpen(provider.name());
    auto& slot = m_families[&provider];
    if (!slot) {
        slot = std::make_unique<FamilyStore<T, Key>>();
    }
    auto& store = static_cast<FamilyStore<T, Key>&>(*slot);
    if (const auto found = store.instances.find(key); found != store.instances.end()) {
        return *found->second;
    }
    const auto* factory = &provider.factory();
    if (const auto overridden = m_overrides.find(&provider); overridden != m_overrides.end()) {
        factory = static_cast<const typename FamilyProvider<T, Key>::Factory*>(overridden->second.get());
    }
    if (!*factory) {
        missing(provider.name());
    }
    T* instance = nullptr;
    {
        Making making(*this, &provider, provider.name());
        instance = keep((*factory)(*this, key), provider.name());
    }
    store.instances.emplace(key, instance);
    return *instance;
}

template <class T>
void Container::overrideProvider(const Provider<T>& provider, typename Provider<T>::Factory factory)
{
    checkNotCreated(&provider, provider.name());
    m_overrides[&provider] = std::make_shared<typename Provider<T>::Factory>(std::move(factory));
}

template <class T, class Key>
void Container::overrideProvider(const FamilyProvider<T, Key>& provider,
                                 typename FamilyProvider<T, Key>::Factory factory)
{
    checkNotCreated(&provider, provider.name());
    m_overrides[&provider] = std::make_shared<typename FamilyProvider<T, Key>::Factory>(std::move(factory));
}

}  // namespace velbay
