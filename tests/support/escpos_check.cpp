/*
 * Checks print jobs in two independent ways. One hands the bytes to a Node script built on the
 * npos package and returns its JSON; the other decodes them in process and measures each printed
 * row against the paper. The first needs tools that may not be installed and then gives no result
 * or throws, depending on the CI variable; the second always runs.
 */
#include "support/escpos_check.h"

#include "test-printer/escpos_decoder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>

namespace velbay::test {

namespace {

// CI services set CI to "true", "1", "yes" or their own words; only an unset, empty or plainly false value
// means a developer's machine, where a missing checker is a reason to skip.
bool underCi()
{
    // Trimmed and lowercased first, so " False " counts as false.
    const QString value = qEnvironmentVariable("CI").trimmed().toLower();
    return !value.isEmpty() && value != QStringLiteral("false") && value != QStringLiteral("0") &&
           value != QStringLiteral("no") && value != QStringLiteral("off");
}

}  // namespace

std::optional<nlohmann::json> decodeWithNpos(const QByteArray& job)
{
    return decodeWithNposIn(QStringLiteral(VELBAY_ESCPOS_CHECK_DIR), job);
}

std::optional<nlohmann::json> decodeWithNposIn(const QString& checkerDir, const QByteArray& job)
{
    const QDir checker(checkerDir);
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const bool installed = !node.isEmpty() &&
                           QFile::exists(checker.filePath(QStringLiteral("node_modules/npos/package.json"))) &&
                           QFile::exists(checker.filePath(QStringLiteral("node_modules/iconv-lite/package.json")));
    if (!installed) {
        // Throwing here keeps a CI run from passing with the check silently left out; elsewhere
        // the empty result lets the caller skip.
        if (underCi()) {
            throw std::runtime_error("the ESC/POS checker is not installed in " + checkerDir.toStdString() +
                                     " (scripts/install-deps installs it); under CI it must run");
        }
        return std::nullopt;
    }
    QTemporaryFile file;
    if (!file.open() || file.write(job) != job.size()) {
        return std::nullopt;
    }
    // Node reads the file by name from another process, so buffered bytes must be written out
    // first. The file is removed when `file` goes out of scope, which is after the script has
    // ended.
    file.flush();
    QProcess process;
    process.start(node, {checker.filePath(QStringLiteral("decode.js")), file.fileName()});
    // A node that cannot be started ends up here as well, because waitForFinished then returns
    // false.
    if (!process.waitForFinished(60'000) || process.exitCode() != 0) {
        throw std::runtime_error("decode.js failed: " + process.readAllStandardError().toStdString());
    }
    return nlohmann::json::parse(process.readAllStandardOutput().toStdString());
}

testing::AssertionResult rowsFitThePaper(const QByteArray& job, int paperWidthChars)
{
    const testprinter::EscPosDecoding decoding = testprinter::decodeEscPos(job);
    if (decoding.error) {
        return testing::AssertionFailure() << "the job does not read: " << decoding.error->toStdString();
    }
    int sizeWidth = 1;        // GS !: the width factor in its high nibble
    bool modeDouble = false;  // ESC !: bit 5, double width
    int cells = 0;
    QString row;
    QStringList tooWide;
    // Judges a finished row and starts the next. A row that exactly fills the paper passes: on 48
    // cells, 48 fit and 49 do not.
    const auto endRow = [&] {
        if (cells > paperWidthChars) {
            tooWide.append(QStringLiteral("\"%1\" (%2 cells)").arg(row).arg(cells));
        }
        cells = 0;
        row.clear();
    };
    for (const testprinter::EscPosItem& item : decoding.items) {
        if (item.kind == testprinter::EscPosItem::Kind::Command) {
            // Read as unsigned, so that an argument byte above 127 does not turn negative.
            const int n = item.args.isEmpty() ? 0 : static_cast<unsigned char>(item.args.at(0));
            if (item.name == QStringLiteral("ESC @")) {
                sizeWidth = 1;
                modeDouble = false;
            } else if (item.name == QStringLiteral("GS !")) {
                // The nibble holds the factor less one: 0x11 gives 1 + 1 = 2, 0x00 gives 1.
                sizeWidth = ((n >> 4) & 0x07) + 1;
            } else if (item.name == QStringLiteral("ESC !")) {
                modeDouble = (n & 0x20) != 0;
            }
            // Commands never end a row, so a row whose style changes midway is still counted as
            // one, each part at its own width.
            continue;
        }
        if (item.kind != testprinter::EscPosItem::Kind::Text) {
            continue;
        }
        // The two width settings do not multiply: factor 2 with double mode is 2 cells, not 4, so
        // 24 such characters fill 48 cells.
        const int cellsPerCharacter = std::max(sizeWidth, modeDouble ? 2 : 1);
        for (const QChar c : item.decoded) {
            if (c == u'\n') {
                endRow();
                continue;
            }
            row += c;
            cells += cellsPerCharacter;
        }
    }
    // The last row may lack a line feed and would otherwise go unchecked; an empty one counts 0
    // cells.
    endRow();
    if (tooWide.isEmpty()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "rows wider than " << paperWidthChars
                                       << " cells: " << tooWide.join(QStringLiteral(", ")).toStdString();
}

}  // namespace velbay::test
