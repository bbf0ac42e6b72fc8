/*
 * Gets the bytes of a logo and decodes them into an image. tryLoadLogo picks the source by the
 * address's prefix: an embedded one is unpacked on the spot, any other goes through an HTTP
 * request. Both helpers report an unusable address as an empty optional, while exceptions from the
 * request travel up to the one handler in tryLoadLogo.
 */
#include "features/printer/receipt_logo.h"

#include "core/cloud/cloud_http.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QUrl>

#include <optional>

namespace velbay {
namespace {

// Decoded pixels may take at most this much memory (Qt's allocation limit, in megabytes): a small image
// file can claim a huge size.
constexpr int kDecodeLimitMegabytes = 64;

// Expects an address that begins with "data:", as its caller has checked; the 5 below is that
// prefix's length. For "data:image/png;base64,AAAA" the comma is at 21, so the description is
// "image/png;base64".
std::optional<QByteArray> dataAddressBytes(const QString& url)
{
    const qsizetype comma = url.indexOf(u',');
    if (comma < 0) {
        return std::nullopt;
    }
    const QString description = url.mid(5, comma - 5);
    const QByteArray data = url.mid(comma + 1).toUtf8();
    QByteArray bytes;
    if (description.contains(QStringLiteral("base64"))) {
        // Without the abort flag Qt skips illegal characters and would return damaged bytes as a
        // success.
        const QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(data, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            return std::nullopt;
        }
        bytes = *decoded;
    } else {
        bytes = QUrl::fromPercentEncoding(data).toUtf8();
    }
    // Measured after decoding, so the limit applies to the image's own bytes, not to the longer
    // Base64 text.
    if (bytes.size() > kMaxLogoBytes) {
        return std::nullopt;
    }
    return bytes;
}

// The parameters are taken by value because the coroutine keeps using them after it suspends.
QCoro::Task<std::optional<QByteArray>> downloadedBytes(QString url, QPointer<QNetworkAccessManager> network,
                                                       std::chrono::milliseconds deadline)
{
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
        address.host().isEmpty() || network.isNull()) {
        co_return std::nullopt;
    }
    cloud::HttpRequest request;
    request.url = QString::fromLatin1(address.toEncoded());
    request.maxBodyBytes = kMaxLogoBytes;
    const cloud::HttpAnswer answer = co_await cloud::sendHttp(network, request, deadline);
    if (answer.status != 200) {
        co_return std::nullopt;
    }
    co_return answer.body;
}

}  // namespace

QImage decodeLogo(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return {};
    }
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kDecodeLimitMegabytes);
    return reader.read();
}

QCoro::Task<QImage> tryLoadLogo(QString url, QPointer<QNetworkAccessManager> network,
                                std::chrono::milliseconds deadline)
{
    // The awaits sit inside the try block so that an exception rethrown on resuming is caught here
    // too.
    try {
        std::optional<QByteArray> bytes;
        if (url.startsWith(QStringLiteral("data:"))) {
            bytes = dataAddressBytes(url);
        } else {
            bytes = co_await downloadedBytes(url, network, deadline);
        }
        if (!bytes || bytes->isEmpty()) {
            co_return QImage();
        }
        co_return decodeLogo(*bytes);
    } catch (const std::exception&) {
        // Time-out, network failure, an answer too large: the receipt goes without its logo.
        co_return QImage();
    }
}

}  // namespace velbay
