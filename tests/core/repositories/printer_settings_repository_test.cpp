// The branch's printer settings document: loaded as the JSON object it holds and saved whole, on the
// emulator.
#include "core/repositories/printer_settings_repository.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_error.h"
#include "support/document_fields.h"
#include "support/emulator_test.h"

#include <gtest/gtest.h>

namespace velbay {
namespace {

using SettingsJson = nlohmann::json;

// Saves printer settings as JSON for a branch and tenant and loads them back, using the emulator
// as the store. Tests reach the same documents in two ways: through the repository, and through
// m_cloud directly to seed a document or to see whether one exists. Where settings are expected
// back they are compared as whole JSON values, so a lost or an extra member fails the test.
class PrinterSettingsRepositoryTest : public test::EmulatorTest {
protected:
    PrinterSettingsRepository& repository() { return m_cloud->container().read(printerSettingsRepositoryProvider); }
};

TEST_F(PrinterSettingsRepositoryTest, ASessionWithoutABranchUsesTheDefaultDocument)
{
    // The nesting and the mix of integer, boolean, empty array and fraction must all survive the
    // way to the store and back.
    const SettingsJson settings = {{"bridgeBaseUrl", "http://127.0.0.1:9101"},
                                   {"devices", SettingsJson::array({{{"id", "receipt"},
                                                                     {"port", 9100},
                                                                     {"enabled", true},
                                                                     {"categoryIds", SettingsJson::array()},
                                                                     {"scale", 1.5}}})}};
    test::await(repository().save(QString(), settings, QStringLiteral("t1")));

    // An empty branch id is stored under the document id _default.
    EXPECT_TRUE(m_cloud->get(QStringLiteral("tenants/t1/config/printers/branches/_default")).exists);
    EXPECT_EQ(test::await(repository().load(QString(), QStringLiteral("t1"))), settings);
    // A branch without its own document does not fall back to _default; it loads as nullopt.
    EXPECT_EQ(test::await(repository().load(QStringLiteral("b1"), QStringLiteral("t1"))), std::nullopt);
}

TEST_F(PrinterSettingsRepositoryTest, SavingReplacesTheWholeDocument)
{
    // legacyKey is absent from the settings saved next, so a save that merged would leave it
    // behind and the comparison would fail.
    m_cloud->put(QStringLiteral("tenants/t1/config/printers/branches/b1"),
                 test::fields({{"devices", cloud::Array{}}, {"legacyKey", "kept by nobody"}}));
    const SettingsJson settings = {{"devices", SettingsJson::array()}, {"bridgeBaseUrl", ""}};
    test::await(repository().save(QStringLiteral("b1"), settings, QStringLiteral("t1")));
    EXPECT_EQ(test::await(repository().load(QStringLiteral("b1"), QStringLiteral("t1"))), settings);
}

TEST_F(PrinterSettingsRepositoryTest, AMissingDocumentLoadsAsNothingAndAnEmptyOneAsAnEmptyObject)
{
    m_cloud->put(QStringLiteral("tenants/t1/config/printers/branches/b_empty"), {});
    // The two results differ on purpose: nullopt tells a caller that nothing was ever saved, while
    // {} is a saved document without members.
    EXPECT_EQ(test::await(repository().load(QStringLiteral("b_missing"), QStringLiteral("t1"))), std::nullopt);
    EXPECT_EQ(test::await(repository().load(QStringLiteral("b_empty"), QStringLiteral("t1"))), SettingsJson::object());
}

TEST_F(PrinterSettingsRepositoryTest, BadIdsAndNonObjectsFailBeforeAnyRequest)
{
    // Awaits the call and turns its CloudError into the error code. A call that succeeds gives an
    // empty text, which fails the comparisons below.
    const auto codeOf = [](QCoro::Task<void>&& call) {
        try {
            test::await(std::move(call));
            return QString();
        } catch (const cloud::CloudError& error) {
            return error.code();
        }
    };
    // A slash inside the id would add a segment to the document path.
    EXPECT_EQ(codeOf(repository().save(QStringLiteral("b/1"), SettingsJson::object(), QStringLiteral("t1"))),
              cloud::codes::InvalidArgument);
    // A document holds named members, so an array is refused although it is valid JSON.
    EXPECT_EQ(codeOf(repository().save(QStringLiteral("b1"), SettingsJson::array(), QStringLiteral("t1"))),
              cloud::codes::InvalidArgument);
    // An empty tenant is an error, unlike an empty branch, which has a default document.
    EXPECT_EQ(codeOf(repository().save(QStringLiteral("b1"), SettingsJson::object(), QString())),
              cloud::codes::InvalidArgument);
    EXPECT_FALSE(m_cloud->get(QStringLiteral("tenants/t1/config/printers/branches/b1")).exists);
}

}  // namespace
}  // namespace velbay
