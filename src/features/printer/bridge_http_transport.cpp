/*
 * Sends one print job as an HTTP POST to the bridge and turns whatever happens into a PrintResult.
 * The target is checked before anything goes out; then the coroutine waits for the reply under a
 * time limit and a size limit. The outcome is judged in a fixed order: reply gone, answer too
 * large, time run out, no HTTP status, and last the status code itself. The hand-over callback
 * runs only for a 2xx status.
 */
#include "features/printer/bridge_http_transport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <QCoro/QCoroNetworkReply>

#include <nlohmann/json.hpp>

#include <memory>

namespace velbay {
namespace {

constexpr qint64 kMostAnswerBytes = 64 * 1024;

// A line break inside a raw header value could end that header and begin another. Callers trim
// first, so a break at either end is dropped and only one left inside the text is refused.
bool holdsControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            return true;
        }
    }
    return false;
}

// The "error" text of a JSON object body, trimmed; nothing when there is none worth showing.
std::optional<QString> bridgeErrorText(const QByteArray& body)
{
    // Parsing with exceptions off gives a discarded value for malformed text, which is no object
    // and so ends as nothing.
    const auto json = nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (!json.is_object() || json.empty()) {
        return std::nullopt;
    }
    const auto error = json.find("error");
    if (error == json.end() || !error->is_string()) {
        return std::nullopt;
    }
    const QString text = QString::fromStdString(error->get<std::string>()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

PrintResult printFailed(const QString& reason)
{
    return PrintResult::failure(QStringLiteral("Print failed: ") + reason);
}

}  // namespace

BridgeHttpTransport::BridgeHttpTransport(QNetworkAccessManager* network, Target target,
                                         std::chrono::milliseconds timeout)
    : m_network(network), m_target(std::move(target)), m_timeout(timeout)
{
}

QCoro::Task<PrintResult> BridgeHttpTransport::send(QByteArray bytes, HandedOver handedOver)
{
    const QUrl base(m_target.baseUrl, QUrl::StrictMode);
    const QString scheme = base.scheme().toLower();
    if (!base.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
        base.host().isEmpty()) {
        co_return printFailed(QStringLiteral("invalid bridge address"));
    }
    const QString usbName = m_target.usbName.value_or(QString()).trimmed();
    const QString host = m_target.host.trimmed();
    if (holdsControlCharacter(usbName) || holdsControlCharacter(host)) {
        co_return printFailed(QStringLiteral("invalid printer address"));
    }
    // The pointer is guarded: it reads null once the manager has been destroyed, which may happen
    // between construction and a send.
    if (m_network.isNull()) {
        co_return printFailed(QStringLiteral("the network is not available"));
    }

    // The id is encoded in full, slashes included: "a/b" becomes "a%2Fb" and stays one path
    // segment.
    const QByteArray url = base.toEncoded() + "/print/" + QUrl::toPercentEncoding(m_target.printerId);
    QNetworkRequest request(QUrl::fromEncoded(url, QUrl::StrictMode));
    request.setRawHeader("x-printer-timeout-ms", "10000");
    // The USB name wins over the host. A name of only spaces has been trimmed to empty, so the
    // host and port are used; with neither, no address header is sent.
    if (!usbName.isEmpty()) {
        request.setRawHeader("x-printer-usb", usbName.toUtf8());
    } else if (!host.isEmpty()) {
        request.setRawHeader("x-printer-host", host.toUtf8());
        request.setRawHeader("x-printer-port", QByteArray::number(m_target.port));
    }
    request.setRawHeader("Content-Type", "application/octet-stream");

    QPointer<QNetworkReply> reply = m_network->post(request, bytes);
    // The bridge answers a few bytes of JSON; a broken or hostile one answering a gigabyte would have it
    // all buffered here. Past the bound the answer is cut off and the job fails.
    reply->setReadBufferSize(kMostAnswerBytes);
    // Shared with the handler, so that the flag stays valid for as long as either the reply or
    // this coroutine needs it.
    const auto oversized = std::make_shared<bool>(false);
    QObject::connect(reply.data(), &QNetworkReply::readyRead, reply.data(), [answer = reply.data(), oversized] {
        // The buffer stops filling at the bound, so reaching it is the test: an answer of exactly
        // 65536 bytes is refused too. The flag is set before abort(), which finishes the reply and
        // can wake the waiting send.
        if (answer->bytesAvailable() >= kMostAnswerBytes) {
            *oversized = true;
            answer->abort();
        }
    });
    auto awaitable = qCoro(reply.data());
    auto finishing = awaitable.waitForFinished(m_timeout);
    const bool finished = co_await std::move(finishing);
    // Replies belong to their manager, so one destroyed during the wait takes the reply with it.
    if (reply.isNull()) {
        co_return printFailed(QStringLiteral("the request was cancelled"));
    }
    // Deletion is deferred to the event loop, so the reply can still be read below, where nothing
    // suspends again.
    reply->deleteLater();
    // Must come before the status check: an answer cut off after a 200 header still carries that
    // status and would pass as a success.
    if (*oversized) {
        co_return printFailed(QStringLiteral("the bridge's answer is too large"));
    }
    if (!finished) {
        reply->abort();
        co_return printFailed(QStringLiteral("the bridge did not answer within %1 ms").arg(m_timeout.count()));
    }
    // Without a status no HTTP answer arrived, for example on a refused connection, and Qt's error
    // text is the reason. A 500 has a status and goes on to the bridge's own text.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() == 0) {
        co_return printFailed(reply->errorString());
    }
    const int code = status.toInt();
    if (code >= 200 && code <= 299) {
        if (handedOver) {
            handedOver();
        }
        co_return PrintResult::success();
    }
    co_return printFailed(bridgeErrorText(reply->readAll()).value_or(QStringLiteral("bridge http %1").arg(code)));
}

}  // namespace velbay
