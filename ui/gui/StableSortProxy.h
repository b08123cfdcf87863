#pragma once

#include <QSortFilterProxyModel>

#include <functional>
#include <memory>
#include <vector>

// The model between a SortableTableView and its source: sorts by SortRole (or the displayed
// text); numbers numerically, texts by compareText (the user's collation); rows that compare
// equal keep their source order in both directions; the sort stays in force when the source rows
// change. setRowFilter shows only some source rows: a filter that changes at each keystroke keeps
// the source, and what was read from its rows, as they are.
//
// SortRole, optional: the value the column sorts by. A number (double, int, bool) compares
// numerically (NaN after every number), anything else as text; without it the displayed text.
// An absent value sorts as the empty text.
inline constexpr int SortRole = Qt::UserRole + 100;

class StableSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit StableSortProxy(QObject* parent = nullptr);
    ~StableSortProxy() override;

    void setSourceModel(QAbstractItemModel* model) override;

    // Negative, zero or positive as a sorts before, equal to, or after b (rules above).
    static int compareValues(const QVariant& a, const QVariant& b);
    // Whether a sort value compares as a number.
    static bool isNumber(const QVariant& value);
    // Calls `changed` whenever the model's rows, columns, texts or sort values change.
    static QList<QMetaObject::Connection> connectRowChanges(QAbstractItemModel* model, QObject* context,
                                                            const std::function<void()>& changed);

    // Shows only these source rows (in the sort's order, or the source's), as a reset. Every
    // row shows again after clearRowFilter, and when the source rows change: the numbers
    // would name other rows.
    void setRowFilter(const std::vector<int>& sourceRows);
    void clearRowFilter();
    bool hasRowFilter() const { return m_filtered; }
    bool isSourceRowShown(int sourceRow) const {
        return !m_filtered || (size_t(sourceRow) < m_shown.size() && m_shown[size_t(sourceRow)]);
    }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    // The order of the sorted column's values, one place per source row, worked out once for
    // all the sorts until the source rows change (texts compared by their collation keys).
    // Dropped then, before the proxy sorts them again.
    struct Keys;
    // The keys of the column, holding at least `row`.
    const Keys& keys(int column, int row) const;
    void dropKeys();

    mutable std::unique_ptr<Keys> m_keys;
    QList<QMetaObject::Connection> m_sourceConnections;
    bool m_filtered = false;
    std::vector<bool> m_shown; // by source row
};
