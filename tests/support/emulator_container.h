#pragma once

#include "core/cloud/bearer_source.h"
#include "core/cloud/cloud_settings.h"
#include "core/cloud/document_store.h"
#include "support/test_container.h"

#include <QNetworkAccessManager>

#include <functional>
#include <memory>

namespace velbay::test {

// A test container whose document store is this run's Firestore emulator, with admin access (rules
// bypassed) in a project of the test's own. Listeners poll on the container's fake clock, so a test
// moves them on with clock().advance(); the answers themselves come over the network, so a test waits
// for what it expects with waitUntil().
class EmulatorContainer {
public:
    // Nothing when this run has no local cloud.
    static std::unique_ptr<EmulatorContainer> create(const QString& testName);
    // Another till on the same project as `other`: a container of its own (database, clock, device).
    static std::unique_ptr<EmulatorContainer> besides(const EmulatorContainer& other);

    Container& container() { return m_test.container(); }
    FakeClock& clock() { return m_test.clock(); }
    FakeClipboard& clipboard() { return m_test.clipboard(); }
    Preferences& preferences() { return m_test.preferences(); }
    cloud::DocumentStore& store();
    const cloud::CloudSettings& settings() const { return m_settings; }

    // Writes as the administrator, waiting for the answer.
    void put(const QString& documentPath, const cloud::Map& data);
    void merge(const QString& documentPath, const cloud::Map& data);
    cloud::DocumentSnapshot get(const QString& documentPath);
    // Deletes the document, as the restaurant's tools may (the till never does).
    void remove(const QString& documentPath);

    // The program starts again over the same files and the same emulator project (TestContainer::restart):
    // what the test added to the old container must be added again.
    void restart();

private:
    explicit EmulatorContainer(cloud::CloudSettings settings);
    void useEmulator();

    cloud::CloudSettings m_settings;
    QNetworkAccessManager m_network;
    cloud::FixedBearer m_admin{QStringLiteral("owner")};
    TestContainer m_test;
};

// Runs the event loop until `condition` holds or `limitMs` of real time passed; answers the condition.
// The default limit is only a backstop for an event that never comes: on a loaded two-core machine the
// emulator has been seen pausing for 25 s, so a wait for a cloud answer must outlast that by far.
bool waitUntil(const std::function<bool()>& condition, int limitMs = 120'000);

// Waits a moment for `condition`, and while it does not hold moves `clock` on by `stepMs` and waits again,
// up to `steps` times. A listener arms its next poll only once its previous read is in: a step taken while
// that read is still on its way would fire nothing, so each step first waits for a timer the step fires.
bool pollUntil(FakeClock& clock, std::int64_t stepMs, const std::function<bool()>& condition, int steps = 30);

}  // namespace velbay::test
