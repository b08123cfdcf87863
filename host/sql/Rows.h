#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <utility>

namespace host::sql {

// The rows of a select, in the layout that the request asked for:
//   records  [{column: value, ..}, ..]                                  (the default)
//   columns  {rows: n, columns: {column: {values: [..], index: [..]}, ..}}
// In the columns layout, row r holds values[index[r]] under each column: each distinct value of a
// column is given once for the rows of each statement (values of different storage classes are
// distinct), so a large result with repeated texts crosses in a fraction of its records' memory.
struct Rows {
    enum class Layout { Records, Columns };
    struct Column {
        QString name;
        QJsonArray values; // distinct, in the order of their first rows
        QJsonArray index;  // by row, the place of its value in values
    };
    Layout layout = Layout::Records;
    QJsonArray records;
    qsizetype count = 0;    // columns: the number of rows
    QList<Column> byColumn; // columns: in name order

    QJsonValue reply() const;
};

} // namespace host::sql
