// Every colour and style of the till is written in src/shared/theme: a widget picks its style by object
// name or "role", and a colour that a rule picks at run time goes through the theme's helpers. A style
// sheet or a #rrggbb colour anywhere else is a second theme that drifts from the first. This test reads
// every source file under src/ and fails on either, naming the file and line.
#include "support/source_tree.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The lines (1-based) of `source` that set a style sheet or write a #rrggbb colour.
QList<int> styleLinesOutsideTheme(const QString& source)
{
    static const QRegularExpression styleWritten(QStringLiteral("setStyleSheet|#[0-9A-Fa-f]{6}"));
    QList<int> lines;
    const QStringList all = source.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (styleWritten.match(all[i]).hasMatch()) {
            lines.append(static_cast<int>(i) + 1);
        }
    }
    return lines;
}

TEST(ThemeStyles, AStyleSheetOrAColourLiteralIsFoundOnItsLine)
{
    struct Case {
        const char* source;
        QList<int> lines;
    };
    const Case cases[] = {
        {"label->setStyleSheet(QStringLiteral(\"color: red;\"));", {1}},
        {"setStyleSheet(kSheetStyle);", {1}},
        {"const QColor accent(\"#4F46E5\");", {1}},
        {"\"QLabel { color: #64748b; }\"", {1}},
        {"// #EEF2FF is the strip's wash", {1}},
        {"int a;\nQColor c{\"#ecfdf5aa\"};\nint b;", {2}},
        // Not styles: preprocessor lines, short or non-hex marks, named colours, the theme's helpers.
        {"#include \"shared/theme/app_theme.h\"\n#define X 1\n#ifdef Y\n#endif", {}},
        {"QColor c(\"#FFF\");", {}},
        {"const QString tag = \"#table\";", {}},
        {"AppTheme::tintText(label, AppTheme::error);", {}},
        {"label->setProperty(\"role\", \"muted\");", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(styleLinesOutsideTheme(QString::fromUtf8(c.source)), c.lines) << c.source;
    }
}

TEST(ThemeStyles, NoSourceFileOutsideTheThemeSetsAStyleSheetOrWritesAColour)
{
    // The tests' source folder comes from the test library's own definition; the repository is above it.
    const QDir root(QStringLiteral(QT_TESTCASE_SOURCEDIR "/.."));
    const QString theme = root.filePath(QStringLiteral("src/shared/theme/"));
    int files = 0;
    QStringList findings;
    for (const QString& path : velbay::test::sourceFilesUnder(root, {QStringLiteral("src")})) {
        if (path.startsWith(theme)) {
            continue;
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        for (const int line : styleLinesOutsideTheme(QString::fromUtf8(file.readAll()))) {
            findings.append(root.relativeFilePath(path) + QLatin1Char(':') + QString::number(line));
        }
    }
    EXPECT_GT(files, 100) << "the source tree was not found under " << root.absolutePath().toStdString();
    EXPECT_TRUE(findings.isEmpty()) << "move these styles into src/shared/theme:\n"
                                    << findings.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
