/*
 * Builds the SQL for tables, columns and indexes from their descriptions, and converts single
 * column values for display, JSON and binding. ColumnInfo::definition() is the shared piece: both
 * a new table and a column added later take their text from it, so the two routes declare a column
 * alike. The value functions branch on what the SqlValue holds, and consult the column's SqlType
 * only to tell a boolean from an integer. checkIntegrity() compares a row's values with the
 * table's columns and throws before a write.
 */
#include "core/db/table.h"

#include <QLocale>

namespace velbay {

namespace {

const char* sqlTypeName(SqlType type)
{
    switch (type) {
    case SqlType::Text:
        return "TEXT";
    case SqlType::Real:
        return "REAL";
    // SQLite has no boolean storage type, so booleans share INTEGER and definition() limits them
    // to 0 and 1.
    case SqlType::Integer:
    case SqlType::Boolean:
        break;
    }
    return "INTEGER";
}

std::string quoteName(std::string_view name)
{
    return '"' + std::string(name) + '"';
}

}  // namespace

// The parts follow in a fixed order: name, type, nullability, default, boolean check, extra
// constraint. A nullable boolean still accepts NULL, because SQLite rejects a row only when a
// CHECK comes out false, and NULL IN (0, 1) is NULL.
std::string ColumnInfo::definition() const
{
    std::string out = quotedName() + ' ' + sqlTypeName(type) + (nullable ? " NULL" : " NOT NULL");
    if (!defaultSql.empty()) {
        out += " DEFAULT " + defaultSql;
    }
    if (type == SqlType::Boolean) {
        out += " CHECK (" + quotedName() + " IN (0, 1))";
    }
    if (!constraint.empty()) {
        out += ' ' + constraint;
    }
    return out;
}

TableInfo::TableInfo(std::string name, QString rowName, QString partialName, std::vector<ColumnInfo> columns,
                     std::vector<IndexInfo> indexes)
    : m_name(std::move(name)),
      m_rowName(std::move(rowName)),
      m_partialName(std::move(partialName)),
      m_columns(std::move(columns)),
      m_indexes(std::move(indexes))
{
}

// Returns a reference into m_columns, not a copy; the integrity checks compare columns by address.
// An unknown name is a programming error and throws.
const ColumnInfo& TableInfo::column(std::string_view sqlName) const
{
    for (const auto& c : m_columns) {
        if (c.name == sqlName) {
            return c;
        }
    }
    throw std::logic_error(m_name + " has no column " + std::string(sqlName));
}

std::string TableInfo::createStatement() const
{
    std::string out = "CREATE TABLE IF NOT EXISTS " + quotedName() + " (";
    for (const auto& c : m_columns) {
        // The trailing comma is always right here, because the PRIMARY KEY clause follows the last
        // column. The table must therefore have an "id" column.
        out += c.definition() + ", ";
    }
    return out + "PRIMARY KEY (\"id\"))";
}

std::vector<std::string> TableInfo::createIndexStatements() const
{
    std::vector<std::string> out;
    for (const auto& index : m_indexes) {
        std::string columns;
        for (const auto& c : index.columns) {
            columns += (columns.empty() ? "" : ", ") + quoteName(c);
        }
        // IF NOT EXISTS looks at the index name alone. An index whose columns or condition change
        // needs a new name, or files holding the old one keep it as it was.
        out.push_back("CREATE INDEX IF NOT EXISTS " + quoteName(index.name) + " ON " + quotedName() + " (" + columns +
                      ")" + (index.where.empty() ? "" : " WHERE " + index.where));
    }
    return out;
}

// SQLite's ADD COLUMN has no IF NOT EXISTS, so running this twice fails; the upgrade steps ask
// columnExists() first. SQLite also refuses a NOT NULL column added without a non-null default.
std::string TableInfo::addColumnStatement(std::string_view columnName) const
{
    return "ALTER TABLE " + quotedName() + " ADD COLUMN " + column(columnName).definition();
}

std::string TableInfo::selectList(std::string_view alias) const
{
    std::string out;
    for (const auto& c : m_columns) {
        if (!out.empty()) {
            out += ", ";
        }
        if (alias.empty()) {
            out += c.quotedName();
        } else {
            // The alias goes into the result name too, so joined tables with equal column names
            // stay apart: alias o and column id give "o"."id" AS "o.id".
            out += quoteName(alias) + '.' + c.quotedName() + " AS " + quoteName(std::string(alias) + '.' + c.name);
        }
    }
    return out;
}

// An underscore is dropped and raises the next letter: table_id becomes tableId. Several in a row
// act as one.
QString fieldNameOf(std::string_view sqlName)
{
    QString out;
    bool upper = false;
    for (char ch : sqlName) {
        if (ch == '_') {
            upper = true;
            continue;
        }
        out += upper ? QChar(ch).toUpper() : QChar(ch);
        upper = false;
    }
    return out;
}

QString displayValue(const SqlValue& value, SqlType type)
{
    if (std::holds_alternative<std::nullptr_t>(value)) {
        return QStringLiteral("null");
    }
    if (const auto* text = std::get_if<QString>(&value)) {
        return *text;
    }
    if (const auto* real = std::get_if<double>(&value)) {
        // The shortest precision that reads back as the same double, so 0.1 shows as 0.1 without
        // trailing digits.
        return QString::number(*real, 'g', QLocale::FloatingPointShortest);
    }
    const auto integer = std::get<std::int64_t>(value);
    // Booleans travel as integers in a SqlValue, so only the column type tells 1 from true.
    if (type == SqlType::Boolean) {
        return integer != 0 ? QStringLiteral("true") : QStringLiteral("false");
    }
    return QString::number(integer);
}

// Tests in the same order as displayValue() but keeps JSON's own types, so a number stays a number
// and null is a real null.
nlohmann::ordered_json jsonValue(const SqlValue& value, SqlType type)
{
    if (std::holds_alternative<std::nullptr_t>(value)) {
        return nullptr;
    }
    if (const auto* text = std::get_if<QString>(&value)) {
        return text->toStdString();
    }
    if (const auto* real = std::get_if<double>(&value)) {
        return *real;
    }
    const auto integer = std::get<std::int64_t>(value);
    if (type == SqlType::Boolean) {
        return integer != 0;
    }
    return integer;
}

void bindValue(SQLite::Statement& statement, int index, const SqlValue& value)
{
    if (const auto* text = std::get_if<QString>(&value)) {
        // SQLiteCpp copies a bound std::string, so this temporary may end before the statement
        // runs.
        statement.bind(index, text->toStdString());
    } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        statement.bind(index, static_cast<int64_t>(*integer));
    } else if (const auto* real = std::get_if<double>(&value)) {
        statement.bind(index, *real);
    } else {
        // Binding an index without a value sets the parameter to NULL.
        statement.bind(index);
    }
}

// On every write, a null given to a NOT NULL column is refused; on insert, so is a NOT NULL column
// without default that is absent. All refusals of one row travel in one message, and nothing is written.
void checkIntegrity(const TableInfo& table, const ColumnMap& values, bool isInsert, const QString& rowText)
{
    QStringList refusals;
    // Walks the table's columns rather than the given values, since only this finds absent ones;
    // it also lists refusals in column order.
    for (const auto& column : table.columns()) {
        // Stays null when the column is absent, which differs from a column present with a null
        // value.
        const SqlValue* given = nullptr;
        for (const auto& [info, value] : values) {
            if (info == &column) {
                given = &value;
                break;
            }
        }
        if (given != nullptr && !column.nullable && std::holds_alternative<std::nullptr_t>(*given)) {
            refusals << QStringLiteral(
                            "• %1: This column is not nullable and doesn't have a default value. Null "
                            "fields thus can't be inserted.")
                            .arg(column.field);
        } else if (given == nullptr && isInsert && column.requiredOnInsert()) {
            refusals << QStringLiteral("• %1: This value was required, but isn't present").arg(column.field);
        }
    }
    if (!refusals.isEmpty()) {
        throw InvalidDataError((QStringLiteral("Sorry, ") + rowText +
                                QStringLiteral(" cannot be used for that because: \n") + refusals.join(u'\n'))
                                   .toStdString());
    }
}

}  // namespace velbay
