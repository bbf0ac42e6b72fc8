// Menu pictures: inline pictures decoded once into a bounded first-in-first-out cache, web pictures only
// from addresses that say http or https, and every picture decoded at the width it is drawn at.
#include "shared/widgets/menu_image_view.h"

#include "support/emulator_container.h"
#include "support/http_stub.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velbay {
namespace {

// Encodes a plain one-colour picture in memory, so the tests know its exact size without needing a
// file. The buffer writes straight into bytes, which is complete once save() returns.
QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString dataUrl(const QByteArray& bytes)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

TEST(InlineImageCache, DropsTheOldestAdditionFirstAndAHitChangesNothing)
{
    InlineImageCache cache;
    // Gives a different address for each number, whose decoded bytes are the number's digits. They
    // are not pictures, which shows that the cache stores bytes without looking at what they hold.
    const auto address = [](int i) {
        return QStringLiteral("data:text/plain;base64,") + QString::fromLatin1(QByteArray::number(i).toBase64());
    };
    for (int i = 0; i < InlineImageCache::kCapacity; ++i) {
        ASSERT_EQ(cache.bytesFor(address(i)), QByteArray::number(i));
    }
    EXPECT_EQ(cache.size(), 200);
    EXPECT_EQ(cache.bytesFor(address(0)), QByteArray("0"));  // a hit, not a new entry
    EXPECT_EQ(cache.size(), 200);

    // One addition beyond the capacity of 200 pushes out exactly one entry. Address 0 was read
    // just before, so a cache ordered by last use would have dropped address 1 instead.
    cache.bytesFor(address(200));
    EXPECT_FALSE(cache.contains(address(0)));  // shown a moment ago, and still the first one stored
    EXPECT_TRUE(cache.contains(address(1)));
    EXPECT_TRUE(cache.contains(address(200)));
    EXPECT_EQ(cache.size(), 200);

    // What does not decode is never stored.
    for (const char* bad : {"data:text/plain,hello", "data:image/png;base64", "data:image/png;base64,@@@"}) {
        // The three addresses fail in different ways: no base64 marker, no comma before the data,
        // and characters outside the base64 alphabet.
        EXPECT_EQ(cache.bytesFor(QString::fromLatin1(bad)), std::nullopt) << bad;
        EXPECT_FALSE(cache.contains(QString::fromLatin1(bad))) << bad;
    }
    // Address 1 is now the oldest entry, so it would be gone if a failed address had taken a slot.
    EXPECT_TRUE(cache.contains(address(1)));
}

TEST(MenuImageCacheWidth, IsThePhysicalWidthOfABoundedBox)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // The width is multiplied by the pixel ratio and rounded: 100 * 1.5 = 150 and 10.5 becomes 11.
    // A missing ratio counts as 1. Where no whole pixel is left, as with 0.4, or the width is not
    // finite, there is no decode width.
    const struct {
        double width;
        std::optional<double> ratio;
        std::optional<int> expected;
    } cases[] = {
        {100, 1.5, 150},
        {100, std::nullopt, 100},
        {10.5, 1.0, 11},
        {0.4, 1.0, std::nullopt},
        {0, 2.0, std::nullopt},
        {-10, 1.0, std::nullopt},
        {infinity, 1.0, std::nullopt},
        {std::nan(""), 1.0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menuImageCacheWidth(c.width, c.ratio), c.expected) << c.width;
    }
}

class MenuImageTest : public ::testing::Test {
protected:
    // A view whose fallback is a letter placeholder, as the menu cards use.
    std::unique_ptr<MenuImage> view(const std::optional<QString>& address, int width = 100)
    {
        auto image = std::make_unique<MenuImage>(address, new QLabel(QStringLiteral("E")));
        image->resize(width, width);
        image->show();
        return image;
    }
    // Visibility is asked relative to the image, so the answer depends on whether the image has
    // hidden its label and not on the state of the window around it.
    static bool fallbackShown(const MenuImage& image) { return image.findChild<QLabel*>()->isVisibleTo(&image); }
};

TEST_F(MenuImageTest, InlinePicturesAreDecodedOnceAtTheDrawnWidth)
{
    const QString address = dataUrl(pngOf(400, 200));
    // The cache instance is shared by the whole process. The address has to be absent first, or
    // finding it later would not prove that this view stored it.
    ASSERT_FALSE(InlineImageCache::instance().contains(address));
    const auto first = view(QStringLiteral("  ") + address + QStringLiteral("\n"));
    EXPECT_TRUE(first->showsPicture());
    EXPECT_FALSE(fallbackShown(*first));
    EXPECT_EQ(first->decodeWidth(), 100);
    // The height follows the width: 400 x 200 drawn 100 wide becomes 100 x 50.
    EXPECT_EQ(first->picture().size(), QSize(100, 50));
    EXPECT_TRUE(InlineImageCache::instance().contains(address));  // trimmed, then stored

    // Same address, other width: the stored bytes are decoded again at 60, not scaled from the
    // first view's picture.
    const auto second = view(address, 60);
    EXPECT_TRUE(second->showsPicture());
    EXPECT_EQ(second->picture().width(), 60);

    for (const std::optional<QString>& none : {std::optional<QString>(), std::optional<QString>(QStringLiteral("   ")),
                                               std::optional<QString>(QStringLiteral("data:image/png,notbase64")),
                                               std::optional<QString>(dataUrl("not a picture"))}) {
        const auto image = view(none);
        EXPECT_FALSE(image->showsPicture());
        EXPECT_TRUE(fallbackShown(*image));
    }
}

TEST_F(MenuImageTest, WebPicturesComeOnlyFromHttpOrHttpsAsWritten)
{
    test::HttpStub server;
    server.answer(200, pngOf(300, 300), "image/png");
    server.answerPath("/missing", 404, "no");
    const QString origin = server.origin();  // http://127.0.0.1:PORT

    const auto loading = view(origin + QStringLiteral("/img/a.png"));
    EXPECT_TRUE(fallbackShown(*loading));  // while it loads
    ASSERT_TRUE(test::waitUntil([&] { return loading->showsPicture(); }));
    EXPECT_FALSE(fallbackShown(*loading));
    EXPECT_EQ(loading->picture().width(), 100);

    const auto missing = view(origin + QStringLiteral("/missing.png"));
    ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() == 2; }));
    // The condition is never true, so this is a plain pause of 100 ms that gives the 404 time to
    // arrive and be handled.
    test::waitUntil([] { return false; }, 100);
    EXPECT_FALSE(missing->showsPicture());
    EXPECT_TRUE(fallbackShown(*missing));

    // The upper-case HTTP address points at a picture the server would deliver, so only its
    // spelling can keep it from loading.
    for (const QString& other :
         {QString(origin).replace(QStringLiteral("http://"), QStringLiteral("HTTP://")) + QStringLiteral("/img/a.png"),
          QString(origin).replace(QStringLiteral("http://"), QStringLiteral("ftp://")) + QStringLiteral("/img/a.png"),
          QStringLiteral("file:///tmp/a.png")}) {
        const auto image = view(other);
        test::waitUntil([] { return false; }, 50);
        EXPECT_FALSE(image->showsPicture()) << other.toStdString();
        EXPECT_TRUE(fallbackShown(*image));
    }
    EXPECT_EQ(server.requests().size(), 2);  // none for the other schemes
}

}  // namespace
}  // namespace velbay
