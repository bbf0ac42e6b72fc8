/*
 * Draws a picture from a web or inline address, keeping the encoded bytes so that a new width can
 * be decoded from them afresh. load() runs once, in the constructor, and gets the bytes at once
 * from the inline cache or later from a network reply. Both routes end in decode(), which scales
 * while reading and hides or shows the fallback; resizing calls it again, and painting uses its
 * last result.
 */
#include "shared/widgets/menu_image_view.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velbay {
namespace {

// One client for every picture of the program, ending with the application.
QNetworkAccessManager& pictureNetwork()
{
    // The application owns the client; the QPointer turns null when it is deleted, so a later call
    // never gets a dangling pointer.
    static QPointer<QNetworkAccessManager> network;
    if (!network) {
        network = new QNetworkAccessManager(QCoreApplication::instance());
    }
    return *network;
}

}  // namespace

std::optional<int> menuImageCacheWidth(double maxWidth, std::optional<double> devicePixelRatio)
{
    if (!std::isfinite(maxWidth) || maxWidth <= 0) {
        return std::nullopt;
    }
    const long pixels = std::lround(maxWidth * devicePixelRatio.value_or(1.0));  // halves away from zero
    if (pixels <= 0) {
        return std::nullopt;
    }
    return static_cast<int>(pixels);
}

std::optional<QByteArray> decodeDataUrl(const QString& address)
{
    const qsizetype comma = address.indexOf(QLatin1Char(','));
    if (comma < 0) {
        return std::nullopt;
    }
    // Skips the five characters of "data:", which load() has checked. In
    // "data:image/png;base64,AAAA" the comma is at 21, so the header is the 16 characters
    // "image/png;base64".
    const QString header = address.mid(5, comma - 5);
    if (!header.contains(QLatin1String("base64"))) {
        return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        address.mid(comma + 1).toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) {
        return std::nullopt;
    }
    return decoded.decoded;
}

InlineImageCache& InlineImageCache::instance()
{
    static InlineImageCache cache;
    return cache;
}

std::optional<QByteArray> InlineImageCache::bytesFor(const QString& address)
{
    if (const auto found = m_bytes.constFind(address); found != m_bytes.constEnd()) {
        return *found;
    }
    auto bytes = decodeDataUrl(address);
    if (!bytes) {
        return std::nullopt;
    }
    // Makes room before inserting, so the capacity is never exceeded. An address is queued only
    // after a miss, which keeps it once in the queue and the two containers in step.
    while (m_order.size() >= kCapacity) {
        m_bytes.remove(m_order.dequeue());
    }
    m_order.enqueue(address);
    m_bytes.insert(address, *bytes);
    return bytes;
}

MenuImage::MenuImage(const std::optional<QString>& address, QWidget* fallback, Qt::AspectRatioMode fit, QWidget* parent)
    : QWidget(parent), m_address(address.value_or(QString()).trimmed()), m_fallback(fallback), m_fit(fit)
{
    setObjectName(QStringLiteral("menuImage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_fallback) {
        layout->addWidget(m_fallback);
    }
    // Last, because an inline picture is decoded right here and decode() may hide the fallback.
    load();
}

MenuImage::~MenuImage()
{
    if (m_reply) {
        // abort() can emit finished() at once; disconnecting first keeps the handler from running
        // on a widget being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void MenuImage::load()
{
    if (m_address.startsWith(QLatin1String("data:"))) {
        if (auto bytes = InlineImageCache::instance().bytesFor(m_address)) {
            m_encoded = std::move(*bytes);
            decode();
        }
        return;
    }
    // Compared as written: "HTTP://" or any other scheme shows the fallback.
    if (!m_address.startsWith(QLatin1String("http://")) && !m_address.startsWith(QLatin1String("https://"))) {
        return;
    }
    QNetworkRequest request{QUrl(m_address)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = pictureNetwork().get(request);
    connect(m_reply, &QNetworkReply::finished, this, [this, reply = m_reply] {
        if (!reply) {
            return;
        }
        reply->deleteLater();
        if (reply->error() == QNetworkReply::NoError &&
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200) {
            m_encoded = reply->readAll();
            decode();
        }
    });
}

void MenuImage::decode()
{
    if (m_encoded.isEmpty()) {
        return;
    }
    const std::optional<int> width = menuImageCacheWidth(this->width(), devicePixelRatioF());
    // A change of height alone decodes nothing. The flag is set even when reading fails, so a
    // broken picture is not tried again at the same width.
    if (m_decoded && width == m_decodeWidth) {
        return;
    }
    m_decoded = true;
    m_decodeWidth = width;
    QBuffer buffer(&m_encoded);
    QImageReader reader(&buffer);
    const QSize own = reader.size();
    if (width && own.isValid() && own.width() > 0) {
        // An 800 x 600 picture at width 180 gets height 135; a 2000 x 4 one would round to 0 and
        // is held at 1.
        const int height = std::max(1, static_cast<int>(std::lround(double(own.height()) * *width / own.width())));
        reader.setScaledSize(QSize(*width, height));
    }
    m_picture = reader.read();
    if (m_fallback) {
        m_fallback->setVisible(m_picture.isNull());
    }
    update();
    emit pictureChanged();
}

void MenuImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    decode();
}

void MenuImage::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(rect());
    const QSizeF drawn = QSizeF(m_picture.size()).scaled(QSizeF(size()), m_fit);
    // With cover, a 180 x 135 picture in a 120 x 120 box is drawn at 160 x 120 from x = -20, and
    // the clip cuts 20 off either side.
    const QRectF target(QPointF((width() - drawn.width()) / 2.0, (height() - drawn.height()) / 2.0), drawn);
    painter.drawImage(target, m_picture);
}

}  // namespace velbay
