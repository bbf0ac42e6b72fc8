/*
 * Runs the application directly, ignoring the options and passing its exit code through.
 */
#include "core/platform/error_reporting.h"

namespace velbay {

int NoErrorReporter::run(const ErrorReportingOptions&, const std::function<int()>& runApplication)
{
    return runApplication();
}

}  // namespace velbay
