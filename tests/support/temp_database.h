#pragma once

// A real database file in a fresh temporary folder, removed with the fixture.

#include "core/cloud/cloud_await.h"  // the rethrowing wait for a coroutine
#include "core/db/app_database.h"

#include <QTemporaryDir>

#include <utility>

namespace velbay::test {

class TempDatabase {
public:
    TempDatabase() : db(dir.path()) {}

    QString folder() const { return dir.path(); }

    // Runs `body` on the worker and waits for it on the event loop.
    template <class... Args>
    auto run(Args... args)
    {
        return await(db.run(std::move(args)...));
    }

    template <class F>
    auto transaction(F body)
    {
        return await(db.transaction(std::move(body)));
    }

    QTemporaryDir dir;
    AppDatabase db;
};

}  // namespace velbay::test
