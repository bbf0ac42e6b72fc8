/*
 * Ties a test container to a project on the Firestore emulator and offers the waiting that such
 * tests need. The settings, network manager and admin bearer live in the EmulatorContainer, and
 * the provider factories point back to them, so they outlast a restart of the inner container.
 * Document calls block until the answer is in, while the two wait functions run the event loop for
 * results that arrive through listeners.
 */
#include "support/emulator_container.h"

#include "core/cloud/cloud_http.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/firestore_store.h"
#include "support/cloud_fixture_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "core/cloud/cloud_await.h"

namespace velbay::test {

std::unique_ptr<EmulatorContainer> EmulatorContainer::create(const QString& testName)
{
    const auto cloud = localCloud();
    if (!cloud) {
        return nullptr;
    }
    // The constructor is private, out of reach of std::make_unique, hence the plain new.
    return std::unique_ptr<EmulatorContainer>(
        new EmulatorContainer(localCloudSettings(*cloud, uniqueProjectId(testName))));
}

std::unique_ptr<EmulatorContainer> EmulatorContainer::besides(const EmulatorContainer& other)
{
    // Copying the settings carries the project id over, which is what makes both tills see the
    // same documents.
    return std::unique_ptr<EmulatorContainer>(new EmulatorContainer(other.m_settings));
}

EmulatorContainer::EmulatorContainer(cloud::CloudSettings settings) : m_settings(std::move(settings))
{
    useEmulator();
}

void EmulatorContainer::restart()
{
    m_test.restart();
    // The overrides are applied again because the restarted container starts without them.
    useEmulator();
}

void EmulatorContainer::useEmulator()
{
    Container& c = m_test.container();
    c.overrideProvider(cloudSettingsProvider,
                       [this](Container&) { return std::make_unique<cloud::CloudSettings>(m_settings); });
    c.overrideProvider(firestoreProvider, [this](Container& container) -> std::unique_ptr<cloud::DocumentStore> {
        return std::make_unique<cloud::FirestoreDocumentStore>(m_settings, &m_network, &m_admin,
                                                               &container.read(clockProvider));
    });
}

cloud::DocumentStore& EmulatorContainer::store()
{
    return container().read(firestoreProvider);
}

void EmulatorContainer::put(const QString& documentPath, const cloud::Map& data)
{
    test::await(store().set(cloud::DocumentPath::parse(documentPath), data));
}

void EmulatorContainer::merge(const QString& documentPath, const cloud::Map& data)
{
    test::await(store().merge(cloud::DocumentPath::parse(documentPath), data));
}

cloud::DocumentSnapshot EmulatorContainer::get(const QString& documentPath)
{
    return test::await(store().get(cloud::DocumentPath::parse(documentPath)));
}

void EmulatorContainer::remove(const QString& documentPath)
{
    // Goes to the REST address directly instead of through the store, with the same admin token as
    // m_admin.
    cloud::HttpRequest request;
    request.verb = "DELETE";
    request.url = m_settings.documentsRoot() + QLatin1Char('/') + cloud::DocumentPath::parse(documentPath).toString();
    request.bearer = QStringLiteral("owner");
    const auto answer = test::await(cloud::sendHttp(&m_network, request, std::chrono::seconds(20)));
    if (answer.status != 200) {
        throw std::runtime_error("delete failed: HTTP " + std::to_string(answer.status));
    }
}

bool waitUntil(const std::function<bool()>& condition, int limitMs)
{
    QDeadlineTimer deadline(limitMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // limit of 0.
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents leaves deferred deletions alone when no outer event loop runs, so objects
        // given to deleteLater are released here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// The clock moves at most steps * stepMs: 30 steps of 5'000 ms make 150 seconds of fake time,
// however long the real waits take.
bool pollUntil(FakeClock& clock, std::int64_t stepMs, const std::function<bool()>& condition, int steps)
{
    for (int step = 0; step < steps; ++step) {
        if (waitUntil(condition, 1'000)) {
            return true;
        }
        // The condition ends this wait too, since a listener that is done may arm no further
        // timer. The clock then still takes this step before the loop returns true.
        waitUntil([&] { return clock.timersDueWithin(stepMs) > 0 || condition(); });
        clock.advance(stepMs);
    }
    // Gives the answers set off by the last step their chance to arrive.
    return waitUntil(condition, 1'000);
}

}  // namespace velbay::test
