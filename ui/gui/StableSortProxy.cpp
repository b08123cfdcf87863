/*
 * Sorts a source model's rows stably and can show only a chosen set of top-level source rows. For
 * a sort, keys() reads every source row's value in the sorted column once, turns each into a
 * SortKey and stores a shared rank per row; lessThan compares ranks and breaks ties by source row.
 * Handlers connected to the source before the base proxy's own drop the cached ranks, so a re-sort
 * reads fresh values. Handlers connected after it clear the row filter, whose row numbers no
 * longer match.
 */
#include "ui/gui/StableSortProxy.h"

#include "base/TextCollation.h"

#include <QCollator>

#include <cmath>
#include <numeric>
#include <optional>

namespace {

// An invalid result converts to empty text in sortKey, which is how an absent value sorts.
QVariant sortValue(const QModelIndex& index) {
    QVariant v = index.data(SortRole);
    if (!v.isValid())
        v = index.data(Qt::DisplayRole);
    return v;
}

// A sort value ready for comparing: numbers before not-a-number before texts; numbers by value,
// texts by their collation keys (which order as the collator compares).
struct SortKey {
    // compareKeys compares kinds first, so this declaration order is the order across kinds.
    enum Kind : char { Number, NotANumber, Text };
    Kind kind = Text;
    double number = 0;
    std::optional<QCollatorSortKey> text;
};

// Integer and bool types become doubles, so true sorts beside 1. NaN gets its own kind because it
// is unordered against every number, which std::sort's comparator cannot tolerate.
SortKey sortKey(const QVariant& v, const QCollator& collator) {
    SortKey key;
    if (StableSortProxy::isNumber(v)) {
        key.number = v.toDouble();
        key.kind = std::isnan(key.number) ? SortKey::NotANumber : SortKey::Number;
    } else {
        key.text = collator.sortKey(v.toString());
    }
    return key;
}

// The Text branch dereferences text; sortKey sets it whenever the kind stays Text.
int compareKeys(const SortKey& a, const SortKey& b) {
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    switch (a.kind) {
    case SortKey::Number:
        // Equal numbers such as 2 and 2.0 give 0, so they share a rank.
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    case SortKey::NotANumber:
        return 0;
    case SortKey::Text:
        break;
    }
    const int c = a.text->compare(*b.text);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

bool StableSortProxy::isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Returns every connection so the caller can disconnect them. dataChanged counts only when its
// role list is empty, which means all roles, or names SortRole or DisplayRole; a change to another
// role alone, such as BackgroundRole, does not call `changed`.
QList<QMetaObject::Connection> StableSortProxy::connectRowChanges(QAbstractItemModel* model, QObject* context,
                                                                  const std::function<void()>& changed) {
    return {
        QObject::connect(model, &QAbstractItemModel::modelReset, context, changed),
        QObject::connect(model, &QAbstractItemModel::layoutChanged, context, changed),
        QObject::connect(model, &QAbstractItemModel::rowsInserted, context, changed),
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, context, changed),
        QObject::connect(model, &QAbstractItemModel::rowsMoved, context, changed),
        QObject::connect(model, &QAbstractItemModel::columnsInserted, context, changed),
        QObject::connect(model, &QAbstractItemModel::columnsRemoved, context, changed),
        QObject::connect(model, &QAbstractItemModel::columnsMoved, context, changed),
        QObject::connect(model, &QAbstractItemModel::dataChanged, context,
                         [changed](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                             if (roles.isEmpty() || roles.contains(SortRole) ||
                                 roles.contains(Qt::DisplayRole))
                                 changed();
                         }),
    };
}

struct StableSortProxy::Keys {
    // -1 never matches a real column, so a fresh Keys is never mistaken for a built one.
    int column = -1;
    // Each source row's place among all of them, equal values at one place: a sort of some of
    // the rows (a filter's) compares numbers only.
    std::vector<int> rank;
};

StableSortProxy::StableSortProxy(QObject* parent) : QSortFilterProxyModel(parent) {
    // Makes the base proxy re-sort and re-filter when the source changes, which keeps the sort in
    // force.
    setDynamicSortFilter(true);
}

StableSortProxy::~StableSortProxy() = default;

void StableSortProxy::setSourceModel(QAbstractItemModel* model) {
    // The old source must no longer drop keys or clear the filter on this proxy.
    for (const QMetaObject::Connection& c : std::as_const(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
    dropKeys();
    m_filtered = false;
    m_shown.clear();
    // Connected before the proxy's own handlers, so that the keys are gone when it sorts the
    // changed rows, and a reset's new rows all show.
    if (model) {
        m_sourceConnections = connectRowChanges(model, this, [this] { dropKeys(); });
        // This only clears the state: the base proxy is already resetting, so no reset of its own
        // is needed.
        m_sourceConnections.append(connect(model, &QAbstractItemModel::modelReset, this, [this] {
            m_filtered = false;
            m_shown.clear();
        }));
    }
    QSortFilterProxyModel::setSourceModel(model);
    // After the proxy has taken the change: row numbers moved under the filter.
    if (model) {
        // Row insertions, removals, moves and layout changes shift row numbers; dataChanged is not
        // connected here because it leaves them in place.
        const auto clear = [this] { clearRowFilter(); };
        m_sourceConnections.append({
            connect(model, &QAbstractItemModel::rowsInserted, this, clear),
            connect(model, &QAbstractItemModel::rowsRemoved, this, clear),
            connect(model, &QAbstractItemModel::rowsMoved, this, clear),
            connect(model, &QAbstractItemModel::layoutChanged, this, clear),
        });
    }
}

// Negative and out-of-range rows are ignored, and duplicates are harmless. With 5 source rows, {1,
// 3, 9} shows rows 1 and 3.
void StableSortProxy::setRowFilter(const std::vector<int>& sourceRows) {
    const int rows = sourceModel() ? sourceModel()->rowCount() : 0;
    beginResetModel();
    m_filtered = true;
    m_shown.assign(size_t(rows), false);
    for (int r : sourceRows)
        if (r >= 0 && r < rows)
            m_shown[size_t(r)] = true;
    endResetModel();
}

void StableSortProxy::clearRowFilter() {
    // Returning early avoids a needless reset and the view re-layout it causes.
    if (!m_filtered)
        return;
    beginResetModel();
    m_filtered = false;
    m_shown.clear();
    endResetModel();
}

bool StableSortProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    // Child rows always pass; only top-level rows are filtered.
    return sourceParent.isValid() || isSourceRowShown(sourceRow);
}

void StableSortProxy::dropKeys() {
    m_keys.reset();
}

const StableSortProxy::Keys& StableSortProxy::keys(int column, int row) const {
    // Rebuilt for another column, or when a source that did not tell of its new rows has them.
    if (!m_keys || m_keys->column != column || size_t(row) >= m_keys->rank.size()) {
        const QAbstractItemModel* model = sourceModel();
        const int rows = model ? model->rowCount() : 0;
        std::vector<SortKey> values;
        values.reserve(size_t(rows));
        // A single collator and one key per row make each comparison in the sort a cheap key
        // comparison.
        const QCollator collator = textCollator();
        for (int r = 0; r < rows; ++r)
            values.push_back(sortKey(sortValue(model->index(r, column)), collator));
        std::vector<int> order(static_cast<size_t>(rows));
        std::iota(order.begin(), order.end(), 0);
        // std::sort is not stable, but equal values get the same rank below, so their order here
        // does not matter.
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return compareKeys(values[size_t(a)], values[size_t(b)]) < 0; });
        auto keys = std::make_unique<Keys>();
        keys->column = column;
        keys->rank.resize(size_t(rows));
        // Equal neighbours share a place. For values 3, 1, 3, 2 in rows 0 to 3, the ranks are row
        // 1 = 0, row 3 = 1, and rows 0 and 2 = 2.
        int place = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && compareKeys(values[size_t(order[i - 1])], values[size_t(order[i])]) != 0)
                ++place;
            keys->rank[size_t(order[i])] = place;
        }
        m_keys = std::move(keys);
    }
    return *m_keys;
}

int StableSortProxy::compareValues(const QVariant& a, const QVariant& b) {
    // thread_local builds the collator once per thread; the function is static and works without a
    // proxy.
    thread_local const QCollator collator = textCollator();
    return compareKeys(sortKey(a, collator), sortKey(b, collator));
}

bool StableSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    // Passing the larger row makes keys() rebuild if either index lies past the cached ranks, so
    // both rank lookups stay in range.
    const Keys& all = keys(left.column(), std::max(left.row(), right.row()));
    const int a = all.rank[size_t(left.row())], b = all.rank[size_t(right.row())];
    if (a != b)
        return a < b;
    // Equal rows keep their source order whichever the direction: a descending sort calls
    // lessThan(right, left), so the tie-break turns round with it.
    return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
}
