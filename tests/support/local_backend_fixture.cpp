/*
 * Gives each test its own project on the running local back end, with raw HTTP calls, admin calls
 * and sign-in as a till user. SetUp finds the back end, picks the project id and builds the
 * settings and clients from them, so the other methods need it to have run to its end. Admin calls
 * pass through backend(), which blocks until the exchange is over, while sign-in takes the
 * functions client and then a custom-token exchange. The raw calls and the cloud clients share one
 * network manager.
 */
#include "support/local_backend_fixture.h"

#include "core/cloud/cloud_await.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace velbay::test {
namespace {

// The request, verb and body are taken by value, so the coroutine keeps its own copies while
// suspended; the network manager is a reference and must outlive the task.
QCoro::Task<RawAnswer> exchange(QNetworkAccessManager& network, QNetworkRequest request, QByteArray verb,
                                QByteArray body)
{
    std::unique_ptr<QNetworkReply> reply(co_await network.sendCustomRequest(request, verb, body));
    // Without an HTTP response, as when the connection is refused, the status attribute is invalid
    // and toInt() gives 0.
    co_return RawAnswer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                        reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
}

}  // namespace

nlohmann::ordered_json RawAnswer::json() const
{
    // The last argument turns exceptions off: a body that is not JSON gives a discarded value,
    // which callers can test with is_discarded().
    return nlohmann::ordered_json::parse(body.toStdString(), nullptr, false);
}

void LocalBackendTest::SetUp()
{
    m_cloud = localCloud();
    // A port of 0 means that only the Firestore emulator was named. The skip returns from here, so
    // the members below stay unset and the test body does not run.
    if (!m_cloud || m_cloud->backendPort == 0) {
        GTEST_SKIP() << "no local back end for this run (VELBAY_TEST_BACKEND)";
    }
    m_projectId = uniqueProjectId(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    m_settings = localCloudSettings(*m_cloud, m_projectId);
    m_emulator = std::make_unique<EmulatorStore>(*m_cloud, m_projectId);
    m_functions = std::make_unique<cloud::FunctionsClient>(m_settings, &m_network, nullptr);
    admin("POST", QStringLiteral("reset"));
}

RawAnswer LocalBackendTest::backend(const QByteArray& verb, const QString& path, const QByteArray& body, bool asAdmin,
                                    const QByteArray& bearer)
{
    // The path is filled in last, so that an escape in it such as "%20" is not taken for a place
    // marker by a later arg().
    QNetworkRequest request(
        QUrl(QStringLiteral("http://%1:%2%3").arg(m_cloud->backendHost).arg(m_cloud->backendPort).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    // The admin key wins over a bearer token; with neither, no Authorization header is sent.
    if (asAdmin) {
        request.setRawHeader("Authorization", "Bearer " + m_cloud->adminKey.toUtf8());
    } else if (!bearer.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + bearer);
    }
    return await(exchange(m_network, request, verb, body));
}

nlohmann::ordered_json LocalBackendTest::admin(const QByteArray& verb, const QString& path,
                                               const nlohmann::ordered_json& body)
{
    // "clock" becomes "clock?project=...", while a path that already has a query gets
    // "&project=..." instead.
    const QString separator = path.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?");
    // A null body, the default, is sent as no bytes at all rather than as the text "null".
    const auto answer =
        backend(verb, QStringLiteral("/emulator/v1/") + path + separator + QStringLiteral("project=") + m_projectId,
                body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()), true);
    EXPECT_EQ(answer.status, 200) << verb.toStdString() << " " << path.toStdString() << ": "
                                  << answer.body.toStdString();
    return answer.json();
}

void LocalBackendTest::setBackendClockOffsetMs(std::int64_t offsetMs)
{
    admin("POST", QStringLiteral("clock"), {{"offsetMs", offsetMs}});
}

nlohmann::ordered_json LocalBackendTest::pinSignIn(const QString& tenantId, const QString& pin, const QString& deviceId)
{
    nlohmann::ordered_json data{{"tenantId", tenantId.toStdString()}, {"pin", pin.toStdString()}};
    // The key is left out for an empty id, not sent as an empty string.
    if (!deviceId.isEmpty()) {
        data["deviceId"] = deviceId.toStdString();
    }
    const auto answer = await(m_functions->call(QStringLiteral("pinSignIn"), data));
    return answer.value("result", nlohmann::ordered_json());
}

SignedInUser LocalBackendTest::signIn(const QString& tenantId, const QString& pin, const QString& deviceId)
{
    SignedInUser user;
    user.auth = std::make_unique<cloud::AuthClient>(m_settings, &m_network);
    const auto result = pinSignIn(tenantId, pin, deviceId);
    const QString uid = await(user.auth->signInWithCustomToken(QString::fromStdString(result.value("token", ""))));
    EXPECT_EQ(uid.toStdString(), result.value("uid", ""));
    // The store is given a bare pointer to the auth client. SignedInUser declares auth before
    // store, so the store is destroyed first.
    user.store = std::make_unique<cloud::FirestoreDocumentStore>(m_settings, &m_network, user.auth.get());
    return user;
}

nlohmann::json jwtClaims(const QString& token)
{
    const auto parts = token.toLatin1().split('.');
    // A JWT is header.payload.signature; any other number of parts answers JSON null.
    if (parts.size() != 3) {
        return nullptr;
    }
    const auto payload =
        QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return nlohmann::json::parse(payload.toStdString(), nullptr, false);
}

nlohmann::ordered_json callCentreDelivery(const char* channelRef)
{
    // The amounts agree with each other: 2 x 6500 = 13000 for the items, and 13000 + 1500 = 14500
    // in total. Change them together. The extra braces around the item make "items" an array of
    // one object.
    return {{"branchId", "br_downtown"},
            {"items",
             {{{"productId", "p_shawarma"},
               {"name_ar", "شاورما فراخ"},
               {"name_en", "Chicken shawarma"},
               {"quantity", 2},
               {"unitPrice_piastres", 6500},
               {"lineTotal_piastres", 13000}}}},
            {"itemsTotal_piastres", 13000},
            {"deliveryFee_piastres", 1500},
            {"total_piastres", 14500},
            {"customerName", "Hook Customer"},
            {"areaName", "Zamalek"},
            {"channelRef", channelRef}};
}

}  // namespace velbay::test
