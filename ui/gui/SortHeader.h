#pragma once

#include <QHeaderView>
#include <QSet>

// The header of a SortableTableView; a click on a sortable title sorts ascending, a second click
// descending, a third restores the source order; one column at a time. The tooltip names what the
// next click does ("Trier par ordre croissant", "Trier par ordre décroissant", "Annuler le tri").
// Tab focuses the sortable titles one by one; Enter on the focused title acts as a click. Every
// click counts, the second of a double click too; a press on a title moves the focus mark there.
class SortHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit SortHeader(QWidget* parent = nullptr);

    void setSectionSortable(int logicalIndex, bool sortable);
    void setSortableSections(const QSet<int>& logicalIndexes);
    bool isSectionSortable(int logicalIndex) const;

    // The sorted column, or -1 while the rows show in source order.
    int sortSection() const { return m_section; }
    Qt::SortOrder sortOrder() const { return m_order; }
    // Sets the sort (-1: none) and emits sortChanged when it changes.
    void setSort(int logicalIndex, Qt::SortOrder order = Qt::AscendingOrder);
    // What a click on that title does: none -> ascending -> descending -> none.
    void cycleSort(int logicalIndex);
    // The tooltip over a sortable title: what its next click does.
    QString sortToolTip(int logicalIndex) const;
    // The title that has the keyboard focus, or -1.
    int focusedSection() const { return hasFocus() ? m_focus : -1; }

Q_SIGNALS:
    void sortChanged(int logicalIndex, Qt::SortOrder order);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    int nextSortable(int from, int step) const;
    void setFocusedSection(int logicalIndex);

    QSet<int> m_sortable;
    int m_section = -1;
    Qt::SortOrder m_order = Qt::AscendingOrder;
    int m_focus = -1;
};
