#pragma once

#include "support/emulator_container.h"

#include <gtest/gtest.h>

#include <memory>

namespace velbay::test {

// A test on this run's Firestore emulator, in a project named after the test; skipped when the run has
// no local cloud. A fixture with a SetUp of its own calls this one first and stops when IsSkipped().
class EmulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cloud = EmulatorContainer::create(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        if (!m_cloud) {
            GTEST_SKIP() << "no local cloud for this run";
        }
    }

    std::unique_ptr<EmulatorContainer> m_cloud;
};

}  // namespace velbay::test
