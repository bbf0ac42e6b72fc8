#pragma once

#include "core/cloud/auth_client.h"
#include "core/cloud/cloud_settings.h"
#include "core/cloud/firestore_store.h"
#include "core/cloud/functions_client.h"
#include "support/cloud_fixture_support.h"
#include "support/local_cloud.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace velbay::test {

struct RawAnswer {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
    nlohmann::ordered_json json() const;
};

// A till user signed in through "pinSignIn" and the custom-token exchange, with a document store that
// reads and writes as that user (so the emulator's rules apply).
struct SignedInUser {
    std::unique_ptr<cloud::AuthClient> auth;
    std::unique_ptr<cloud::FirestoreDocumentStore> store;
};

// A test against the running local back end, in a project of its own that starts as the demo seed.
class LocalBackendTest : public ::testing::Test {
protected:
    void SetUp() override;

    // The emulator with admin access, in this test's project.
    cloud::DocumentStore& adminStore() { return m_emulator->store; }
    const cloud::CloudSettings& settings() const { return m_settings; }
    // Where the back end listens, for tests that speak to it byte by byte.
    const LocalCloud& cloud() const { return *m_cloud; }
    QNetworkAccessManager& network() { return m_network; }

    // One HTTP exchange with the back end (path starts with "/"); the admin key is sent when asked.
    RawAnswer backend(const QByteArray& verb, const QString& path, const QByteArray& body = {}, bool asAdmin = false,
                      const QByteArray& bearer = {});
    // An admin call on this test's project; fails the test unless it answers 200.
    nlohmann::ordered_json admin(const QByteArray& verb, const QString& path, const nlohmann::ordered_json& body = {});
    // Moves this project's clock on the back end.
    void setBackendClockOffsetMs(std::int64_t offsetMs);

    // "pinSignIn" through the functions client, on the till `deviceId` names ("" for a sign-in that names
    // none); answers its "result", or throws FunctionsError.
    nlohmann::ordered_json pinSignIn(const QString& tenantId, const QString& pin, const QString& deviceId = {});
    SignedInUser signIn(const QString& tenantId, const QString& pin, const QString& deviceId = {});

    QString m_projectId;

private:
    std::optional<LocalCloud> m_cloud;
    cloud::CloudSettings m_settings;
    QNetworkAccessManager m_network;
    std::unique_ptr<EmulatorStore> m_emulator;
    std::unique_ptr<cloud::FunctionsClient> m_functions;
};

// The claims of a JWT, read without checking it (the test only looks inside).
nlohmann::json jwtClaims(const QString& token);

// A call-centre delivery for Downtown as the admin API takes it into "incoming_orders": two chicken
// shawarmas (130.00), a 15.00 delivery fee, 145.00 in all, for "Hook Customer" in Zamalek.
nlohmann::ordered_json callCentreDelivery(const char* channelRef);

}  // namespace velbay::test
