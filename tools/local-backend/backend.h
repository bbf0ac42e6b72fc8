#pragma once

#include "local-backend/auth_service.h"
#include "local-backend/backend_settings.h"
#include "local-backend/callable_functions.h"
#include "local-backend/http_exchange.h"
#include "local-backend/order_numbering.h"
#include "local-backend/product_stock_ledger.h"
#include "local-backend/project_clock.h"
#include "local-backend/project_stores.h"
#include "local-backend/seed.h"
#include "local-backend/sign_in_throttle.h"
#include "local-backend/static_files.h"
#include "local-backend/token_signer.h"

#include "core/cloud/bearer_source.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>

#include <memory>

namespace velbay::backend {

class AdminApi;

// Everything the local back end does, behind one request handler:
//   /health                                             ready once the demo tenant is loaded
//   /identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken, /securetoken.googleapis.com/v1/token
//   /{projectId}/{region}/{name} (also /functions/{projectId}/{region}/{name})   callable functions
//   /static/…                                           images, logo, installer
//   /emulator/v1/…                                      admin surface for tests (admin key, loopback only)
class Backend {
public:
    explicit Backend(BackendSettings settings);
    ~Backend();

    // The address clients reach us at ("http://127.0.0.1:PORT"), written into seeded URLs.
    void setOwnAddress(const QString& url) { m_ownUrl = url; }

    // Loads the demo tenant into the demo project when the settings ask for it; then /health answers.
    // Throws SeedError or CloudError.
    QCoro::Task<void> start();

    QCoro::Task<HttpReply> handle(HttpRequest request);

    // Wipes the project in the emulator, loads the seed (with `profile` "edge" also the edge cases)
    // and forgets the project's clock offset, throttle counts, refresh tokens and call log.
    QCoro::Task<void> resetProject(QString projectId, QString profile);

    // Parts the admin surface and the functions use.
    ProjectStores& stores() { return *m_stores; }
    ProjectClock& clock() { return m_clock; }
    const BackendSettings& settings() const { return m_settings; }
    SeedContext seedContext(const QString& projectId) const;

    struct CallRecord {
        std::int64_t atMs = 0;
        QString name;
        int httpStatus = 0;
        QString status;       // the error status, "" on success
        nlohmann::json data;  // without secrets such as the PIN
    };
    const QList<CallRecord> callsOf(const QString& projectId) const { return m_calls.value(projectId); }

    // A project id as it may appear in addresses: letters, digits, '-' and '_'.
    static bool isValidProjectId(const QString& projectId);

private:
    QCoro::Task<HttpReply> callFunction(HttpRequest request, QString projectId, QString region, QString name);
    void recordCall(const QString& projectId, CallRecord record);

    BackendSettings m_settings;
    QString m_ownUrl;
    bool m_ready = false;
    QNetworkAccessManager m_network;
    cloud::FixedBearer m_ownerBearer{QStringLiteral("owner")};
    std::unique_ptr<ProjectStores> m_stores;
    TokenSigner m_signer;
    ProjectClock m_clock;
    AuthService m_auth;
    SignInThrottle m_throttle;
    CallableRegistry m_functions;
    StaticFiles m_static;
    Seed m_demoSeed;
    std::optional<Seed> m_edgeSeed;
    QHash<QString, QList<CallRecord>> m_calls;
    std::unique_ptr<AdminApi> m_admin;
    // Last, so that they stop before anything they use goes; the numbering walks for the ledger too.
    OrderNumbering m_numbering;
    ProductStockLedger m_stockLedger;
};

}  // namespace velbay::backend
