// How the back end reads the head of a request: what it accepts, where it waits for more, and what it
// refuses before reading further.
#include "local-backend/http_framing.h"

#include <gtest/gtest.h>

namespace velbay::backend {
namespace {

// Limits low enough for a few hundred bytes to pass them. The two body limits differ so that a
// test can tell which one was applied: 101 bytes posted to /f are too many, while 500 bytes put
// under /emulator/v1/ are accepted.
HttpLimits smallLimits()
{
    HttpLimits limits;
    limits.headBytes = 256;
    limits.bodyBytes = 100;
    limits.adminBodyBytes = 1000;
    return limits;
}

TEST(HttpFramingTest, AcceptsWholeHeadsAndWaitsForPartOnes)
{
    const QByteArray request =
        "POST /p/r/pinSignIn?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n"
        "X-Twice: a\r\nx-twice: b\r\n\r\n{}";
    const auto read = readHttpHead(request, smallLimits());
    ASSERT_TRUE(std::holds_alternative<HttpHead>(read));
    const auto& head = std::get<HttpHead>(read);
    EXPECT_EQ(head.method, "POST");
    EXPECT_EQ(head.target, "/p/r/pinSignIn?x=1");
    EXPECT_EQ(head.contentLength, 2);
    // The head ends after its blank line. The two bytes left out are the body "{}", which shares
    // the buffer with the head but is not counted in it.
    EXPECT_EQ(head.headLength, request.size() - 2);
    EXPECT_EQ(head.headers.value("host"), "127.0.0.1");
    // Names are looked up in lower case, so X-Twice and x-twice are one header, and the later
    // value replaces the earlier one.
    EXPECT_EQ(head.headers.value("x-twice"), "b");
    EXPECT_TRUE(head.keepAlive);

    // Each shorter piece must ask for more, from the empty buffer up to a head that lacks only its
    // last line feed. The loop stops before headLength, where the head is whole.
    for (qsizetype cut = 0; cut < head.headLength; ++cut) {
        EXPECT_TRUE(std::holds_alternative<HttpNeedMore>(readHttpHead(request.left(cut), smallLimits()))) << cut;
    }

    struct Case {
        const char* name;
        QByteArray head;
        bool keepAlive;
        bool expectsContinue;
    };
    // Without a Connection header the version decides: 1.1 stays open and 1.0 closes. The header
    // overrides that in either direction, whatever its case, and "close" counts even as the second
    // item of a list.
    const Case cases[] = {
        {"empty lines before the request", "\r\n\r\nGET / HTTP/1.1\r\n\r\n", true, false},
        {"HTTP/1.0 closes by default", "GET / HTTP/1.0\r\n\r\n", false, false},
        {"HTTP/1.0 asking to stay", "GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true, false},
        {"HTTP/1.1 asking to close", "GET / HTTP/1.1\r\nConnection: TE, close\r\n\r\n", false, false},
        {"a client waiting for the go-ahead",
         "PUT /emulator/v1/x HTTP/1.1\r\nContent-Length: 500\r\nExpect: 100-Continue\r\n\r\n", true, true},
    };
    for (const Case& c : cases) {
        const auto result = readHttpHead(c.head, smallLimits());
        ASSERT_TRUE(std::holds_alternative<HttpHead>(result)) << c.name;
        EXPECT_EQ(std::get<HttpHead>(result).keepAlive, c.keepAlive) << c.name;
        EXPECT_EQ(std::get<HttpHead>(result).expectsContinue, c.expectsContinue) << c.name;
        // The empty lines skipped in the first case count too: headLength runs from the start of
        // the buffer, not from the request line.
        EXPECT_EQ(std::get<HttpHead>(result).headLength, c.head.size()) << c.name;
    }
}

TEST(HttpFramingTest, RefusesWhatItWillNotRead)
{
    struct Case {
        const char* name;
        QByteArray received;
        int status;
    };
    // The declared bodies are one byte past their limits, 101 against 100 and 1001 against 1000,
    // and no body follows, so the refusal rests on the head alone. Transfer-Encoding gives 501
    // even beside a valid length. The control character case passes its size, 26, because a
    // QByteArray made from a plain literal would end at the zero byte.
    const Case cases[] = {
        {"a head over the limit, unfinished", "GET / HTTP/1.1\r\nX: " + QByteArray(300, 'x'), 431},
        {"a head over the limit, whole", "GET / HTTP/1.1\r\nX: " + QByteArray(300, 'x') + "\r\n\r\n", 431},
        {"a body over the limit", "POST /f HTTP/1.1\r\nContent-Length: 101\r\n\r\n", 413},
        {"an admin body over its own limit", "PUT /emulator/v1/docs/a/b HTTP/1.1\r\nContent-Length: 1001\r\n\r\n", 413},
        {"a length that is not a number", "POST /f HTTP/1.1\r\nContent-Length: 1e2\r\n\r\n", 400},
        {"a negative length", "POST /f HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"a length past any integer", "POST /f HTTP/1.1\r\nContent-Length: 9999999999999999999999\r\n\r\n", 400},
        {"two lengths that differ", "POST /f HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
        {"a chunked body", "POST /f HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
        {"a length and a chunked body", "POST /f HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
         501},
        {"a bare line feed", "GET / HTTP/1.1\nHost: x\r\n\r\n", 400},
        {"a folded header", "GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n", 400},
        {"a space before the colon", "GET / HTTP/1.1\r\nContent-Length : 5\r\n\r\n", 400},
        {"a control character in a value", QByteArray("GET / HTTP/1.1\r\nX: a\0b\r\n\r\n", 26), 400},
        {"a carriage return alone", "GET / HTTP/1.1\r\nX: a\rContent-Length: 5\r\n\r\n", 400},
        {"a method that is not a word", "G(T / HTTP/1.1\r\n\r\n", 400},
        {"a target with a space", "GET /a b HTTP/1.1\r\n\r\n", 400},
        {"an absolute target", "GET http://x/ HTTP/1.1\r\n\r\n", 400},
        {"HTTP/2 in plain text", "GET / HTTP/2.0\r\n\r\n", 505},
        {"an expectation other than continue", "POST /f HTTP/1.1\r\nExpect: 200-ok\r\n\r\n", 417},
    };
    for (const Case& c : cases) {
        const auto result = readHttpHead(c.received, smallLimits());
        // Has to stop the test on a mismatch, since std::get on another alternative throws.
        ASSERT_TRUE(std::holds_alternative<HttpRefusal>(result)) << c.name;
        EXPECT_EQ(std::get<HttpRefusal>(result).status, c.status) << c.name;
    }
}

TEST(HttpFramingTest, AnswersCarryTheirLengthAndWhetherTheConnectionStays)
{
    EXPECT_EQ(
        httpResponse(200, "application/json", "{}", true, true),
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: keep-alive\r\n\r\n{}");
    // Both flags are turned off here: the connection closes and the body is left out, yet
    // Content-Length still gives 2, the size of the body passed in.
    EXPECT_EQ(httpResponse(413, "application/json", "{}", false, false),
              "HTTP/1.1 413 Content Too Large\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: "
              "close\r\n\r\n");
}

}  // namespace
}  // namespace velbay::backend
