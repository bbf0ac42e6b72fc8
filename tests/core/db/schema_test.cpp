/*
 * Tests the runner that brings a database file up to the current schema version, using two small
 * tables and three upgrade steps defined here. The fixture opens a new file for each test and can
 * shape it like an old one with any stored version number. Tests then run the handshake and
 * compare the version and the column names left in the file. The number alone decides which steps
 * run, while the actual columns show what those steps did.
 */
#include "core/db/schema.h"

#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

namespace velbay {
namespace {

// Two small tables standing in for the till's, so the runner is tested apart from the real steps.
struct NoteRow {
    QString id;
    QString text;
    // Rows older than step 5 have no value for this column, so the SQL default of 0 fills it when
    // the column is added.
    std::int64_t pinned = 0;
    // Optional, so notes from before step 9 read back as unset.
    std::optional<QString> colour;

    // Lets a test compare a whole note in one check.
    bool operator==(const NoteRow&) const = default;
    static const Table<NoteRow>& table()
    {
        // Built on the first call and kept, so the address stays the same; the table and step
        // lists below hold pointers to it. The column order here is the one a new file gets.
        static const Table<NoteRow> table{"notes",
                                          QStringLiteral("NoteRow"),
                                          QStringLiteral("NotesCompanion"),
                                          {
                                              column("id", &NoteRow::id),
                                              column("text", &NoteRow::text),
                                              column("pinned", &NoteRow::pinned, {.defaultSql = "0"}),
                                              column("colour", &NoteRow::colour),
                                          }};
        return table;
    }
};

struct TagRow {
    QString id;
    bool shown = true;

    bool operator==(const TagRow&) const = default;
    static const Table<TagRow>& table()
    {
        static const Table<TagRow> table{
            "tags",
            QStringLiteral("TagRow"),
            QStringLiteral("TagsCompanion"),
            {column("id", &TagRow::id), column("shown", &TagRow::shown, {.defaultSql = "1"})}};
        return table;
    }
};

// A new file gets its tables from this list, in this order. Calling table() builds each definition
// on first use, so the pointers are valid even during static initialisation.
const std::vector<const TableInfo*> tables{&NoteRow::table(), &TagRow::table()};

// notes date from version 1; version 5 added pinned, 7 created tags, 9 added colour.
const std::vector<UpgradeStep> steps{
    {5, {{&NoteRow::table(), "pinned"}}},
    {7, {{&TagRow::table(), ""}}},
    {9, {{&NoteRow::table(), "colour"}}},
};

// GoogleTest makes a new fixture object for each test, so every test has its own directory and
// file.
class VersionHandshake : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = std::make_unique<SQLite::Database>(dir.filePath(QStringLiteral("v.sqlite")).toStdString(),
                                                  SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Works on the connection opened above, so raw statements and the runner act on the same
        // database.
        sql = std::make_unique<Sql>(*file);
    }

    // A file as version 1 wrote it, with one note.
    void makeVersion1(int storedVersion)
    {
        file->exec(R"(CREATE TABLE "notes" ("id" TEXT NOT NULL, "text" TEXT NOT NULL, PRIMARY KEY ("id")))");
        file->exec("INSERT INTO notes (id, text) VALUES ('n1', 'old')");
        file->exec("PRAGMA user_version = " + std::to_string(storedVersion));
    }

    int version() { return file->execAndGet("PRAGMA user_version").getInt(); }
    // Returns the names in table order. A table that does not exist gives no rows and so an empty
    // list, not an error.
    std::vector<std::string> columnsOf(const std::string& table)
    {
        std::vector<std::string> out;
        SQLite::Statement q(*file, "SELECT name FROM pragma_table_info('" + table + "')");
        while (q.executeStep()) {
            out.push_back(q.getColumn(0).getString());
        }
        return out;
    }

    // Members are destroyed in reverse order: the Sql object first, then the connection, and last
    // the directory with the file in it.
    QTemporaryDir dir;
    std::unique_ptr<SQLite::Database> file;
    std::unique_ptr<Sql> sql;
};

TEST_F(VersionHandshake, NewFileCreatesEveryTableInOrder)
{
    // A file just created has user_version 0 and no tables.
    runVersionHandshake(*sql, tables, steps);
    EXPECT_EQ(version(), schemaVersion);
    EXPECT_EQ(columnsOf("notes"), (std::vector<std::string>{"id", "text", "pinned", "colour"}));
    EXPECT_EQ(columnsOf("tags"), (std::vector<std::string>{"id", "shown"}));
}

TEST_F(VersionHandshake, OlderFileRunsTheStepsItLacksAndKeepsItsRows)
{
    makeVersion1(1);
    runVersionHandshake(*sql, tables, steps);
    EXPECT_EQ(version(), schemaVersion);
    // SQLite appends added columns at the end, so running steps 5 and 9 in order gives the same
    // layout as a new file.
    EXPECT_EQ(columnsOf("notes"), (std::vector<std::string>{"id", "text", "pinned", "colour"}));
    const auto notes = sql->select<NoteRow>("");
    ASSERT_EQ(notes.size(), 1u);
    // The old note keeps its id and text, and gets 0 for pinned and nothing for colour.
    EXPECT_EQ(notes[0], (NoteRow{QStringLiteral("n1"), QStringLiteral("old"), 0, std::nullopt}));
}

TEST_F(VersionHandshake, StepsAtOrBelowTheStoredVersionAreNotRun)
{
    makeVersion1(7);  // claims pinned and tags exist although they don't: only step 9 may run
    runVersionHandshake(*sql, tables, steps);
    EXPECT_EQ(columnsOf("notes"), (std::vector<std::string>{"id", "text", "colour"}));
    EXPECT_TRUE(columnsOf("tags").empty());
}

TEST_F(VersionHandshake, AFailedStepKeepsTheVersionAndARerunResumes)
{
    makeVersion1(1);
    // Step 6 adds a column to tags, which only step 7 creates, so the run breaks after step 5 has
    // done its work.
    const std::vector<UpgradeStep> failing{steps[0], {6, {{&TagRow::table(), "shown"}}}, steps[1], steps[2]};
    EXPECT_THROW(runVersionHandshake(*sql, tables, failing), SQLite::Exception);  // tags does not exist yet
    // The number stays at 1 although pinned has been added, so the next run starts again at step 5
    // and must accept a column that already exists.
    EXPECT_EQ(version(), 1);
    EXPECT_EQ(columnsOf("notes"), (std::vector<std::string>{"id", "text", "pinned"}));

    runVersionHandshake(*sql, tables, steps);  // the next start: pinned is already there
    EXPECT_EQ(version(), schemaVersion);
    EXPECT_EQ(columnsOf("notes"), (std::vector<std::string>{"id", "text", "pinned", "colour"}));
}

TEST_F(VersionHandshake, CurrentAndLaterVersionsRunNothingAndKeepTheirNumber)
{
    // One file at the current version and one from a later schema; neither may be changed or have
    // its number lowered.
    for (const int stored : {schemaVersion, schemaVersion + 2}) {
        SCOPED_TRACE(stored);
        makeVersion1(stored);
        runVersionHandshake(*sql, tables, steps);
        EXPECT_EQ(version(), stored);
        // The missing columns stay missing: the runner goes by the number and does not repair the
        // table.
        EXPECT_EQ(columnsOf("notes"), (std::vector<std::string>{"id", "text"}));
        // Both rounds share one file, so the table has to go before makeVersion1 can create it
        // again.
        file->exec("DROP TABLE notes");
    }
}

}  // namespace
}  // namespace velbay
