#pragma once

#include "catalogue/Records.h"
#include "catalogue/Selection.h"
#include "search/Matching.h"
#include "ui/gui/AutoCompleteBox.h"
#include "ui/gui/CheckMark.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

// The suggestions: the articles of the item list that the query offers, in the item list's
// order, all of them. The item texts are prepared once per item list, so a keystroke only
// compares; the rows are an index vector into the item list.
class SuggestionModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { CodeRole = Qt::UserRole + 1, NameRole };

    explicit SuggestionModel(QObject* parent = nullptr);

    void setItems(const ItemList& items);
    void setQuery(const QString& query);
    // The selection whose articles show ticked; read at every paint, so call selectionChanged()
    // after it changed.
    void setSelection(const Selection* selection);
    void selectionChanged();

    const QString& query() const { return m_query; }
    const Item& item(int row) const { return m_items.at(m_rows.at(row)); }
    bool isSelected(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void rebuild();

    ItemList m_items;
    QList<MatchText> m_texts;
    QList<int> m_rows;
    QString m_query;
    const Selection* m_selection = nullptr;
};

// One suggestion row: a check box, 8 px, the code in a column 100 px wide (wider when the code
// needs it, with 8 px before the name), then the name on one line with an ellipsis.
class SuggestionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int RowHeight = 32;
    static constexpr int PaddingH = 12;
    static constexpr int PaddingV = 5;
    static constexpr int CheckSize = checkBoxSize;
    static constexpr int CheckGap = 8;
    static constexpr int CodeWidth = 100;
    static constexpr int CodeGap = 8;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The article picker: the box with the placeholder "Rechercher" and a clear button, over the
// suggestion list 640 px wide. Typing sets the query to the text as typed (the clear button to
// the empty text); a click on a row's content asks for that article to be toggled; choosing a
// row the box's way only puts the article's name into the box.
class ArticlePicker : public AutoCompleteBox {
    Q_OBJECT
public:
    explicit ArticlePicker(QWidget* parent = nullptr);

    SuggestionModel* suggestions() const { return m_model; }

Q_SIGNALS:
    void queryChanged(const QString& query);
    void toggleRequested(const Item& item);

private:
    SuggestionModel* m_model;
};
