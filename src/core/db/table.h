#pragma once

// One description per table: its columns (name, type, nullability, default, constraint) and the row
// struct they map to. The CREATE/ALTER statements, the column map of a write, the reading of a result
// row, the integrity check, and the text, JSON and hash forms of rows are all derived from it, so a
// table is written down once. See app_database.h for how a table and its data-access object look.

#include <QHash>
#include <QString>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace velbay {

// A value as it travels to and from SQLite. Booleans travel as 0/1 integers.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, QString>;

enum class SqlType { Text, Integer, Real, Boolean };

// A row was refused before anything was written (missing required value, null in a NOT NULL column).
class InvalidDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A stored NULL in a NOT NULL column: only possible in a file written by something else.
class UnexpectedNullError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ColumnOptions {
    // SQL literal written into the column definition, e.g. "0", "'pending'", "0.12".
    const char* defaultSql = nullptr;
    // Written after the default, e.g. "REFERENCES orders (id) ON DELETE CASCADE".
    const char* constraint = nullptr;
};

struct ColumnInfo {
    std::string name;  // SQL name, snake_case
    QString field;     // row field name, lowerCamelCase of the SQL name
    SqlType type = SqlType::Text;
    bool nullable = false;
    std::string defaultSql;
    std::string constraint;

    bool requiredOnInsert() const { return !nullable && defaultSql.empty(); }
    std::string quotedName() const { return '"' + name + '"'; }
    // The column as it appears in CREATE TABLE and ADD COLUMN.
    std::string definition() const;
};

struct IndexInfo {
    std::string name;
    std::vector<std::string> columns;
    // A partial index's condition (SQL), empty for a whole-table index. A query uses the index only when
    // its WHERE holds this same text.
    std::string where = {};
};

// The part of a table description that does not depend on the row type: names and DDL.
class TableInfo {
public:
    const std::string& name() const { return m_name; }
    const QString& rowName() const { return m_rowName; }
    const QString& partialName() const { return m_partialName; }
    const std::vector<ColumnInfo>& columns() const { return m_columns; }
    const std::vector<IndexInfo>& indexes() const { return m_indexes; }
    const ColumnInfo& column(std::string_view sqlName) const;
    std::string quotedName() const { return '"' + m_name + '"'; }

    std::string createStatement() const;
    std::vector<std::string> createIndexStatements() const;
    std::string addColumnStatement(std::string_view column) const;
    // The select list of every column; with an alias, each is named "alias.column" for reading by prefix.
    std::string selectList(std::string_view alias = {}) const;

protected:
    TableInfo(std::string name, QString rowName, QString partialName, std::vector<ColumnInfo> columns,
              std::vector<IndexInfo> indexes);

private:
    std::string m_name;
    QString m_rowName;
    QString m_partialName;
    std::vector<ColumnInfo> m_columns;
    std::vector<IndexInfo> m_indexes;
};

QString fieldNameOf(std::string_view sqlName);
QString displayValue(const SqlValue& value, SqlType type);
nlohmann::ordered_json jsonValue(const SqlValue& value, SqlType type);
void bindValue(SQLite::Statement& statement, int index, const SqlValue& value);

// What a write sends: the columns it touches, in declaration order, with their values.
using ColumnMap = std::vector<std::pair<const ColumnInfo*, SqlValue>>;

// Refuses the write with InvalidDataError as described in the file comment of table.cpp.
void checkIntegrity(const TableInfo& table, const ColumnMap& values, bool isInsert, const QString& rowText);

// ---- field types ------------------------------------------------------------------------------

template <class T>
struct FieldTraits;

template <>
struct FieldTraits<QString> {
    static constexpr SqlType type = SqlType::Text;
    static constexpr bool nullable = false;
    static SqlValue toSql(const QString& v) { return v; }
    static QString fromSql(const SQLite::Column& c)
    {
        return QString::fromUtf8(static_cast<const char*>(c.getBlob()), c.getBytes());
    }
};

template <>
struct FieldTraits<std::int64_t> {
    static constexpr SqlType type = SqlType::Integer;
    static constexpr bool nullable = false;
    static SqlValue toSql(std::int64_t v) { return v; }
    static std::int64_t fromSql(const SQLite::Column& c) { return c.getInt64(); }
};

template <>
struct FieldTraits<double> {
    static constexpr SqlType type = SqlType::Real;
    static constexpr bool nullable = false;
    static SqlValue toSql(double v) { return v; }
    static double fromSql(const SQLite::Column& c) { return c.getDouble(); }
};

template <>
struct FieldTraits<bool> {
    static constexpr SqlType type = SqlType::Boolean;
    static constexpr bool nullable = false;
    static SqlValue toSql(bool v) { return std::int64_t{v ? 1 : 0}; }
    static bool fromSql(const SQLite::Column& c) { return c.getInt64() != 0; }
};

template <class T>
struct FieldTraits<std::optional<T>> {
    static constexpr SqlType type = FieldTraits<T>::type;
    static constexpr bool nullable = true;
    static SqlValue toSql(const std::optional<T>& v) { return v ? FieldTraits<T>::toSql(*v) : SqlValue{nullptr}; }
    static std::optional<T> fromSql(const SQLite::Column& c)
    {
        if (c.isNull()) {
            return std::nullopt;
        }
        return FieldTraits<T>::fromSql(c);
    }
};

// Any value accepted as a statement argument: the field types above, plus literals.
inline SqlValue toSqlValue(const SqlValue& v)
{
    return v;
}
inline SqlValue toSqlValue(const QString& v)
{
    return v;
}
inline SqlValue toSqlValue(const char* v)
{
    return QString::fromUtf8(v);
}
inline SqlValue toSqlValue(std::int64_t v)
{
    return v;
}
inline SqlValue toSqlValue(int v)
{
    return std::int64_t{v};
}
inline SqlValue toSqlValue(double v)
{
    return v;
}
inline SqlValue toSqlValue(bool v)
{
    return std::int64_t{v ? 1 : 0};
}
inline SqlValue toSqlValue(std::nullopt_t)
{
    return nullptr;
}
template <class T>
SqlValue toSqlValue(const std::optional<T>& v)
{
    return FieldTraits<std::optional<T>>::toSql(v);
}

// ---- typed table ------------------------------------------------------------------------------

template <class Row>
struct Column {
    ColumnInfo info;
    std::size_t offset;  // identifies the member, for partial rows
    SqlValue (*get)(const Row&, std::size_t offset);
    void (*read)(Row&, std::size_t offset, const SQLite::Column&);
};

template <class Row, class Field>
Column<Row> column(const char* sqlName, Field Row::*member, ColumnOptions options = {})
{
    using Traits = FieldTraits<Field>;
    static const Row probe{};
    const auto offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*member)) -
                                                 reinterpret_cast<const char*>(&probe));
    ColumnInfo info{sqlName,
                    fieldNameOf(sqlName),
                    Traits::type,
                    Traits::nullable,
                    options.defaultSql ? options.defaultSql : "",
                    options.constraint ? options.constraint : ""};
    return Column<Row>{
        std::move(info), offset,
        [](const Row& row, std::size_t at) {
            return Traits::toSql(*reinterpret_cast<const Field*>(reinterpret_cast<const char*>(&row) + at));
        },
        [](Row& row, std::size_t at, const SQLite::Column& c) {
            if (!Traits::nullable && c.isNull()) {
                throw UnexpectedNullError(std::string("NULL in the NOT NULL column ") + c.getName());
            }
            *reinterpret_cast<Field*>(reinterpret_cast<char*>(&row) + at) = Traits::fromSql(c);
        }};
}

template <class Row>
class Table : public TableInfo {
public:
    Table(std::string name, QString rowName, QString partialName, std::vector<Column<Row>> columns,
          std::vector<IndexInfo> indexes = {})
        : TableInfo(std::move(name), std::move(rowName), std::move(partialName), infos(columns), std::move(indexes)),
          m_typed(std::move(columns))
    {
    }

    std::size_t indexOf(std::size_t offset) const
    {
        for (std::size_t i = 0; i < m_typed.size(); ++i) {
            if (m_typed[i].offset == offset) {
                return i;
            }
        }
        throw std::logic_error("member is not a column of " + name());
    }

    template <class Field>
    std::size_t indexOf(Field Row::*member) const
    {
        static const Row probe{};
        return indexOf(static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*member)) -
                                                reinterpret_cast<const char*>(&probe)));
    }

    SqlValue value(const Row& row, std::size_t i) const { return m_typed[i].get(row, m_typed[i].offset); }

    // Every non-null field: an insert lets the others take their default, an upsert keeps their stored value.
    ColumnMap columnMap(const Row& row) const
    {
        ColumnMap map;
        map.reserve(m_typed.size());
        for (std::size_t i = 0; i < m_typed.size(); ++i) {
            SqlValue v = value(row, i);
            if (!std::holds_alternative<std::nullptr_t>(v)) {
                map.emplace_back(&columns()[i], std::move(v));
            }
        }
        return map;
    }

    // Reads each column by name, "prefix.name" when the query aliased the table (see selectList).
    Row read(const SQLite::Statement& statement, std::string_view prefix = {}) const
    {
        Row row{};
        for (const auto& c : m_typed) {
            const std::string name = prefix.empty() ? c.info.name : std::string(prefix) + '.' + c.info.name;
            c.read(row, c.offset, statement.getColumn(name.c_str()));
        }
        return row;
    }

    QString text(const Row& row) const
    {
        QString out = rowName() + QLatin1Char('(');
        for (std::size_t i = 0; i < m_typed.size(); ++i) {
            if (i > 0) {
                out += QStringLiteral(", ");
            }
            out += columns()[i].field + QStringLiteral(": ") + displayValue(value(row, i), columns()[i].type);
        }
        return out + QLatin1Char(')');
    }

    nlohmann::ordered_json json(const Row& row) const
    {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (std::size_t i = 0; i < m_typed.size(); ++i) {
            out[columns()[i].field.toStdString()] = jsonValue(value(row, i), columns()[i].type);
        }
        return out;
    }

    std::size_t hash(const Row& row) const
    {
        std::size_t seed = 0;
        for (std::size_t i = 0; i < m_typed.size(); ++i) {
            const SqlValue v = value(row, i);
            seed = qHashMulti(seed, v.index());  // tells null from an empty text or a zero
            if (const auto* text = std::get_if<QString>(&v)) {
                seed = qHashMulti(seed, *text);
            } else if (const auto* integer = std::get_if<std::int64_t>(&v)) {
                seed = qHashMulti(seed, *integer);
            } else if (const auto* real = std::get_if<double>(&v)) {
                seed = qHashMulti(seed, *real);
            }
        }
        return seed;
    }

private:
    static std::vector<ColumnInfo> infos(const std::vector<Column<Row>>& columns)
    {
        std::vector<ColumnInfo> out;
        out.reserve(columns.size());
        for (const auto& c : columns) {
            out.push_back(c.info);
        }
        return out;
    }

    std::vector<Column<Row>> m_typed;
};

// A row type names its table with `static const Table<Row>& table();`. (Not "TableRow": that is the row
// of the restaurant tables.)
template <class Row>
concept DescribedRow = requires
{
    {
        Row::table()
        } -> std::convertible_to<const Table<Row>&>;
};

template <DescribedRow Row>
QString toText(const Row& row)
{
    return Row::table().text(row);
}

template <DescribedRow Row>
nlohmann::ordered_json toJson(const Row& row)
{
    return Row::table().json(row);
}

template <DescribedRow Row>
std::size_t rowHash(const Row& row)
{
    return Row::table().hash(row);
}

// Test output and diagnostics print rows in their text form.
template <DescribedRow Row>
void PrintTo(const Row& row, std::ostream* out)
{
    *out << toText(row).toStdString();
}

// ---- partial rows -----------------------------------------------------------------------------

// One optional value per column: absent values are not written, present ones (null included) are.
template <DescribedRow Row>
class Partial {
public:
    Partial() : m_values(Row::table().columns().size()) {}

    template <class Field>
    Partial& set(Field Row::*member, std::type_identity_t<Field> value)
    {
        m_values[Row::table().indexOf(member)] = FieldTraits<Field>::toSql(value);
        return *this;
    }

    // Present and null, also for NOT NULL columns (which the integrity check then refuses).
    template <class Field>
    Partial& setNull(Field Row::*member)
    {
        m_values[Row::table().indexOf(member)] = SqlValue{nullptr};
        return *this;
    }

    template <class Field>
    Partial& unset(Field Row::*member)
    {
        m_values[Row::table().indexOf(member)].reset();
        return *this;
    }

    template <class Field>
    bool isPresent(Field Row::*member) const
    {
        return m_values[Row::table().indexOf(member)].has_value();
    }

    // Every column present, nulls included: a write of it stores the whole row and can clear values.
    static Partial whole(const Row& row)
    {
        Partial p;
        for (std::size_t i = 0; i < p.m_values.size(); ++i) {
            p.m_values[i] = Row::table().value(row, i);
        }
        return p;
    }

    std::optional<std::int64_t> rowid;

    ColumnMap columnMap() const
    {
        ColumnMap map;
        const auto& columns = Row::table().columns();
        for (std::size_t i = 0; i < m_values.size(); ++i) {
            if (m_values[i]) {
                map.emplace_back(&columns[i], *m_values[i]);
            }
        }
        return map;
    }

    QString text() const
    {
        const auto& columns = Row::table().columns();
        QString out = Row::table().partialName() + QLatin1Char('(');
        for (std::size_t i = 0; i < m_values.size(); ++i) {
            out += columns[i].field + QStringLiteral(": ") +
                   (m_values[i] ? displayValue(*m_values[i], columns[i].type) : QStringLiteral("absent")) +
                   QStringLiteral(", ");
        }
        return out + QStringLiteral("rowid: ") + (rowid ? QString::number(*rowid) : QStringLiteral("absent")) +
               QLatin1Char(')');
    }

    bool operator==(const Partial&) const = default;

private:
    std::vector<std::optional<SqlValue>> m_values;
};

template <DescribedRow Row>
void PrintTo(const Partial<Row>& row, std::ostream* out)
{
    *out << row.text().toStdString();
}

}  // namespace velbay
