#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace velbay::cloud {

// Where a client takes the "Authorization: Bearer" value of its requests from.
class BearerSource {
public:
    virtual ~BearerSource() = default;
    // The token to send, or "" to send none. forceRefresh asks for a fresh one (after a 401).
    // Throws CloudError when a needed refresh fails.
    virtual QCoro::Task<QString> bearerToken(bool forceRefresh) = 0;
    // A service refused the last token (HTTP 401): the next bearerToken() must not reuse it.
    virtual void bearerRejected() {}
};

// The same token on every request: "owner" gives the emulator's admin access (rules bypassed), which
// is what our local back end and test fixtures use.
class FixedBearer : public BearerSource {
public:
    explicit FixedBearer(QString token) : m_token(std::move(token)) {}
    // A copy: QCoro 0.8 moves out of a co_returned lvalue, which would empty the member.
    QCoro::Task<QString> bearerToken(bool) override { co_return QString(m_token); }

private:
    QString m_token;
};

}  // namespace velbay::cloud
