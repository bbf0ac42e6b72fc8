#pragma once

#include "local-backend/http_exchange.h"

#include <QCoro/QCoroTask>

namespace velbay::backend {

class Backend;

// The test surface under /emulator/v1/, reachable from loopback with "Authorization: Bearer <admin key>".
// Every call takes ?project=ID (default: the demo project). Bodies and documents use the seed notation
// (integers, reals with a decimal point, {"$ms": …}, {"$ts": …}).
//   POST   reset[?profile=edge]                  wipe the project and load the seed
//   GET|PUT|PATCH|DELETE docs/{path}             read, replace, merge, delete one document
//   GET|POST clock                                {"offsetMs": n}: the project's clock runs n ms ahead
//   GET    calls                                 the log of callable-function calls
//   POST   release                               merge the body into app_config/windows
//   POST   tenants/{t}/orders/{id}:ready          the kitchen marks an order ready
//   POST   tenants/{t}/incoming_orders            a call-centre order arrives (answers {"id"})
//   POST   tenants/{t}/production_orders/{id}:confirm   the back office confirms a production order
//   POST   tenants/{t}/expenses                   a treasury or custody expense of a shift (answers {"id"})
class AdminApi {
public:
    explicit AdminApi(Backend& backend);

    QCoro::Task<HttpReply> handle(HttpRequest request);

private:
    QCoro::Task<HttpReply> route(HttpRequest request, QString projectId);
    QCoro::Task<HttpReply> documents(HttpRequest request, QString projectId);
    QCoro::Task<HttpReply> tenantHook(HttpRequest request, QString projectId);
    bool isAdmin(const HttpRequest& request) const;

    Backend& m_backend;
};

}  // namespace velbay::backend
