#pragma once

#include <QString>

#include <functional>

namespace velbay {

// What the error-reporting client is started with when the build switches it on.
struct ErrorReportingOptions {
    QString dsn;  // a setting of the build; empty in the production configuration
    QString environment = QStringLiteral("production");
    double tracesSampleRate = 0.1;
};

// The error-reporting client that wraps the running application.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;

    // Starts the client with `options` and runs `runApplication` inside it; returns its exit code.
    virtual int run(const ErrorReportingOptions& options, const std::function<int()>& runApplication) = 0;
};

// No error-reporting client is packaged for this platform: runs the application and records nothing.
class NoErrorReporter final : public ErrorReporter {
public:
    int run(const ErrorReportingOptions& options, const std::function<int()>& runApplication) override;
};

}  // namespace velbay
