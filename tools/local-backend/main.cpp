// The local back end of the till's cloud. Started by scripts/cloud-start next to the Firestore emulator.
#include "local-backend/backend.h"
#include "local-backend/http_server.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QTcpServer>

#include <cstdio>

using namespace velbay::backend;

namespace {

QCoro::Task<> startUp(Backend& backend)
{
    try {
        co_await backend.start();
        std::fprintf(stderr, "local back end ready\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "local back end: cannot start: %s\n", error.what());
        QCoreApplication::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velbay-local-backend"));

    QString error;
    const auto settings =
        BackendSettings::parse(QCoreApplication::arguments(), QProcessEnvironment::systemEnvironment(), error);
    if (!settings) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }

    std::unique_ptr<Backend> backend;
    try {
        backend = std::make_unique<Backend>(*settings);
    } catch (const std::exception& startError) {
        std::fprintf(stderr, "local back end: %s\n", startError.what());
        return 1;
    }
    HttpServer server(*backend, settings->http);
    // Room for many clients connecting at once (tills, tests and anyone else on the machine).
    server.setListenBacklogSize(1024);
    // Loopback only: the admin surface and the test accounts must never be reachable from outside.
    if (server.listen(QHostAddress::LocalHost, settings->port) == 0) {
        std::fprintf(stderr, "local back end: cannot listen on 127.0.0.1:%u\n", unsigned(settings->port));
        return 1;
    }
    backend->setOwnAddress(QStringLiteral("http://127.0.0.1:%1").arg(settings->port));
    auto starting = startUp(*backend);
    Q_UNUSED(starting);
    return app.exec();
}
