#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QWidget>

#include <optional>

class QNetworkReply;

namespace velbay {

// The picture of a product or a category. The address is either a web address ("http://" or "https://",
// exactly so written) fetched over the network, or an inline "data:…;base64," address whose picture travels
// in the menu record. The picture is decoded at the physical width it is drawn at and fills the box as
// `fit` says (the menu asks for cover: the whole box filled, the overflow cropped). The caller's fallback
// shows whenever there is no picture: no or another kind of address, while loading, and on failure.
class MenuImage : public QWidget {
    Q_OBJECT
public:
    MenuImage(const std::optional<QString>& address, QWidget* fallback,
              Qt::AspectRatioMode fit = Qt::KeepAspectRatioByExpanding, QWidget* parent = nullptr);
    ~MenuImage() override;

    bool showsPicture() const { return !m_picture.isNull(); }
    // The pixel width the picture was last decoded at; none for its own size.
    std::optional<int> decodeWidth() const { return m_decodeWidth; }
    // The decoded picture (null while the fallback shows).
    const QImage& picture() const { return m_picture; }

signals:
    // A picture was decoded: a view that draws picture() itself (a grid's delegate) draws it again.
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    void decode();

    QString m_address;
    QWidget* m_fallback;
    Qt::AspectRatioMode m_fit;
    QByteArray m_encoded;
    QImage m_picture;
    std::optional<int> m_decodeWidth;
    bool m_decoded = false;
    QPointer<QNetworkReply> m_reply;
};

// The pixel width at which to decode a picture drawn `maxWidth` logical pixels wide on a display with
// `devicePixelRatio` (1 when unknown): none when the width is unbounded, not a number or not positive.
std::optional<int> menuImageCacheWidth(double maxWidth, std::optional<double> devicePixelRatio);

// The bytes of an inline "data:" address whose header says "base64"; none for any other inline address,
// one without a comma, or broken Base64.
std::optional<QByteArray> decodeDataUrl(const QString& address);

// Decoded inline pictures by address, so that a menu of inline pictures is Base64-decoded once. Bounded:
// when full, the entry added first goes, whether or not it was used a moment ago (a hit changes nothing).
class InlineImageCache {
public:
    static constexpr int kCapacity = 200;

    // The one cache of the program, never cleared.
    static InlineImageCache& instance();

    // The cached bytes of `address`, else its decoded bytes, cached; none when it does not decode.
    std::optional<QByteArray> bytesFor(const QString& address);

    bool contains(const QString& address) const { return m_bytes.contains(address); }
    int size() const { return static_cast<int>(m_bytes.size()); }

private:
    QHash<QString, QByteArray> m_bytes;
    QQueue<QString> m_order;
};

}  // namespace velbay
