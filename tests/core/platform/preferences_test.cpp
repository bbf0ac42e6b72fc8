/*
 * Runs Preferences against real files in temporary directories, to check both what is stored and
 * who may read it. Values are written through one object and read back through another on the same
 * path, so the file itself is what gets tested. Further tests look at the permission bits of the
 * file and of the folders made for it, and at the error raised when a write cannot reach the disk.
 */
#include "core/platform/preferences.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace velbay {
namespace {

TEST(PreferencesTest, ValuesSurviveAReopenExactly)
{
    QTemporaryDir directory;
    // The nested folder does not exist yet, so Preferences has to make it.
    const QString path = directory.filePath(QStringLiteral("nested/preferences.ini"));
    // Quotes, commas, semicolons, brackets, equals signs and outer spaces have a meaning in INI
    // files and must come back unchanged. The empty string must come back as a value, since an
    // empty optional does not equal any string.
    const QStringList values{
        QStringLiteral("ar"),
        QStringLiteral(R"([{"id":"u1","name":"Mona, cashier","pinHash":"$2b$10$abc"}])"),
        QStringLiteral("مطعم \"النيل\" ; = [x]"),
        QStringLiteral("  padded  "),
        QString(),
    };
    {
        // Lives in its own scope, so it is destroyed before the file is opened again.
        Preferences preferences(path);
        for (int i = 0; i < values.size(); ++i) {
            preferences.setString(QStringLiteral("velbay.key%1").arg(i), values[i]);
        }
        preferences.setString(QStringLiteral("velbay.gone"), QStringLiteral("x"));
        preferences.remove(QStringLiteral("velbay.gone"));
    }
    Preferences reopened(path);
    for (int i = 0; i < values.size(); ++i) {
        EXPECT_EQ(reopened.string(QStringLiteral("velbay.key%1").arg(i)), values[i]) << i;
    }
    EXPECT_FALSE(reopened.string(QStringLiteral("velbay.gone")).has_value());
    EXPECT_FALSE(reopened.contains(QStringLiteral("velbay.gone")));
    EXPECT_EQ(QFile::permissions(path) &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

TEST(PreferencesTest, TheFileIsItsUsersOnlyFromTheStart)
{
    constexpr auto othersAccess =
        QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    QTemporaryDir directory;
    const QString fresh = directory.filePath(QStringLiteral("fresh.ini"));
    Preferences created(fresh);
    // Opening alone must create the file: nothing has been set yet.
    ASSERT_TRUE(QFile::exists(fresh));
    EXPECT_EQ(QFile::permissions(fresh) & othersAccess, QFileDevice::Permissions());

    // A file left readable by an earlier version is closed to others when it is opened.
    const QString earlier = directory.filePath(QStringLiteral("earlier.ini"));
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nvelbay.locale=ar\n");
    file.close();
    // Set explicitly, because the mode a new file gets depends on the umask of the process.
    ASSERT_TRUE(
        QFile::setPermissions(earlier, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    Preferences reopened(earlier);
    EXPECT_EQ(QFile::permissions(earlier) & othersAccess, QFileDevice::Permissions());
    EXPECT_EQ(reopened.string(QStringLiteral("velbay.locale")), QStringLiteral("ar"));
}

// The cached staff list sits in the folders made for it: those are closed to others too, while a folder
// that was there before keeps its mode.
TEST(PreferencesTest, TheFoldersItMakesAreItsUsersOnly)
{
    QTemporaryDir directory;
    const auto before = QFile::permissions(directory.path());
    Preferences preferences(directory.filePath(QStringLiteral("data/velbay/preferences.ini")));
    // Both levels are checked, as closing only the innermost folder would leave the outer one
    // open. The execute bits count too: on a folder they grant passage to what lies inside.
    for (const char* folder : {"data", "data/velbay"}) {
        EXPECT_EQ(QFile::permissions(directory.filePath(QString::fromLatin1(folder))) &
                      (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                       QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                  QFileDevice::Permissions())
            << folder;
    }
    EXPECT_EQ(QFile::permissions(directory.path()), before);
}

TEST(PreferencesTest, AWriteThatCannotReachTheFileThrows)
{
    QTemporaryDir directory;
    // A file where the folder should be: nothing can be created below it, whoever runs the test.
    const QString blocker = directory.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    Preferences preferences(blocker + QStringLiteral("/preferences.ini"));
    // The constructor above must not throw on the unusable path; the error surfaces at the write.
    EXPECT_THROW(preferences.setString(QStringLiteral("velbay.locale"), QStringLiteral("en")), PreferencesError);
    EXPECT_THROW(preferences.setString(QStringLiteral("bad/key"), QStringLiteral("x")), PreferencesError);
}

}  // namespace
}  // namespace velbay
