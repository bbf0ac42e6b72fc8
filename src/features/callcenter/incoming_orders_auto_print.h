#pragma once

#include "core/session/pos_session_notifier.h"
#include "core/state/container.h"
#include "core/state/rebuilder.h"

#include <QObject>
#include <QString>

namespace velbay {

// Stand-in until the printing of call-centre orders is built. It already follows the session as the
// real service will - made on the hub's first build, then one build per session, attending only while
// the session has a tenant and a branch, and living on after the hub is left - but prints nothing.
class IncomingOrdersAutoPrint : public QObject {
    Q_OBJECT
public:
    explicit IncomingOrdersAutoPrint(PosSessionNotifier& session);

    // The branch whose orders it attends to now, or "" while the session has no tenant or branch.
    const QString& attendedBranchId() const { return m_attendedBranchId; }

private:
    void build(BuildScope& scope);

    PosSessionNotifier& m_session;
    QString m_attendedBranchId;
    Rebuilder m_builds;
};

inline const Provider<IncomingOrdersAutoPrint> incomingOrdersAutoPrintProvider{
    "incomingOrdersAutoPrintProvider",
    [](Container& c) { return std::make_unique<IncomingOrdersAutoPrint>(c.read(posSessionProvider)); }};

}  // namespace velbay
