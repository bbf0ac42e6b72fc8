#pragma once

// What the inventory and stocktake screen tests start from: the demo cashier's till signed in against the
// local back end with the permissions a test gives, its screens in a test window, and the branch's products
// stored on the till.
#include "core/db/app_database_provider.h"
#include "core/db/daos/products_dao.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "support/demo_till.h"
#include "support/emulator_container.h"
#include "support/local_backend_fixture.h"
#include "support/network_drain.h"
#include "support/screen_window.h"
#include "support/test_container.h"

#include <QApplication>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace velbay::test {

// A product of the demo's Downtown branch with its stock (and the minimum it warns under).
inline ProductRow stockedProduct(const char* id, const char* nameEn, const char* nameAr, double stock,
                                 std::optional<double> minimum = std::nullopt)
{
    ProductRow product;
    product.id = QString::fromLatin1(id);
    product.tenantId = QStringLiteral("demo");
    product.branchId = QStringLiteral("br_downtown");
    product.nameEn = QString::fromUtf8(nameEn);
    product.nameAr = QString::fromUtf8(nameAr);
    product.stockQty = stock;
    product.stockMinThreshold = minimum;
    return product;
}

class InventoryTillTest : public LocalBackendTest {
protected:
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    // Signs the demo cashier in with `permissions` (its functions unanswered when `functionsDown`) and shows
    // the window in `language`.
    void startCashierTill(const QStringList& permissions, bool functionsDown, const char* language,
                          const ScreenShape& shape)
    {
        m_till = std::make_unique<TestContainer>();
        const QString token =
            QString::fromStdString(pinSignIn(QStringLiteral("demo"), QStringLiteral("222222")).value("token", ""));
        startDemoCashierTill(container(), settings(), network(), token, permissions, functionsDown);
        container().read(localeProvider).setLocale(QString::fromLatin1(language));
        m_navigator = m_window.open(container(), shape);
    }

    void TearDown() override
    {
        delete m_navigator;
        m_navigator = nullptr;
        abortInFlight(network());
        m_till.reset();
    }

    Container& container() { return m_till->container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }

    void storeProducts(const std::vector<ProductRow>& products)
    {
        const auto storing = [products](Sql& sql) {
            for (const ProductRow& product : products) {
                ProductsDao(sql).upsertMirror(product);
            }
        };
        await(db().run(storing));
    }
    double stockOf(const char* id)
    {
        return await(db().run(&ProductsDao::findById, QString::fromLatin1(id)))->stockQty;
    }

    std::unique_ptr<TestContainer> m_till;
    ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
};

}  // namespace velbay::test
