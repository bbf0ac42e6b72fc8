// What the demo seed puts into the emulator, the static files and the admin surface of the local back end.
#include "support/local_backend_fixture.h"

#include "core/cloud/cloud_await.h"
#include "core/utils/datetime.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace velbay::test {
namespace {

using cloud::DocumentPath;
using cloud::ValueKind;

// The tests look at the same project from two sides: read() fetches a document through the admin
// store, while backend() sends a plain HTTP request where the status itself is under test. Such
// requests to the admin surface must name the project in their query.
class LocalCloudTest : public LocalBackendTest {
protected:
    // Blocks until the document has arrived. A missing document is no error here: it comes back as
    // a snapshot whose exists is false.
    cloud::DocumentSnapshot read(const QString& path) { return await(adminStore().get(DocumentPath::parse(path))); }
};

TEST_F(LocalCloudTest, SeedValuesKeepTheirKinds)
{
    const auto shawarma = read(QStringLiteral("tenants/demo/products/p_shawarma"));
    // Stops the test when the product is missing, because the pointers that field() returns are
    // dereferenced below without a check.
    ASSERT_TRUE(shawarma.exists);
    EXPECT_EQ(shawarma.field(QStringLiteral("price_piastres"))->kind(), ValueKind::Integer);
    const auto updatedAt = shawarma.field(QStringLiteral("updatedAt"))->intValue();
    ASSERT_TRUE(updatedAt.has_value());
    // The time must lie within two minutes (120,000 ms) of now, so the product has to carry the
    // time of seeding and not a date fixed in the seed.
    EXPECT_NEAR(static_cast<double>(*updatedAt), static_cast<double>(nowMs()), 120'000.0);

    const auto movement = read(QStringLiteral("tenants/demo/stock_movements/seedmv0000000000002"));
    EXPECT_EQ(movement.field(QStringLiteral("delta"))->doubleValue(), 20.0);

    const auto draft = read(QStringLiteral("tenants/demo/order_requests/or_seed_dt_draft"));
    // This creation time is a Timestamp, while updatedAt on the product above is an integer of
    // milliseconds. Both forms have to survive seeding, as a reader that expects one kind would
    // not find the other.
    EXPECT_EQ(draft.field(QStringLiteral("createdAt"))->kind(), ValueKind::Timestamp);
    EXPECT_EQ(draft.field(QStringLiteral("bufferPct"))->kind(), ValueKind::Integer);

    // Path-only parents are not created.
    EXPECT_FALSE(read(QStringLiteral("tenants/demo/config/roles")).exists);
}

TEST_F(LocalCloudTest, TheReleaseNamesTheServedInstallerAndItsDigest)
{
    const auto release = read(QStringLiteral("app_config/windows"));
    const QString url = release.field(QStringLiteral("downloadUrl"))->stringValue().value_or(QString());
    const QString prefix = QStringLiteral("http://127.0.0.1:");
    ASSERT_TRUE(url.startsWith(prefix)) << url.toStdString();
    const QString path = url.mid(url.indexOf(QLatin1Char('/'), prefix.size()));
    EXPECT_EQ(path, QStringLiteral("/static/OrvanePOSSetup.exe"));

    const auto installer = backend("GET", path);
    ASSERT_EQ(installer.status, 200);
    // Hashes the bytes as they were served and writes them in lower-case hex, the form the release
    // document must hold. The fixed digest below also pins the content: a changed installer file
    // needs a new value there.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(installer.body, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(release.field(QStringLiteral("sha256"))->stringValue(), digest);
    EXPECT_EQ(digest, QStringLiteral("af7c2822d78c360b6b747740e72ef1e6898435c5bc1497122708d8e9ec79155c"));
}

TEST_F(LocalCloudTest, StaticFilesServeImagesAndNothingOutsideTheirFolder)
{
    for (const auto* path : {"/static/img/hot.png", "/static/img/espresso.png", "/static/logo.png"}) {
        const auto answer = backend("GET", QString::fromLatin1(path));
        EXPECT_EQ(answer.status, 200) << path;
        EXPECT_EQ(answer.contentType, "image/png") << path;
        // Checks the bytes as well as the declared type: a PNG file starts with the byte 0x89 and
        // the letters PNG. The escape ends after 89, since P is not a hex digit.
        EXPECT_TRUE(answer.body.startsWith("\x89PNG")) << path;
    }
    // %2e stands for a dot and %2f for a slash, so the second and third paths both decode to
    // /static/../demo_seed.json or its equal. They get the same 404 as a file that does not exist.
    for (const auto* path : {"/static/missing.png", "/static/%2e%2e/demo_seed.json",
                             "/static/img/..%2f..%2fdemo_seed.json", "/static/.hidden", "/static/"}) {
        EXPECT_EQ(backend("GET", QString::fromLatin1(path)).status, 404) << path;
    }
}

TEST_F(LocalCloudTest, TheAdminSurfaceWantsItsKey)
{
    const auto noKey = backend("GET", QStringLiteral("/emulator/v1/calls?project=") + m_projectId);
    EXPECT_EQ(noKey.status, 403);
    const auto wrongKey =
        backend("POST", QStringLiteral("/emulator/v1/reset?project=") + m_projectId, {}, false, "guess");
    EXPECT_EQ(wrongKey.status, 403);
    // An encoded "/" stays inside its segment, where it is refused, and never reaches another document.
    const auto slash =
        backend("GET", QStringLiteral("/emulator/v1/docs/tenants/demo%2Fusers%2Fu_manager/a/b?project=") + m_projectId,
                {}, true);
    // Sent with the admin flag on, so the 400 is about the path and not the key. Decoded before
    // splitting, the path would be tenants/demo/users/u_manager/a/b, six segments and a
    // well-formed document path.
    EXPECT_EQ(slash.status, 400);
}

TEST_F(LocalCloudTest, HooksPlayTheOutsideWorld)
{
    // The order has to exist before it can be marked ready. The steps of this test share one
    // project and build on each other, so the reset comes last.
    admin("PUT", QStringLiteral("docs/tenants/demo/orders/o1"),
          {{"branchId", "br_downtown"}, {"status", "sent_to_kitchen"}});
    admin("POST", QStringLiteral("tenants/demo/orders/o1:ready"));
    EXPECT_EQ(read(QStringLiteral("tenants/demo/orders/o1")).field(QStringLiteral("status"))->stringValue(),
              QStringLiteral("ready"));
    // The kitchen cannot mark an order that does not exist.
    EXPECT_EQ(
        backend("POST", QStringLiteral("/emulator/v1/tenants/demo/orders/none:ready?project=") + m_projectId, {}, true)
            .status,
        404);

    // Sends no status, printed flag or creation time: the checks below expect the hook to fill
    // them in. The answer's id is the only way to find the new document.
    const auto added =
        admin("POST", QStringLiteral("tenants/demo/incoming_orders"),
              {{"branchId", "br_mall"}, {"total_piastres", 2000}, {"items", nlohmann::ordered_json::array()}});
    const auto incoming =
        read(QStringLiteral("tenants/demo/incoming_orders/") + QString::fromStdString(added.value("id", "")));
    ASSERT_TRUE(incoming.exists);
    EXPECT_EQ(incoming.field(QStringLiteral("status"))->stringValue(), QStringLiteral("pending"));
    EXPECT_EQ(incoming.field(QStringLiteral("printed"))->boolValue(), false);
    EXPECT_EQ(incoming.field(QStringLiteral("createdAt"))->kind(), ValueKind::Integer);

    admin("POST", QStringLiteral("release"), {{"latestVersion", "0.2.92"}});
    const auto release = read(QStringLiteral("app_config/windows"));
    EXPECT_EQ(release.field(QStringLiteral("latestVersion"))->stringValue(), QStringLiteral("0.2.92"));
    // Only latestVersion was sent, so an unchanged minVersion shows that the hook updates the
    // release instead of replacing it.
    EXPECT_EQ(release.field(QStringLiteral("minVersion"))->stringValue(), QStringLiteral("0.2.0"));

    // A reset brings the seed back.
    admin("POST", QStringLiteral("reset"));
    // The order made at the start must be gone, and the version goes from 0.2.92 back to the
    // seeded 0.2.91.
    EXPECT_FALSE(read(QStringLiteral("tenants/demo/orders/o1")).exists);
    EXPECT_EQ(read(QStringLiteral("app_config/windows")).field(QStringLiteral("latestVersion"))->stringValue(),
              QStringLiteral("0.2.91"));
}

TEST_F(LocalCloudTest, TheEdgeProfileAddsDocumentsThatBreakTheReadersRules)
{
    admin("POST", QStringLiteral("reset?profile=edge"));
    // Read as a double because 12.5 is no whole number of piastres, whereas the ordinary product's
    // price is an Integer. The branch limit of 0.5 below is fractional in the same way.
    EXPECT_EQ(read(QStringLiteral("tenants/demo/products/p_bad_price"))
                  .field(QStringLiteral("price_piastres"))
                  ->doubleValue(),
              12.5);
    EXPECT_EQ(read(QStringLiteral("tenants/demo/config/branches/items/br_box"))
                  .field(QStringLiteral("maxOpenPos"))
                  ->doubleValue(),
              0.5);
    // The demo tenant is still all there, and the edge user signs in like the others.
    EXPECT_TRUE(read(QStringLiteral("tenants/demo/products/p_shawarma")).exists);
    // An answer without a uid reads as an empty string, so it fails the comparison.
    EXPECT_EQ(pinSignIn(QStringLiteral("demo"), QStringLiteral("777777")).value("uid", ""), "u_edge_role");

    EXPECT_EQ(backend("POST", QStringLiteral("/emulator/v1/reset?profile=odd&project=") + m_projectId, {}, true).status,
              404);
    // An unknown profile leaves the project as it was.
    EXPECT_TRUE(read(QStringLiteral("tenants/demo/products/p_bad_price")).exists);
}

}  // namespace
}  // namespace velbay::test
