/*
 * Parses the head of an HTTP request from the bytes received so far and composes whole responses.
 * readHttpHead keeps no state between calls: it starts again at the first byte, so a caller
 * repeats it with a longer buffer until it gives a head or a refusal. It checks the line endings,
 * then the request line, then each header, and last what the headers ask for together. The body is
 * left in the buffer; headLength and contentLength tell the caller where it lies.
 */
#include "local-backend/http_framing.h"

#include <QByteArrayList>

namespace velbay::backend {
namespace {

constexpr QByteArrayView kEndOfHead = "\r\n\r\n";
constexpr qsizetype kMaxMethodLength = 16;
constexpr qsizetype kMaxLengthDigits = 18;  // below 2^63 whatever the digits

HttpRefusal refusal(int status, const char* message)
{
    return {status, QByteArray(message)};
}

// The characters of a header name or method (RFC 9110 "token").
bool isTokenCharacter(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    if (text.isEmpty()) {
        return false;
    }
    for (const char c : text) {
        if (!isTokenCharacter(c)) {
            return false;
        }
    }
    return true;
}

// Visible characters, spaces and tabs: no control characters, which could end a line early elsewhere.
bool isFieldValue(QByteArrayView text)
{
    for (const char c : text) {
        // The cast keeps bytes from 0x80 up from comparing as negative where char is signed, so
        // UTF-8 text in a value passes.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

// A request target in origin form: "/", then visible characters only.
bool isOriginForm(QByteArrayView target)
{
    if (!target.startsWith('/')) {
        return false;
    }
    for (const char c : target) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            return false;
        }
    }
    return true;
}

// Entries are compared whole and without regard to case: "Keep-Alive, Upgrade" holds "keep-alive",
// while "closed" does not count as "close".
bool hasToken(const QByteArray& list, QByteArrayView token)
{
    for (const QByteArray& entry : list.split(',')) {
        if (entry.trimmed().compare(token, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::variant<HttpNeedMore, HttpHead, HttpRefusal> readHttpHead(const QByteArray& received, const HttpLimits& limits)
{
    // Empty lines before a request are allowed and skipped.
    qsizetype start = 0;
    while (received.mid(start, 2) == "\r\n") {
        start += 2;
    }
    const qsizetype end = received.indexOf(kEndOfHead, start);
    // The offset runs from the start of the buffer, so skipped empty lines count towards the
    // limit. A head that ends beyond the limit also means a buffer larger than the limit, so the
    // check inside refuses it; HttpNeedMore is left for an unfinished head that may still fit.
    if (end < 0 || end + kEndOfHead.size() > limits.headBytes) {
        if (received.size() > limits.headBytes) {
            return refusal(431, "The request head is too large.");
        }
        return HttpNeedMore{};
    }

    HttpHead head;
    // Includes the skipped empty lines, so it can be used directly as the body's offset in the
    // received bytes.
    head.headLength = end + kEndOfHead.size();
    // Every line ends with CR LF; a bare LF would split the head differently for another reader.
    QByteArrayList lines = received.mid(start, end - start).split('\n');
    // The last line is left out because its CR LF belongs to the end-of-head mark, which was cut
    // off: "GET / HTTP/1.1\r\nA: b" splits into "GET / HTTP/1.1\r" and "A: b".
    for (qsizetype index = 0; index + 1 < lines.size(); ++index) {
        if (!lines[index].endsWith('\r')) {
            return refusal(400, "Lines of a request head end with CR LF.");
        }
        lines[index].chop(1);
    }

    // Splitting at every single space makes a doubled space yield an empty fourth part, which the
    // count then refuses.
    const QByteArrayList requestLine = lines[0].split(' ');
    if (requestLine.size() != 3) {
        return refusal(400, "The request line is not \"METHOD target HTTP/1.1\".");
    }
    head.method = requestLine[0];
    head.target = requestLine[1];
    if (head.method.size() > kMaxMethodLength || !isToken(head.method) || !isOriginForm(head.target)) {
        return refusal(400, "The request line is not \"METHOD target HTTP/1.1\".");
    }
    const QByteArray& version = requestLine[2];
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        return refusal(505, "Only HTTP/1.1 and HTTP/1.0 are spoken here.");
    }

    bool lengthSeen = false;
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QByteArray& line = lines[index];
        // No colon gives -1 and an empty name gives 0; the test below refuses both.
        const qsizetype colon = line.indexOf(':');
        // A continuation line (obsolete folding) or a space before the colon could be read differently
        // by another reader of the same bytes.
        if (colon <= 0 || !isToken(QByteArrayView(line).first(colon))) {
            return refusal(400, "A header line is malformed.");
        }
        const QByteArray name = line.first(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (!isFieldValue(value)) {
            return refusal(400, "A header value holds control characters.");
        }
        if (name == "content-length") {
            // Digits are checked by hand because toLongLong would also take a sign such as "+5".
            // The length cap comes first, so the conversion cannot overflow.
            bool ok = value.size() <= kMaxLengthDigits && !value.isEmpty();
            for (const char c : value) {
                ok = ok && c >= '0' && c <= '9';
            }
            const qsizetype length = ok ? value.toLongLong() : -1;
            // A repeated Content-Length passes only if the numbers agree: "5" and "05" do, "5" and
            // "6" do not. Two different lengths would leave the end of the body open to dispute.
            if (!ok || (lengthSeen && length != head.contentLength)) {
                return refusal(400, "Content-Length is malformed.");
            }
            lengthSeen = true;
            head.contentLength = length;
        }
        head.headers.insert(name, value);
    }

    // Checked after the loop, so the order of headers does not matter. If such a request went on,
    // its body would be measured by contentLength alone, and chunk bytes could be taken for the
    // next request.
    if (head.headers.contains("transfer-encoding")) {
        return refusal(501, "Transfer-Encoding is not accepted here; send the body with a Content-Length.");
    }
    if (const auto expectation = head.headers.find("expect"); expectation != head.headers.end()) {
        if (expectation->compare("100-continue", Qt::CaseInsensitive) != 0) {
            return refusal(417, "Only the expectation 100-continue is met here.");
        }
        head.expectsContinue = true;
    }
    // The declared length is enough to refuse, before the body has to arrive. With the default
    // limits, 2 MiB is accepted under "/emulator/" and refused on every other path.
    const qsizetype bodyLimit = head.target.startsWith("/emulator/") ? limits.adminBodyBytes : limits.bodyBytes;
    if (head.contentLength > bodyLimit) {
        return refusal(413, "The request body is too large.");
    }
    const QByteArray connection = head.headers.value("connection");
    // The default depends on the version: 1.1 stays open unless "close" is asked for, 1.0 closes
    // unless "keep-alive" is.
    head.keepAlive = version == "HTTP/1.1" ? !hasToken(connection, "close") : hasToken(connection, "keep-alive");
    return head;
}

QByteArray httpResponse(int status, const QByteArray& contentType, const QByteArray& body, bool withBody,
                        bool keepAlive)
{
    static const QHash<int, QByteArray> reasons = {
        {100, "Continue"},
        {200, "OK"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {413, "Content Too Large"},
        {417, "Expectation Failed"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {503, "Service Unavailable"},
        {505, "HTTP Version Not Supported"},
    };
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasons.value(status, "Status") + "\r\n";
    if (!contentType.isEmpty()) {
        response += "Content-Type: " + contentType + "\r\n";
    }
    // Written even for an empty body, since on a kept-alive connection the client finds the end of
    // the answer by it.
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    response += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (withBody) {
        response += body;
    }
    return response;
}

}  // namespace velbay::backend
