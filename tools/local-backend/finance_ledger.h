#pragma once

// What the finance functions share: the tenant's ledger of money moved by the tills (never read by a
// till, never written by one) and the treasuries and custodies that money comes from or goes to.

#include "core/cloud/document_store.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace velbay::backend {

inline const QString kFinanceLedger = QStringLiteral("finance_ledger");

enum class MoneyTargetKind { Treasury, Custody };

// "treasury" or "custody" as the tills send it; nothing for any other text.
std::optional<MoneyTargetKind> moneyTargetKind(const QString& text);

// Refuses with 404 "not-found" unless the tenant has that treasury or custody and the dashboard has not
// deleted it (a non-null "deletedAt"); the tills never list a deleted one.
QCoro::Task<void> requireLiveTarget(cloud::DocumentStore& store, cloud::DocumentPath tenant, MoneyTargetKind kind,
                                    QString id);

// A note as the ledger keeps it: null when there is none.
cloud::Value textOrNull(const QString& text);

}  // namespace velbay::backend
