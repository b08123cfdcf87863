#pragma once

#include <QLabel>

// An amount shown as formatAmount with 2 decimals, on one line where it fits, never cut.
//
// As a widget (panel headers, totals): a QLabel aligned right by default; set another
// alignment to follow the column or row that holds it. Narrower than the amount, it wraps at the
// group blanks.
// In a table column: the model answers Qt::DisplayRole with PriceCell::format(price),
// Qt::TextAlignmentRole with the column's alignment (PriceCell::columnAlignment for the usual
// right one) and SortRole with the price itself, and the column is declared with elide = false
// (see SortableTableView), so that the amount is never cut (it wraps at its group blanks where
// the column is narrower than it).
class PriceCell : public QLabel {
    Q_OBJECT
public:
    explicit PriceCell(double price = 0, QWidget* parent = nullptr);

    double price() const { return m_price; }
    void setPrice(double price);

    // The amount's text: formatAmount with 2 decimals.
    static QString format(double price);
    static constexpr Qt::Alignment columnAlignment = Qt::AlignRight | Qt::AlignVCenter;

    // The amount on one line.
    QSize sizeHint() const override;

private:
    double m_price = 0;
};
