/*
 * Answers the records as they stand, or an object holding the row count and, under each column's
 * name, its values and index.
 */
#include "host/sql/Rows.h"

using namespace Qt::StringLiterals;

namespace host::sql {

QJsonValue Rows::reply() const {
    if (layout == Layout::Records)
        return records;
    QJsonObject columns;
    for (const Column& c : byColumn)
        columns.insert(c.name, QJsonObject{{u"values"_s, c.values}, {u"index"_s, c.index}});
    return QJsonObject{{u"rows"_s, count}, {u"columns"_s, columns}};
}

} // namespace host::sql
