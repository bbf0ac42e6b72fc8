#pragma once

// Fixtures of the supply-chain tests (production orders, the warehouse): a project of the local cloud
// that starts as the demo seed, the supply repository of a signed-in cashier (so the rules apply),
// and a second till of another cashier for the races.
#include "features/supply/supply_repository.h"

#include "core/cloud/cloud_await.h"
#include "support/demo_till.h"
#include "support/emulator_container.h"
#include "support/fake_clock.h"
#include "support/local_backend_fixture.h"
#include "support/temp_database.h"
#include "support/test_container.h"

#include <memory>

namespace velbay::test {

class SupplyChainTest : public LocalBackendTest {
protected:
    void SetUp() override
    {
        LocalBackendTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The storekeeper: the warehouse's and the factory's rights ("inventory.*"), which the cloud asks.
        m_cashier = signIn(QStringLiteral("demo"), QStringLiteral("555555"));
        m_supply = std::make_unique<SupplyRepository>(m_clock, m_cashier.store.get());
    }
    void TearDown() override
    {
        m_supply.reset();
        LocalBackendTest::TearDown();
    }

    SupplyRepository& supply() { return *m_supply; }

    // Another cashier's till on the same tenant.
    struct OtherTill {
        SignedInUser cashier;
        std::unique_ptr<SupplyRepository> supply;
    };
    OtherTill otherTill()
    {
        OtherTill till{signIn(QStringLiteral("demo"), QStringLiteral("111111")), nullptr};
        till.supply = std::make_unique<SupplyRepository>(m_clock, till.cashier.store.get());
        return till;
    }

    static cloud::DocumentPath demo(const QString& path)
    {
        return cloud::DocumentPath::parse(QStringLiteral("tenants/demo/") + path);
    }
    void adminPut(const QString& path, const cloud::Map& data) { await(adminStore().set(demo(path), data)); }
    cloud::DocumentSnapshot adminRead(const QString& path) { return await(adminStore().get(demo(path))); }
    // The documents of a demo collection whose `field` equals `value`.
    QList<cloud::DocumentSnapshot> adminList(const char* collection, const char* field, const QString& value)
    {
        const cloud::CollectionPath documents =
            cloud::CollectionPath::parse(QStringLiteral("tenants/demo/") + QString::fromLatin1(collection));
        return await(adminStore().query(
            cloud::Query{documents, {}, std::nullopt}.where(QString::fromLatin1(field), cloud::Value(value))));
    }

    TempDatabase m_db;
    FakeClock m_clock;
    SignedInUser m_cashier;
    std::unique_ptr<SupplyRepository> m_supply;
};

// A demo cashier's till with the whole container, for the providers and notifiers.
class SupplyChainTillTest : public LocalBackendTest {
protected:
    void SetUp() override
    {
        LocalBackendTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        const QString token =
            QString::fromStdString(pinSignIn(QStringLiteral("demo"), QStringLiteral("555555")).value("token", ""));
        startDemoCashierTill(m_till.container(), settings(), network(), token, {}, false);
    }
    Container& container() { return m_till.container(); }
    // Waits until the holder's value is ready.
    template <class Holder>
    bool ready(Holder& holder)
    {
        return pollUntil(m_till.clock(), 10'000, [&holder] { return holder.value().isReady(); });
    }

    TestContainer m_till;
};

}  // namespace velbay::test
