/*
 * Backs the article picker's suggestion list. SuggestionModel keeps the item list, one prepared
 * MatchText per item and a vector of row indexes into the item list. setItems prepares the texts
 * and resets the model, setQuery only rebuilds the row vector, and setSelection or
 * selectionChanged only repaint the check marks. SuggestionDelegate paints each row from the
 * model's roles. ArticlePicker turns user typing into setQuery and a click on a row's content into
 * toggleRequested.
 */
#include "search/gui/ArticlePicker.h"
#include "base/ShownText.h"

#include "ui/gui/CheckMark.h"
#include "ui/gui/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <numeric>

using namespace Qt::StringLiterals;

SuggestionModel::SuggestionModel(QObject* parent) : QAbstractListModel(parent) {}

void SuggestionModel::setItems(const ItemList& items) {
    m_items = items;
    // m_texts is rebuilt in step with m_items, so text i always belongs to item i, which rebuild
    // relies on.
    m_texts.clear();
    m_texts.reserve(items.size());
    for (const Item& item : items)
        m_texts.append(matchText(item));
    // The rows still index the old item list, so they are cleared with a reset first; otherwise
    // rebuild could find the new rows equal to the old ones (say 0..2 both times) and return
    // without telling the views.
    beginResetModel();
    m_rows.clear();
    endResetModel();
    rebuild();
}

void SuggestionModel::setQuery(const QString& query) {
    m_query = query;
    rebuild();
}

void SuggestionModel::setSelection(const Selection* selection) {
    m_selection = selection;
    selectionChanged();
}

void SuggestionModel::selectionChanged() {
    // Only the check states change, so one dataChanged over all rows replaces a reset; with no
    // rows nothing is sent.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {Qt::CheckStateRole});
}

bool SuggestionModel::isSelected(int row) const {
    // Without a selection no article shows ticked.
    return m_selection && m_selection->contains(item(row).id);
}

void SuggestionModel::rebuild() {
    const ItemMatcher matcher(m_query);
    QList<int> rows;
    // An all-offering query skips the comparisons: with 3 items, iota fills the rows 0, 1, 2.
    if (matcher.matchesAll()) {
        rows.resize(m_items.size());
        std::iota(rows.begin(), rows.end(), 0);
    } else {
        for (qsizetype i = 0; i < m_texts.size(); ++i)
            if (matcher.matches(m_texts[i]))
                rows.append(int(i));
    }
    // A keystroke that leaves the same rows triggers no reset, so the views keep their state.
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int SuggestionModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SuggestionModel::data(const QModelIndex& index, int role) const {
    // An invalid index or one with a parent gets no data.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Item& it = item(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return shownText(it.name);
    case NameRole:
        return it.name;
    case CodeRole:
        return it.id;
    case Qt::CheckStateRole:
        return isSelected(index.row()) ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole:
        return shownText(it.name);
    default:
        return {};
    }
}

void SuggestionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // The view's current row gets the same light tint as the row under the mouse.
    const bool active = view && view->currentIndex() == index;
    if (active || (option.state & QStyle::State_MouseOver)) {
        QPainterPath tint;
        tint.addRoundedRect(QRectF(row), 4, 4);
        painter->fillPath(tint, QColor(0, 0, 0, 10)); // rgba(0, 0, 0, 0.04)
    }
    const QRect content = row.adjusted(PaddingH, PaddingV, -PaddingH, -PaddingV);

    const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    // The check box is centred vertically on the content, one pixel lower, and drawn one pixel
    // smaller than CheckSize.
    const QRectF box(content.left() + 0.5, content.center().y() - CheckSize / 2.0 + 1, CheckSize - 1,
                     CheckSize - 1);
    paintCheckBox(*painter, box, checked);

    painter->setPen(theme::text);
    painter->setFont(option.font);
    const QFontMetrics metrics(option.font);
    const QString code = shownText(index.data(SuggestionModel::CodeRole).toString());
    const int codeLeft = content.left() + CheckSize + CheckGap;
    // A code as wide as its column or wider keeps a gap before the name.
    const int codeWidth = std::max(CodeWidth, metrics.horizontalAdvance(code) + CodeGap);
    painter->drawText(QRect(codeLeft, content.top(), codeWidth, content.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, code);
    // The name takes the rest of the content up to its right edge; QRect's right() is inclusive,
    // hence the + 1.
    const QRect nameRect(codeLeft + codeWidth, content.top(), content.right() + 1 - codeLeft - codeWidth,
                         content.height());
    // When the code takes the whole row, no name is drawn.
    if (nameRect.width() > 0) {
        const QString name = metrics.elidedText(shownText(index.data(SuggestionModel::NameRole).toString()),
                                                Qt::ElideRight, nameRect.width());
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    }
    painter->restore();
}

QSize SuggestionDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The width of 1 leaves the width to the view; only the 32 px height counts.
    return {1, RowHeight};
}

ArticlePicker::ArticlePicker(QWidget* parent) : AutoCompleteBox(parent), m_model(new SuggestionModel(this)) {
    setPlaceholderText(u"Rechercher"_s);
    setClearButtonEnabled(true);
    setRowHeight(SuggestionDelegate::RowHeight);
    setRowPadding(QMargins(SuggestionDelegate::PaddingH, SuggestionDelegate::PaddingV,
                           SuggestionDelegate::PaddingH, SuggestionDelegate::PaddingV));
    setPopupWidth(640);
    setValueRole(SuggestionModel::NameRole);
    setItemDelegate(new SuggestionDelegate(this));
    setModel(m_model);
    // textEdited comes only from user edits, not from setText, so putting a chosen name into the
    // box leaves the query as it was.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model->setQuery(text);
        Q_EMIT queryChanged(text);
    });
    connect(this, &AutoCompleteBox::contentClicked, this, [this](const QModelIndex& index) {
        // The row is checked against the current rows before the model is asked for its item.
        if (index.isValid() && index.row() < m_model->rowCount())
            Q_EMIT toggleRequested(m_model->item(index.row()));
    });
}
