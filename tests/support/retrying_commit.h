#pragma once

// A plain client's commit racing the till's transactions: the emulator aborts a commit that waited too
// long for a transaction's lock, and nothing of it was applied, so the client tries it again (at most 5
// times in all), as a real client does.
#include "core/cloud/cloud_error.h"
#include "core/cloud/document_store.h"

#include <QCoro/QCoroTask>

namespace velbay::test {

inline QCoro::Task<void> commitRetryingAborted(cloud::DocumentStore& store, QList<cloud::Write> writes)
{
    for (int attempt = 1;; ++attempt) {
        try {
            co_await store.commit(writes);
            co_return;
        } catch (const cloud::CloudError& error) {
            if (error.code() != cloud::codes::Aborted || attempt == 5) {
                throw;
            }
        }
    }
}

}  // namespace velbay::test
