// GCC 12 destroys a closure or a braced temporary written inside the full expression of a co_await twice
// (its captures or members are freed twice: heap corruption that shows in the optimised build only).
// Every closure and every braced argument handed to an awaited call is therefore named first:
//
//     const auto job = [=](Sql& sql) { ... };
//     co_await db.run(job);
//     const OrderRequestInput input{.tenantId = tenantId, ...};
//     co_await inventory.createOrderRequest(input);
//
// This test reads every source file of the repository and fails on any closure-making expression (a
// lambda, std::bind, std::bind_front) or braced temporary inside a statement that co_awaits. A braced
// temporary of a type with nothing to destroy (a duration, a number) is let through by its type name.
#include "support/source_tree.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The source with comments, string and character literals blanked out (line breaks kept), so that
// only code is searched and positions still map to lines.
QString codeOnly(const QString& source)
{
    QString code = source;
    const qsizetype size = code.size();
    const auto blank = [&code](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to && i < code.size(); ++i) {
            if (code[i] != QLatin1Char('\n')) {
                code[i] = QLatin1Char(' ');
            }
        }
    };
    qsizetype i = 0;
    while (i < size) {
        const QChar c = source[i];
        const QChar next = i + 1 < size ? source[i + 1] : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            const qsizetype end = source.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? size : end;
            blank(i, stop);
            i = stop;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = source.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? size : end + 2;
            blank(i, stop);
            i = stop;
        } else if (c == QLatin1Char('R') && next == QLatin1Char('"') && (i == 0 || !isIdentifierChar(source[i - 1]))) {
            const qsizetype open = source.indexOf(QLatin1Char('('), i + 2);
            const QString closing = QLatin1Char(')') + source.mid(i + 2, open - i - 2) + QLatin1Char('"');
            const qsizetype end = open < 0 ? -1 : source.indexOf(closing, open);
            const qsizetype stop = end < 0 ? size : end + closing.size();
            blank(i + 1, stop);
            i = stop;
        } else if (c == QLatin1Char('"') || (c == QLatin1Char('\'') && (i == 0 || !source[i - 1].isDigit()))) {
            qsizetype j = i + 1;
            while (j < size && source[j] != c && source[j] != QLatin1Char('\n')) {
                j += source[j] == QLatin1Char('\\') ? 2 : 1;
            }
            blank(i + 1, j);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return code;
}

bool isOpening(QChar c)
{
    return c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{');
}

bool isClosing(QChar c)
{
    return c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}');
}

// Whether the code from `at` on (after spaces) starts a statement rather than going on with an
// expression: a '}' that a word or a brace follows closes a block, not a braced value.
bool startsAStatement(const QString& code, qsizetype at)
{
    qsizetype i = at;
    while (i < code.size() && code[i].isSpace()) {
        ++i;
    }
    return i < code.size() && (isIdentifierChar(code[i]) || code[i] == QLatin1Char('{') || code[i] == QLatin1Char('}'));
}

// The statement part around the co_await at `at`: back to the statement's start or the bracket that
// encloses it, forward to its ';' or the bracket that closes around it.
std::pair<qsizetype, qsizetype> fullExpressionAround(const QString& code, qsizetype at)
{
    qsizetype begin = at;
    for (int depth = 0; begin > 0; --begin) {
        const QChar c = code[begin - 1];
        if (c == QLatin1Char('}') && depth == 0 && startsAStatement(code, begin)) {
            break;
        }
        if (isClosing(c)) {
            ++depth;
        } else if (isOpening(c)) {
            if (depth == 0) {
                break;
            }
            --depth;
        } else if (c == QLatin1Char(';') && depth == 0) {
            break;
        }
    }
    qsizetype end = at;
    for (int depth = 0; end < code.size(); ++end) {
        const QChar c = code[end];
        if (isOpening(c)) {
            ++depth;
        } else if (isClosing(c)) {
            if (depth == 0) {
                break;
            }
            --depth;
        } else if (c == QLatin1Char(';') && depth == 0) {
            break;
        }
    }
    return {begin, end};
}

// The word or symbol just before `at`, ignoring spaces.
QString tokenBefore(const QString& code, qsizetype at)
{
    qsizetype i = at;
    while (i > 0 && code[i - 1].isSpace()) {
        --i;
    }
    if (i == 0) {
        return {};
    }
    if (!isIdentifierChar(code[i - 1])) {
        return code.mid(i - 1, 1);
    }
    qsizetype start = i;
    while (start > 0 && isIdentifierChar(code[start - 1])) {
        --start;
    }
    return code.mid(start, i - start);
}

// Whether the '[' at `at` opens a lambda: not a subscript (after a name, ')' or ']'), not an attribute,
// and its matching ']' is followed by a parameter list, a body or a lambda specifier.
bool opensLambda(const QString& code, qsizetype at, qsizetype limit)
{
    static const QStringList keywordsBeforeExpressions = {QStringLiteral("return"),    QStringLiteral("co_await"),
                                                          QStringLiteral("co_return"), QStringLiteral("co_yield"),
                                                          QStringLiteral("throw"),     QStringLiteral("case")};
    const QString before = tokenBefore(code, at);
    if (before == QLatin1String(")") || before == QLatin1String("]") ||
        (!before.isEmpty() && isIdentifierChar(before[0]) && !keywordsBeforeExpressions.contains(before))) {
        return false;
    }
    if (at + 1 < code.size() && code[at + 1] == QLatin1Char('[')) {
        return false;
    }
    qsizetype close = at + 1;
    for (int depth = 0; close < limit; ++close) {
        if (code[close] == QLatin1Char('[')) {
            ++depth;
        } else if (code[close] == QLatin1Char(']')) {
            if (depth == 0) {
                break;
            }
            --depth;
        }
    }
    static const QRegularExpression lambdaTail(
        QStringLiteral("^\\s*(\\(|\\{|<|->|mutable\\b|constexpr\\b|noexcept\\b)"));
    return close < limit && lambdaTail.match(code.mid(close + 1, 32)).hasMatch();
}

// Whether the '{' at `at` (in an expression without a closure, so a braced value) makes a value with
// nothing to destroy, named by its type: `milliseconds{5'000}`, `qint64{0}`.
bool bracesATrivialValue(const QString& code, qsizetype at)
{
    static const QStringList trivialTypes = {
        QStringLiteral("nanoseconds"), QStringLiteral("microseconds"), QStringLiteral("milliseconds"),
        QStringLiteral("seconds"),     QStringLiteral("minutes"),      QStringLiteral("hours"),
        QStringLiteral("bool"),        QStringLiteral("int"),          QStringLiteral("double"),
        QStringLiteral("qint64"),      QStringLiteral("quint64"),      QStringLiteral("qsizetype"),
        QStringLiteral("size_t")};
    return trivialTypes.contains(tokenBefore(code, at));
}

// The lines (1-based) of the co_await statements of `source` that make a closure or a braced temporary
// that has something to destroy.
QList<int> temporariesInAwaits(const QString& source)
{
    static const QRegularExpression coAwait(QStringLiteral("\\bco_await\\b"));
    static const QRegularExpression binder(QStringLiteral("\\bstd\\s*::\\s*bind(_front)?\\s*\\("));
    const QString code = codeOnly(source);
    QList<int> lines;
    for (auto match = coAwait.globalMatch(code); match.hasNext();) {
        const qsizetype at = match.next().capturedStart();
        const auto [begin, end] = fullExpressionAround(code, at);
        bool found = binder.match(code.mid(begin, end - begin)).hasMatch();
        for (qsizetype i = begin; i < end && !found; ++i) {
            found = code[i] == QLatin1Char('[') && opensLambda(code, i, end);
        }
        // With no closure in the statement, every brace left opens a braced value.
        for (qsizetype i = begin; i < end && !found; ++i) {
            found = code[i] == QLatin1Char('{') && !bracesATrivialValue(code, i);
        }
        const int line = static_cast<int>(code.left(at).count(QLatin1Char('\n'))) + 1;
        if (found && !lines.contains(line)) {
            lines.append(line);
        }
    }
    return lines;
}

TEST(CoAwaitTemporaries, AClosureOrABracedTemporaryInsideAnAwaitedStatementIsFoundWhereverItIsWritten)
{
    struct Case {
        const char* source;
        QList<int> lines;
    };
    const Case cases[] = {
        // Flagged: the shapes that corrupted the heap (closures, braced arguments), and their neighbours.
        {"co_await db.run([=](Sql& sql) { return 1; });", {1}},
        {"auto v = co_await db.run(\n  [this](Sql& sql) {\n    return 1;\n  });", {1}},
        {"co_await install(url, sha,\n  [progress](double f) { progress->set(f); });", {1}},
        {"co_await store.transaction(path, [&](const Snapshot& s) -> QList<Write> { return {}; });", {1}},
        {"co_await run([] { return 1; });", {1}},
        {"co_await run([x]() mutable { return ++x; });", {1}},
        {"co_await run([]<class T>(T t) { return t; });", {1}},
        {"co_await run(std::bind(&Dao::f, 1));", {1}},
        {"co_await run(std::bind_front(&Dao::f, dao));", {1}},
        {"if (co_await check([&] { return ok; })) {\n}", {1}},
        {"const int total = base([] { return 1; }) + co_await count();", {1}},
        {"co_return co_await fallback(\n    [=] { return cached; });", {1}},
        {"auto made = co_await inventory.create({.tenantId = session.tenantId,\n    .branchId = id});", {1}},
        {"co_await writer.commit(QList<Write>{write}, deadline);", {1}},
        {"co_await store.put(path, Fields{{\"name\", name}});", {1}},
        {"co_await send(what, verb, url, {});", {1}},
        {"co_await rest(url, std::min(remaining(timer), milliseconds{5'000}), QString{});", {1}},
        {"if (ok) {\n  co_await store.put(path, Fields{{\"name\", name}});\n}", {2}},
        // Not flagged: named closures and values, subscripts, attributes, lambdas around an await, text,
        // values with nothing to destroy, and braces of the statements around.
        {"const auto job = [=](Sql& sql) { return 1; };\nco_await db.run(job);", {}},
        {"co_await callFunction(request, segments[0], segments[1]);", {}},
        {"co_await attemptOne(rows[static_cast<std::size_t>(i)]);", {}},
        {"[[maybe_unused]] const int v = co_await count();", {}},
        {"auto task = [this]() -> Task { co_await next(); };", {}},
        {"connect(a, &A::done, this, [this] { go(); });\nco_await done();", {}},
        {"// co_await db.run([=](Sql& sql) { return 1; });\nco_await db.run(job);", {}},
        {"co_await log(\"[x](y) is text\");", {}},
        {"co_await log(R\"([x](y) is text)\");", {}},
        {"co_await run(job);\nconst auto later = [=] { return 1; };", {}},
        {"const Input input{.tenantId = id};\nco_await inventory.create(input);", {}},
        {"co_await rest(url, std::min(remaining(timer), std::chrono::milliseconds{5'000}));", {}},
        {"co_await sleep(seconds{1}, qint64{0});", {}},
        {"if (first) {\n  prepare(Fields{});\n}\nanswer = co_await send(request);", {}},
        {"try {\n  co_await send(request);\n} catch (...) {\n}", {}},
        {"for (const auto& row : co_await list()) {\n  use(Row{row});\n}", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(temporariesInAwaits(QString::fromUtf8(c.source)), c.lines) << c.source;
    }
}

TEST(CoAwaitTemporaries, NoSourceFileMakesAClosureOrABracedTemporaryInsideAnAwaitedStatement)
{
    // The tests' source folder comes from the test library's own definition; the repository is above it.
    const QDir root(QStringLiteral(QT_TESTCASE_SOURCEDIR "/.."));
    int files = 0;
    QStringList findings;
    const QStringList folders = {QStringLiteral("src"), QStringLiteral("tests"), QStringLiteral("bench"),
                                 QStringLiteral("tools")};
    for (const QString& path : velbay::test::sourceFilesUnder(root, folders)) {
        if (path.endsWith(QLatin1String("tests/source_rules/co_await_temporaries_test.cpp"))) {
            continue;  // its table of cases holds the pattern on purpose
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        for (const int line : temporariesInAwaits(QString::fromUtf8(file.readAll()))) {
            findings.append(root.relativeFilePath(path) + QLatin1Char(':') + QString::number(line));
        }
    }
    EXPECT_GT(files, 100) << "the source tree was not found under " << root.absolutePath().toStdString();
    EXPECT_TRUE(findings.isEmpty()) << "name these closures and braced values before the co_await:\n"
                                    << findings.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
