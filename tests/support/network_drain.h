#pragma once

#include "support/event_loop.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace velbay::test {

// Ends every request still on its way through `network` and lets the flows waiting on them finish, so
// that none resumes into a service of a container that a test has already destroyed.
inline void abortInFlight(QNetworkAccessManager& network)
{
    test::settle();
    for (QNetworkReply* reply : network.findChildren<QNetworkReply*>()) {
        reply->abort();
    }
    test::settle();
}

}  // namespace velbay::test
