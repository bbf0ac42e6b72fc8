// The test printer: network printers and a print bridge on loopback that save every job they receive.
//     velbay-test-printer --raw 127.0.0.1:9110,9111 --bridge 127.0.0.1:9101 --out build/demo/printed
#include "test-printer/job_recorder.h"
#include "test-printer/loopback_address.h"
#include "test-printer/print_bridge_listener.h"
#include "test-printer/raw_printer_listener.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <vector>

using namespace velbay::testprinter;

namespace {

// "127.0.0.1:9110,9111,[::1]:9112": a later entry without a host takes the host before it.
std::optional<std::vector<LoopbackEndpoint>> parseRawList(const QString& text)
{
    std::vector<LoopbackEndpoint> endpoints;
    QString host;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QString entry = part.contains(u':') ? part.trimmed() : host + u':' + part.trimmed();
        const auto endpoint = parseLoopbackEndpoint(entry);
        // One bad entry refuses the whole list, so the program does not start with some of the
        // printers it was asked for.
        if (!endpoint) {
            return std::nullopt;
        }
        // Cut from the text and not from the parsed address, so that an IPv6 host keeps the
        // brackets a later entry needs.
        host = entry.left(entry.lastIndexOf(u':'));
        endpoints.push_back(*endpoint);
    }
    return endpoints;
}

QString describeEndpoint(const LoopbackEndpoint& endpoint)
{
    // An IPv6 address goes back into brackets, since its own colons would otherwise run into the
    // port. The result also has the form a URL needs.
    const QString host = endpoint.address.protocol() == QAbstractSocket::IPv6Protocol
                             ? u'[' + endpoint.address.toString() + u']'
                             : endpoint.address.toString();
    return host + u':' + QString::number(endpoint.port);
}

}  // namespace

// Checks all the arguments first, then opens the listeners, then runs the event loop. The exit
// code is 2 for arguments it cannot use and 1 when an address cannot be listened on.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velbay-test-printer"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loopback ESC/POS printers and print bridge that save every job."));
    parser.addHelpOption();
    const QCommandLineOption raw(QStringLiteral("raw"), QStringLiteral("Raw TCP printers: 127.0.0.1:PORT[,PORT...]."),
                                 QStringLiteral("addresses"));
    const QCommandLineOption bridge(QStringLiteral("bridge"), QStringLiteral("A fake print bridge: 127.0.0.1:PORT."),
                                    QStringLiteral("address"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder for the jobs (default: printed)."),
                                 QStringLiteral("dir"), QStringLiteral("printed"));
    parser.addOptions({raw, bridge, out});
    parser.process(app);

    std::vector<LoopbackEndpoint> rawEndpoints;
    // --raw may be given more than once. Each value is parsed by itself, so a bare port cannot
    // take its host from an earlier --raw.
    for (const QString& value : parser.values(raw)) {
        const auto endpoints = parseRawList(value);
        if (!endpoints) {
            std::fprintf(stderr, "velbay-test-printer: --raw takes loopback addresses only: %s\n", qPrintable(value));
            return 2;
        }
        rawEndpoints.insert(rawEndpoints.end(), endpoints->begin(), endpoints->end());
    }
    std::optional<LoopbackEndpoint> bridgeEndpoint;
    // Asks whether the option was given, not whether its value is empty, so an empty --bridge
    // value is reported as an error and not ignored.
    if (parser.isSet(bridge)) {
        bridgeEndpoint = parseLoopbackEndpoint(parser.value(bridge));
        if (!bridgeEndpoint) {
            std::fprintf(stderr, "velbay-test-printer: --bridge takes a loopback address only: %s\n",
                         qPrintable(parser.value(bridge)));
            return 2;
        }
    }
    if (rawEndpoints.empty() && !bridgeEndpoint) {
        std::fprintf(stderr, "velbay-test-printer: nothing to listen on (give --raw and/or --bridge)\n");
        return 2;
    }

    // Created after the argument checks because its constructor makes the output folder: a
    // mistyped address leaves no folder behind. It is declared before the listeners, so it is
    // destroyed after them, and their callbacks can rely on it.
    JobRecorder recorder(parser.value(out));
    // Shared by both kinds of listener. It holds the recorder by reference, which works because
    // the callbacks run inside exec(), while main's variables are still alive.
    const auto save = [&recorder](const QString& source, const QByteArray& bytes) {
        const QString path = recorder.record(bytes, source);
        std::fprintf(stdout, "%s (%lld bytes)\n", qPrintable(path), static_cast<long long>(bytes.size()));
        // Output to a pipe or a file is buffered, so without the flush a program that waits for
        // this line would not see it when the job is saved.
        std::fflush(stdout);
    };

    std::vector<std::unique_ptr<RawPrinterListener>> printers;
    for (const LoopbackEndpoint& endpoint : rawEndpoints) {
        auto printer = std::make_unique<RawPrinterListener>();
        if (!printer->listen(endpoint.address, endpoint.port)) {
            std::fprintf(stderr, "velbay-test-printer: cannot listen on %s: %s\n",
                         qPrintable(describeEndpoint(endpoint)), qPrintable(printer->errorString()));
            return 1;
        }
        // The handler gets its own copy of save. Moving the unique_ptr into the vector below
        // leaves the listener at the same address, so the connection stays valid. The port serves
        // as the source and so becomes part of the file name.
        QObject::connect(printer.get(), &RawPrinterListener::jobReceived,
                         [save](quint16 port, const QByteArray& bytes) { save(QString::number(port), bytes); });
        std::fprintf(stdout, "raw printer on %s\n", qPrintable(describeEndpoint(endpoint)));
        printers.push_back(std::move(printer));
    }
    // Declared outside the block so that the listener lives until main returns; inside, it would
    // be destroyed before the event loop starts.
    std::unique_ptr<PrintBridgeListener> bridgeListener;
    if (bridgeEndpoint) {
        bridgeListener = std::make_unique<PrintBridgeListener>();
        // Here a result of 0 means failure, unlike the raw printer's listen(), whose result is
        // tested as true or false.
        if (bridgeListener->listen(bridgeEndpoint->address, bridgeEndpoint->port) == 0) {
            std::fprintf(stderr, "velbay-test-printer: cannot listen on %s\n",
                         qPrintable(describeEndpoint(*bridgeEndpoint)));
            return 1;
        }
        bridgeListener->setOwnUrl(QStringLiteral("http://") + describeEndpoint(*bridgeEndpoint));
        QObject::connect(bridgeListener.get(), &PrintBridgeListener::jobReceived,
                         [save](const QString& printerId, const QByteArray& bytes) { save(printerId, bytes); });
        std::fprintf(stdout, "print bridge on http://%s\n", qPrintable(describeEndpoint(*bridgeEndpoint)));
    }
    std::fprintf(stdout, "writing jobs to %s\n", qPrintable(parser.value(out)));
    // Puts the start-up lines out before the event loop, so a script that reads them knows the
    // listeners are open.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
