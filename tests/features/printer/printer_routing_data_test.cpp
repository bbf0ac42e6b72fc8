// The printer editor's routing choices against the emulator: what is listed, in which order, with which
// names, and that a failed read is the provider's error.
#include "features/printer/printer_routing_data.h"
#include "support/branch_session.h"
#include "support/emulator_test.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Map;
using cloud::Value;

class PrinterEditorRoutingDataTest : public test::EmulatorTest {
protected:
    LoadedValue<RoutingData>& choices() { return m_cloud->container().read(printerRoutingDataProvider); }
    // Ends when loading is over, which holds for a failed read as much as for a good one. Each
    // test has to check afterwards which of the two it was.
    bool loaded()
    {
        return test::waitUntil([this] { return !choices().value().isLoading(); });
    }
};

TEST_F(PrinterEditorRoutingDataTest, ListsChannelsCategoriesAndProductsByEnglishName)
{
    // Phone is written before App, while the lists are expected by name, so the order of writing
    // must not show in the result.
    m_cloud->put(QStringLiteral("tenants/t1/config/channels/items/ch_phone"), Map{{"name", Value("Phone")}});
    m_cloud->put(QStringLiteral("tenants/t1/config/channels/items/ch_app"),
                 Map{{"name", Value("App")}, {"name_ar", Value("التطبيق")}});
    // Any time serves as the mark of deletion; what counts is that deletedAt holds a value and not
    // null.
    const Value deleted(cloud::Timestamp::fromMs(1'760'000'000'000));
    // An English name that is missing or null falls back to the plain name, but one of another
    // type does not: cat_number is left out and does not become "Five". An Arabic name of the
    // wrong type is merely emptied, so cat_arabic_number stays in the list.
    const std::pair<const char*, Map> categories[] = {
        {"cat_drinks", Map{{"name_en", Value("Drinks")}, {"name_ar", Value("مشروبات")}}},
        {"cat_burgers", Map{{"name", Value("Burgers")}}},                                     // no name_en: the name
        {"cat_salads", Map{{"name_en", Value(cloud::Null{})}, {"name", Value("Salads")}}},    // null name_en: the name
        {"cat_old", Map{{"name_en", Value("Old")}, {"deletedAt", deleted}}},                  // deleted: left out
        {"cat_kept", Map{{"name_en", Value("Cakes")}, {"deletedAt", Value(cloud::Null{})}}},  // a null mark: kept
        {"cat_number", Map{{"name_en", Value(5)}, {"name", Value("Five")}}},  // an English name that is no text
        {"cat_arabic_number", Map{{"name_en", Value("Apps")}, {"name_ar", Value(3)}}},
    };
    for (const auto& [id, data] : categories) {
        m_cloud->put(QStringLiteral("tenants/t1/categories/") + QLatin1String(id), data);
    }
    // The pie's category is a number, which gives an empty category id but keeps the product. The
    // deleted product and the one with no name at all are left out.
    const std::pair<const char*, Map> products[] = {
        {"p_cola", Map{{"name_en", Value("Cola")}, {"categoryId", Value("cat_drinks")}}},
        {"p_pie", Map{{"name", Value("Apple pie")}, {"categoryId", Value(7)}}},
        {"p_zinger",
         Map{{"name_en", Value("Zinger")}, {"name_ar", Value("زنجر")}, {"categoryId", Value("cat_burgers")}}},
        {"p_gone", Map{{"name_en", Value("Gone")}, {"deletedAt", deleted}}},
        {"p_nameless", Map{{"categoryId", Value("cat_drinks")}}},
    };
    for (const auto& [id, data] : products) {
        m_cloud->put(QStringLiteral("tenants/t1/products/") + QLatin1String(id), data);
    }
    // All documents are in place before the sign-in names the tenant, so the first read that can
    // succeed finds the whole set.
    test::signInAtBranch(m_cloud->container(), QStringLiteral("t1"), QStringLiteral("br_downtown"));
    ASSERT_TRUE(loaded());
    // The data is dereferenced in the next line, so a failed read has to stop the test here and
    // show its error.
    ASSERT_TRUE(choices().value().isReady()) << choices().value().error.toStdString();
    const RoutingData& data = *choices().value().data;
    EXPECT_EQ(data.channels, (QList<RoutingOption>{{"ch_app", "App", "التطبيق"}, {"ch_phone", "Phone", ""}}));
    // "Cakes" stands before "Drinks" although cat_drinks comes before cat_kept by id, which shows
    // that the names decide the order.
    EXPECT_EQ(data.categories, (QList<RoutingOption>{{"cat_arabic_number", "Apps", ""},
                                                     {"cat_burgers", "Burgers", ""},
                                                     {"cat_kept", "Cakes", ""},
                                                     {"cat_drinks", "Drinks", "مشروبات"},
                                                     {"cat_salads", "Salads", ""}}));
    // The pie comes first by its fallback name, so sorting has to use the name that is shown and
    // not the name_en field.
    EXPECT_EQ(data.products, (QList<ProductRoutingOption>{{"p_pie", "Apple pie", "", ""},
                                                          {"p_cola", "Cola", "", "cat_drinks"},
                                                          {"p_zinger", "Zinger", "زنجر", "cat_burgers"}}));
}

TEST_F(PrinterEditorRoutingDataTest, AFailedReadIsTheError)
{
    // No tenant: there is no collection to read.
    test::signInAtBranch(m_cloud->container(), QString(), QStringLiteral("br_downtown"));
    ASSERT_TRUE(loaded());
    // A failure leaves no data, so the editor can tell it from a tenant that has nothing to choose
    // from.
    EXPECT_TRUE(choices().value().hasFailed());
    EXPECT_FALSE(choices().value().data);
}

}  // namespace
}  // namespace velbay
