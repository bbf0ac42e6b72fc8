#include "core/cloud/cloud_http.h"

#include "core/cloud/cloud_error.h"
#include "core/platform/clock.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <coroutine>
#include <memory>

namespace velbay::cloud {
namespace {

enum class ReplyOutcome { Finished, TimedOut, Gone };

// The unread part of a body handed over in pieces, and the most one piece holds: Qt stops reading the
// connection beyond it.
constexpr qint64 kPieceBufferBytes = 256 << 10;

// Resumes its coroutine once: when the reply finishes (or, with `wakeOnData`, has something to read),
// when the deadline passes, or when the reply is destroyed (its network object went away). The
// resumption is always queued, so the coroutine never runs inside a signal emission or a destructor;
// with `wakeOnData` it always suspends, so the event loop turns between two pieces.
class ReplyAwaiter {
public:
    ReplyAwaiter(QNetworkReply* reply, std::chrono::milliseconds deadline, Clock* clock, bool wakeOnData = false)
        : m_state(std::make_shared<State>())
    {
        m_state->reply = reply;
        m_state->deadline = deadline;
        m_state->clock = clock;
        m_state->wakeOnData = wakeOnData;
    }

    bool await_ready() const noexcept { return !m_state->wakeOnData && m_state->reply->isFinished(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        State* state = m_state.get();
        state->handle = handle;
        state->finished = QObject::connect(state->reply, &QNetworkReply::finished, state->reply,
                                           [state] { state->settle(ReplyOutcome::Finished); });
        if (state->wakeOnData) {
            state->readable = QObject::connect(state->reply, &QIODevice::readyRead, state->reply,
                                               [state] { state->settle(ReplyOutcome::Finished); });
        }
        state->destroyed =
            QObject::connect(state->reply, &QObject::destroyed, [state] { state->settle(ReplyOutcome::Gone); });
        const std::chrono::milliseconds deadline = std::max(state->deadline, std::chrono::milliseconds{0});
        if (state->clock != nullptr) {
            // Lives as long as the state: a late firing after the reply settled finds it settled.
            state->clockTimer =
                state->clock->startTimer(deadline.count(), false, [state] { state->settle(ReplyOutcome::TimedOut); });
        } else {
            state->timer.setSingleShot(true);
            QObject::connect(&state->timer, &QTimer::timeout, [state] { state->settle(ReplyOutcome::TimedOut); });
            state->timer.start(deadline);
        }
        if (state->wakeOnData && (state->reply->isFinished() || state->reply->bytesAvailable() > 0)) {
            state->settle(ReplyOutcome::Finished);
        }
    }

    ReplyOutcome await_resume() const noexcept { return m_state->outcome; }

private:
    // Lives in the suspended coroutine's frame until it is resumed.
    struct State {
        QNetworkReply* reply = nullptr;
        std::chrono::milliseconds deadline{0};
        Clock* clock = nullptr;
        bool wakeOnData = false;
        std::coroutine_handle<> handle;
        QMetaObject::Connection finished;
        QMetaObject::Connection readable;
        QMetaObject::Connection destroyed;
        QTimer timer;
        std::unique_ptr<ClockTimer> clockTimer;
        bool settled = false;
        ReplyOutcome outcome = ReplyOutcome::Finished;

        void settle(ReplyOutcome result)
        {
            if (settled) {
                return;
            }
            settled = true;
            outcome = result;
            QObject::disconnect(finished);
            QObject::disconnect(readable);
            QObject::disconnect(destroyed);
            timer.stop();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [resume = handle] { resume.resume(); }, Qt::QueuedConnection);
        }
    };
    std::shared_ptr<State> m_state;
};

QString transportFailureText(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("the server closed the connection");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("host not found");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("the connection timed out");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("the secure connection failed");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("the network is not available");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("the request was cancelled");
    default:
        if (error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::UnknownProxyError) {
            return QStringLiteral("proxy error");
        }
        return QStringLiteral("network error %1").arg(static_cast<int>(error));
    }
}

}  // namespace

QCoro::Task<HttpAnswer> sendHttp(QNetworkAccessManager* network, HttpRequest request,
                                 std::chrono::milliseconds deadline, Clock* clock)
{
    if (network == nullptr) {
        throw CloudError(codes::Cancelled, QStringLiteral("The request was cancelled."));
    }
    QNetworkRequest networkRequest(QUrl::fromEncoded(request.url.toUtf8()));
    if (!request.contentType.isEmpty()) {
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    }
    if (!request.bearer.isEmpty() || request.sendEmptyBearer) {
        networkRequest.setRawHeader("Authorization", "Bearer " + request.bearer.toUtf8());
    }
    QNetworkReply* reply = network->sendCustomRequest(networkRequest, request.verb, request.body);
    QPointer<QNetworkReply> guard(reply);
    // Shared with the progress handler, which lives as long as the reply.
    const auto tooLarge = std::make_shared<bool>(false);
    if (request.maxBodyBytes > 0) {
        const qint64 limit = request.maxBodyBytes;
        const auto dropWhenTooLarge = [reply, limit, tooLarge](qint64 received, qint64 total) {
            if (received > limit || total > limit) {
                *tooLarge = true;
                reply->abort();
            }
        };
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, dropWhenTooLarge);
    }

    // A 2xx answer's body goes to onBodyPiece as it arrives; any other answer is read whole.
    bool inPieces = static_cast<bool>(request.onBodyPiece);
    bool handingOver = false;
    if (inPieces) {
        // Set once more when the reply has started: a request with a body starts on the next turn of the
        // event loop, and Qt's HTTP thread does not hear of a limit set before that.
        reply->setReadBufferSize(kPieceBufferBytes);
        QMetaObject::invokeMethod(
            reply, [reply] { reply->setReadBufferSize(kPieceBufferBytes); }, Qt::QueuedConnection);
    }
    for (;;) {
        ReplyAwaiter awaiter(reply, deadline, clock, inPieces);
        const ReplyOutcome outcome = co_await awaiter;
        if (outcome == ReplyOutcome::Gone || guard.isNull()) {
            throw CloudError(codes::Cancelled, QStringLiteral("The request was cancelled."));
        }
        if (outcome == ReplyOutcome::TimedOut) {
            reply->abort();
            reply->deleteLater();
            throw CloudError(codes::DeadlineExceeded, QStringLiteral("The cloud service did not answer in time."));
        }
        if (inPieces && !handingOver) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            handingOver = status >= 200 && status < 300;
            inPieces = handingOver;
            if (!handingOver) {
                reply->setReadBufferSize(0);  // read whole, however long
            }
        }
        if (handingOver && reply->bytesAvailable() > 0) {
            std::exception_ptr failure;
            try {
                // Named, not awaited as a temporary: GCC 12 destroys such a temporary twice.
                QCoro::Task<void> taking = request.onBodyPiece(reply->read(kPieceBufferBytes));
                co_await taking;
            } catch (...) {
                failure = std::current_exception();
            }
            if (guard.isNull()) {
                throw CloudError(codes::Cancelled, QStringLiteral("The request was cancelled."));
            }
            if (failure) {
                reply->abort();
                reply->deleteLater();
                std::rethrow_exception(failure);
            }
            continue;
        }
        if (reply->isFinished()) {
            break;
        }
    }
    reply->deleteLater();
    if (*tooLarge) {
        throw CloudError(codes::Unavailable,
                         QStringLiteral("The answer is larger than %1 bytes.").arg(request.maxBodyBytes));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() == 0) {
        throw CloudError(
            codes::Unavailable,
            QStringLiteral("Could not reach the cloud service: %1.").arg(transportFailureText(reply->error())));
    }
    if (handingOver && reply->error() != QNetworkReply::NoError) {
        // Part of the body went out already: the answer must not pass for whole.
        throw CloudError(codes::Unavailable,
                         QStringLiteral("The answer broke off: %1.").arg(transportFailureText(reply->error())));
    }
    co_return HttpAnswer{status.toInt(), handingOver ? QByteArray() : reply->readAll()};
}

}  // namespace velbay::cloud
