// One main for every test executable: a QApplication (offscreen when no platform is chosen) so that
// coroutines, timers, network replies and widgets all have the event loop they run on.
#include <QApplication>

#include <gtest/gtest.h>

// Leak checking stays off: a network request still in flight when a test ends (a listener's poll
// that the test no longer waits for) is reported as a leak, which made results depend on timing.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
