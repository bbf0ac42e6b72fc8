// The close's cloud reads against a peer that takes the request and never answers: each gives up when its
// 6 s pass on the till's clock, and the close and its cash-movements report go on with what the till knows.
#include "core/cloud/cloud_await.h"
#include "core/cloud/firestore_store.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/cash_movements_dao.h"
#include "core/session/pos_session_notifier.h"
#include "features/shift/shift_close.h"
#include "features/shift/shift_report.h"
#include "shared/l10n/texts.h"
#include "support/cloud_clients.h"
#include "support/emulator_container.h"
#include "support/http_stub.h"
#include "support/network_drain.h"
#include "support/test_container.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace velbay {
namespace {

// Keeps a started read's answer, so that the test can look while the clock moves.
template <class T>
QCoro::Task<void> keepAnswerOfCloudLimitRead(QCoro::Task<T> reading, std::optional<T>& answer)
{
    answer = co_await std::move(reading);
}

class ShiftCloudLimitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_silentPeer.neverAnswer();
        const QString hostPort = m_silentPeer.origin().mid(QStringLiteral("http://").size());
        const cloud::CloudSettings settings = cloud::CloudSettings::local(hostPort, hostPort, QStringLiteral("silent"));
        // The store goes without a bearer: a never-answering peer asks for none.
        test::useCloudClients(m_till.container(), settings, m_network);
        auto* network = &m_network;
        m_till.container().overrideProvider(firestoreProvider,
                                            [settings, network](Container& c) -> std::unique_ptr<cloud::DocumentStore> {
                                                return std::make_unique<cloud::FirestoreDocumentStore>(
                                                    settings, network, nullptr, &c.read(clockProvider));
                                            });
        m_till.container().read(posSessionProvider).setTenant(QStringLiteral("demo"));
    }

    // The reads given up on are still on their way: end them before the store goes.
    void TearDown() override { test::abortInFlight(m_network); }

    // Moves the clock to just before the limit, then onto it: the answer must come then and not before.
    template <class T>
    T answeredAtTheLimit(QCoro::Task<T> reading)
    {
        std::optional<T> answer;
        QCoro::Task<void> keeping = keepAnswerOfCloudLimitRead(std::move(reading), answer);
        test::waitUntil([this] { return !m_silentPeer.requests().isEmpty(); });
        m_till.clock().advance(ShiftCloser::kCloudLimitMs - 1);
        test::settle();
        EXPECT_FALSE(answer.has_value()) << "gave up before its limit";
        m_till.clock().advance(1);
        EXPECT_TRUE(test::waitUntil([&answer] { return answer.has_value(); })) << "still waiting after its limit";
        return answer.value_or(T{});
    }

    ShiftCloser& closer() { return m_till.container().read(shiftCloserProvider); }

    test::HttpStub m_silentPeer;
    QNetworkAccessManager m_network;
    test::TestContainer m_till;
};

TEST_F(ShiftCloudLimitsTest, UnreadPaymentMethodsLeaveCashTheOneCashMethod)
{
    CashMovementRow paidIn;
    paidIn.id = QStringLiteral("m1");
    paidIn.tenantId = QStringLiteral("demo");
    paidIn.shiftId = QStringLiteral("s1");
    paidIn.type = CashMovementType::paidIn;
    paidIn.amountPiastres = 2'500;
    paidIn.createdAtUtcMs = m_till.clock().nowMs();
    test::await(m_till.container().read(appDatabaseProvider).run([paidIn](Sql& sql) {
        CashMovementsDao(sql).insertRow(paidIn);
    }));

    const ShiftSummaryReading reading = answeredAtTheLimit(closer().readSummary(QStringLiteral("s1")));

    EXPECT_TRUE(reading.methods.isEmpty());
    EXPECT_EQ(reading.summary.paidInPiastres, 2'500) << "the local summary is read all the same";
}

TEST_F(ShiftCloudLimitsTest, TheCashMovementsReportNamesAnExpenseItsCategoryCouldNotName)
{
    const QMap<QString, QString> names = answeredAtTheLimit(closer().readCategoryNames(AppLanguage::English));
    EXPECT_TRUE(names.isEmpty());
    // The treasury expenses give up at their first read, the list of treasuries.
    const QList<TreasuryExpense> treasury =
        answeredAtTheLimit(closer().readTreasuryExpenses(QStringLiteral("s1"), names, AppLanguage::English));
    EXPECT_TRUE(treasury.isEmpty());

    CashMovementRow fuel;
    fuel.id = QStringLiteral("m1");
    fuel.shiftId = QStringLiteral("s1");
    fuel.type = CashMovementType::expense;
    fuel.amountPiastres = 4'000;
    fuel.categoryId = QStringLiteral("cat_fuel");
    fuel.createdAtUtcMs = m_till.clock().nowMs();
    const std::optional<ShiftReportContent> report = buildCashMovementsReport({fuel}, names, treasury, {});
    ASSERT_TRUE(report.has_value());
    const QString shown = QString::fromUtf8(texts::movementsExpenseLine.en);
    EXPECT_TRUE(std::any_of(report->rows.begin(), report->rows.end(),
                            [&shown](const ShiftReportRow& row) { return row.label.contains(shown); }));
}

}  // namespace
}  // namespace velbay
