/*
 * Turns the command line and two environment variables into one checked BackendSettings, or into
 * an error text and nullopt. Values are tested one after another and the first bad one ends the
 * work, so a caller hears of one mistake at a time. Nothing here prints or exits; the text in
 * `error` is all the caller has to show. Option defaults live in the parser, so an option that is
 * left out passes through the same checks as one that was typed.
 */
#include "local-backend/backend_settings.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace velbay::backend {
namespace {

// Counted in bytes, since both keys are measured after toUtf8().
constexpr qsizetype kMinimumKeyLength = 16;

}  // namespace

// A nullopt does not always mean a mistake: --help also ends here, with the help text in `error`.
std::optional<BackendSettings> BackendSettings::parse(const QStringList& arguments,
                                                      const QProcessEnvironment& environment, QString& error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Local back end of the till's cloud: sign-in, callable functions, static files and test hooks. "
        "Listens on 127.0.0.1 only. Keys come from VELBAY_BACKEND_ADMIN_KEY and VELBAY_BACKEND_SIGNING_KEY."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1."), QStringLiteral("port"));
    const QCommandLineOption firestore(
        QStringLiteral("firestore"), QStringLiteral("host:port of the Firestore emulator."), QStringLiteral("address"));
    // This default always replaces the one in the struct, because demoProjectId is assigned from
    // the parser in every successful run. Change both together; the same holds for the 1000 of
    // --order-number-poll-ms.
    const QCommandLineOption project(QStringLiteral("project"), QStringLiteral("Project id of the demo tenant."),
                                     QStringLiteral("id"), QStringLiteral("demo-velbay"));
    const QCommandLineOption cloudDir(QStringLiteral("cloud-dir"),
                                      QStringLiteral("Folder with demo_seed.json and static/."),
                                      QStringLiteral("folder"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Load the demo tenant at start."));
    // The parser keeps defaults as text, so the HttpLimits numbers are written out here and read
    // back below. That keeps HttpLimits the one place that sets them.
    const QCommandLineOption adminBody(QStringLiteral("admin-body-limit"),
                                       QStringLiteral("Largest request body of the admin surface, in bytes."),
                                       QStringLiteral("bytes"), QString::number(HttpLimits().adminBodyBytes));
    const QCommandLineOption requestTime(
        QStringLiteral("request-time-limit"),
        QStringLiteral("Milliseconds a request may take to arrive once it has begun; slower ones are dropped."),
        QStringLiteral("ms"), QString::number(HttpLimits().requestTime.count()));
    const QCommandLineOption idleTime(QStringLiteral("idle-time-limit"),
                                      QStringLiteral("Milliseconds a connection may wait without a request."),
                                      QStringLiteral("ms"), QString::number(HttpLimits().idleTime.count()));
    const QCommandLineOption numberingPoll(QStringLiteral("order-number-poll-ms"),
                                           QStringLiteral("Milliseconds between two passes of the order numbering."),
                                           QStringLiteral("ms"), QStringLiteral("1000"));
    parser.addOptions({port, firestore, project, cloudDir, seed, adminBody, requestTime, idleTime, numberingPoll});
    // parse() only reports a problem, whereas QCommandLineParser's process() would print it and
    // end the program itself. This is also why --help needs its own branch below.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        error = parser.helpText();
        return std::nullopt;
    }

    BackendSettings settings;
    bool portOk = false;
    // There is no default port: without --port the value is an empty text, toUInt fails and the
    // start is refused. The upper bound matters for the cast below, where 65536 would wrap to 0.
    const uint portValue = parser.value(port).toUInt(&portOk);
    if (!portOk || portValue == 0 || portValue > 65535) {
        error = QStringLiteral("--port must name a port between 1 and 65535");
        return std::nullopt;
    }
    settings.port = static_cast<quint16>(portValue);
    settings.firestoreHostPort = parser.value(firestore);
    if (!settings.firestoreHostPort.startsWith(QLatin1String("127.0.0.1:")) &&
        !settings.firestoreHostPort.startsWith(QLatin1String("[::1]:"))) {
        error = QStringLiteral("--firestore must be a loopback address such as 127.0.0.1:8080");
        return std::nullopt;
    }
    settings.demoProjectId = parser.value(project);
    settings.cloudDirectory = parser.value(cloudDir);
    // The empty case is tested first because QDir takes an empty path as the current directory,
    // and a demo_seed.json lying there would then be accepted.
    if (settings.cloudDirectory.isEmpty() ||
        !QFileInfo(QDir(settings.cloudDirectory).filePath(QStringLiteral("demo_seed.json"))).isFile()) {
        error = QStringLiteral("--cloud-dir must name the folder that holds demo_seed.json");
        return std::nullopt;
    }
    settings.seedAtStart = parser.isSet(seed);
    bool adminBodyOk = false;
    bool requestTimeOk = false;
    bool idleTimeOk = false;
    settings.http.adminBodyBytes = parser.value(adminBody).toLongLong(&adminBodyOk);
    settings.http.requestTime = std::chrono::milliseconds(parser.value(requestTime).toLongLong(&requestTimeOk));
    settings.http.idleTime = std::chrono::milliseconds(parser.value(idleTime).toLongLong(&idleTimeOk));
    // A failed conversion gives 0, which the test for a negative body limit would let through, so
    // the flags have to be checked as well. Both time limits must be at least 1 ms.
    if (!adminBodyOk || settings.http.adminBodyBytes < 0 || !requestTimeOk || settings.http.requestTime.count() <= 0 ||
        !idleTimeOk || settings.http.idleTime.count() <= 0) {
        error = QStringLiteral(
            "--admin-body-limit, --request-time-limit and --idle-time-limit take whole positive numbers");
        return std::nullopt;
    }
    bool pollOk = false;
    const int pollMs = parser.value(numberingPoll).toInt(&pollOk);
    // From one millisecond to one hour. Text beyond the range of int already fails in toInt.
    if (!pollOk || pollMs < 1 || pollMs > 3'600'000) {
        error = QStringLiteral("--order-number-poll-ms must be between 1 and 3600000");
        return std::nullopt;
    }
    settings.orderNumberPollInterval = std::chrono::milliseconds(pollMs);
    settings.adminKey = environment.value(QStringLiteral("VELBAY_BACKEND_ADMIN_KEY")).toUtf8();
    settings.signingKey = environment.value(QStringLiteral("VELBAY_BACKEND_SIGNING_KEY")).toUtf8();
    // An unset variable reads as an empty text, so a missing key and a short one are refused by
    // the same test.
    if (settings.adminKey.size() < kMinimumKeyLength || settings.signingKey.size() < kMinimumKeyLength) {
        error = QStringLiteral(
            "VELBAY_BACKEND_ADMIN_KEY and VELBAY_BACKEND_SIGNING_KEY must be set, "
            "each at least 16 characters (scripts/cloud-start makes them)");
        return std::nullopt;
    }
    return settings;
}

}  // namespace velbay::backend
