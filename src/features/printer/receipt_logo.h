#pragma once

// The logo on top of a receipt, fetched anew for every receipt: a "data:" address (Base64 when its media
// description says "base64", else percent-encoded text) or an http/https address (GET, 6 s, at most 5 MB).
// Any failure - another scheme, no comma in a "data:" address, bad Base64, an answer other than 200, a time
// out, an image that cannot be decoded or is too big to decode - gives a null image: the receipt is then
// printed without a logo, never failed.
#include <QCoro/QCoroTask>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>

#include <chrono>

namespace velbay {

inline constexpr std::chrono::milliseconds kLogoDeadline{6'000};
inline constexpr qint64 kMaxLogoBytes = 5 * 1024 * 1024;

// Never throws. `network` may be null (then only "data:" logos load).
QCoro::Task<QImage> tryLoadLogo(QString url, QPointer<QNetworkAccessManager> network,
                                std::chrono::milliseconds deadline = kLogoDeadline);

// The first frame of an encoded image, within Qt's allocation limit; null when it cannot be decoded.
QImage decodeLogo(const QByteArray& bytes);

}  // namespace velbay
