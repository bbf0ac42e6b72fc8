#pragma once

#include "core/platform/platform_providers.h"
#include "core/state/container.h"
#include "support/fake_clipboard.h"
#include "support/fake_clock.h"

#include <QTemporaryDir>

#include <memory>

namespace velbay::test {

// A container for one test: preferences and the database in a fresh temporary folder, a fake clock that moves only
// when the test advances it, and a fake clipboard. Add further overrides before the first read of what they replace.
class TestContainer {
public:
    TestContainer();
    TestContainer(const TestContainer&) = delete;
    TestContainer& operator=(const TestContainer&) = delete;
    ~TestContainer();

    Container& container() { return *m_container; }
    FakeClock& clock() { return *m_clock; }
    FakeClipboard& clipboard() { return static_cast<FakeClipboard&>(m_container->read(clipboardProvider)); }
    Preferences& preferences() { return m_container->read(preferencesProvider); }
    QString preferencesPath() const { return m_directory.filePath(QStringLiteral("preferences.ini")); }

    // The program starts again over the same files: the container and everything it made end (the
    // database is closed), and a new one with the same overrides opens the same database and preferences.
    // What the test added to the old container must be added again; the clock goes on from where it was.
    void restart();

private:
    void makeContainer();

    QTemporaryDir m_directory;
    std::unique_ptr<Container> m_container;
    FakeClock* m_clock = nullptr;  // owned by the container
};

}  // namespace velbay::test
