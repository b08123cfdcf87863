/*
 * Builds the kits page and keeps its parts in step. The constructor lays out the list card and the
 * detail card, then wires the widgets so that every edit of the query or the ticks, and every new
 * kit list from the catalogue, ends in runFilter. runFilter asks the search index for a result,
 * narrows the table's sort proxy to it, and updates the count, the pointer and the article
 * highlight. A click or a key choice in the table sets m_chosen and fills the detail card, which
 * stays hidden until then.
 */
#include "browser/gui/KitsPage.h"
#include "base/ShownText.h"

#include "base/Log.h"
#include "browser/gui/FamilyMenu.h"
#include "browser/gui/KitListModel.h"
#include "browser/gui/KitListView.h"
#include "catalogue/CatalogueContext.h"
#include "catalogue/gui/ItemsTable.h"
#include "documents/gui/PdfDocuments.h"
#include "host/AssetKeys.h"
#include "ui/gui/AssetIcon.h"
#include "ui/gui/PageParts.h"
#include "ui/gui/SortableTableView.h"
#include "ui/gui/Tag.h"
#include "ui/gui/Theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int cardPadding = 24;
constexpr int barPadding = 8;
constexpr int highlightsLogged = 10;

// Side by side, each card takes half the row whatever its content.
QWidget* halfCard(QWidget* parent) {
    QWidget* card = makeCard(parent);
    // The Ignored horizontal policy lets the layout split the row by stretch alone, whatever the
    // card's size hint; keepCardsWhole then sets the minimum width that this policy would
    // otherwise ignore.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return card;
}

QLabel* line(QWidget* parent, theme::TextSize size, theme::Weight weight) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    theme::setTextSize(label, size);
    theme::setWeight(label, weight);
    return label;
}

// The search field: the magnifier in an add-on box at its start, then the text input.
QLineEdit* makeSearchField(QWidget* parent, QLayout* into) {
    auto* box = new QWidget(parent);
    // The object names tie the style sheet to this box and its add-on: the add-on rounds only its
    // left corners and the input drops its own left ones, so the two read as one field.
    box->setObjectName(u"kitSearch"_s);
    box->setStyleSheet(
        u"#kitSearchAddon { background-color: rgba(0, 0, 0, 0.02); border: 1px solid #d9d9d9;"
        " border-right: none; border-top-left-radius: 6px; border-bottom-left-radius: 6px;"
        " padding: 0px 11px; }"
        " #kitSearch QLineEdit { border-top-left-radius: 0px; border-bottom-left-radius: 0px; }"_s);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* addon = new QLabel(box);
    addon->setObjectName(u"kitSearchAddon"_s);
    // Drawn at the box's device pixel ratio so that the icon stays sharp on scaled screens.
    addon->setPixmap(assetPixmap(host::assetkeys::searchIcon, theme::text, 14, box->devicePixelRatioF()));
    addon->setAlignment(Qt::AlignCenter);
    addon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(addon);
    auto* input = new QLineEdit(box);
    input->setPlaceholderText(u"Rechercher"_s);
    row->addWidget(input, 1);
    into->addWidget(box);
    return input;
}

} // namespace

KitsPage::KitsPage(const CatalogueContext& catalogue, QWidget* parent)
    : QWidget(parent), m_catalogue(catalogue) {
    QVBoxLayout* column = makePageColumn(this, u"Composition des Kits"_s);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(theme::gapLarge);
    column->addLayout(cards);
    // Extra height goes below the cards, not into them.
    column->addStretch(1);

    // The kit list card: the title area, the table, the footer.
    m_listCard = halfCard(this);
    auto* list = new QVBoxLayout(m_listCard);
    list->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    list->setSpacing(0);
    auto* head = new QVBoxLayout;
    head->setContentsMargins(barPadding, barPadding, barPadding, barPadding);
    head->setSpacing(theme::gapLarge);
    m_search = makeSearchField(m_listCard, head);
    auto* counts = new QHBoxLayout;
    counts->setSpacing(theme::gapMedium);
    m_count = new QLabel(m_listCard);
    m_count->setTextFormat(Qt::PlainText);
    counts->addWidget(m_count, 0, Qt::AlignVCenter);
    counts->addStretch();
    m_families = new FamilyMenu(m_listCard);
    counts->addWidget(m_families, 0, Qt::AlignVCenter);
    head->addLayout(counts);
    list->addLayout(head);

    m_table = new KitListView(m_listCard);
    m_model = new KitListModel(this);
    m_table->setSourceModel(m_model);
    // Widths in the model's column order: code 138 px, name stretching, price 100 px, New 64 px.
    m_table->setColumns(
        {{138, true, false}, {TableColumn::Stretch, true, true}, {100, true, false}, {64, true, true}});
    m_table->setItemDelegateForColumn(
        KitListModel::NewColumn, new TagDelegate(tagcolours::blue, SortableTableView::CellPadding, m_table));
    list->addWidget(m_table);

    QHBoxLayout* foot = nullptr;
    // makeTableFooter fills foot with the footer's row layout, so foot is usable only after this
    // call.
    QWidget* footer = makeTableFooter(m_listCard, foot);
    foot->addStretch();
    m_export = new QPushButton(u"Exporter la list (PDF)"_s, footer);
    m_export->setProperty("variant", u"primary"_s);
    m_export->setCursor(Qt::PointingHandCursor);
    foot->addWidget(m_export);
    list->addWidget(footer);
    list->addStretch();

    // The detail card: empty until a kit is chosen.
    m_detailCard = halfCard(this);
    auto* detailLayout = new QVBoxLayout(m_detailCard);
    detailLayout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    m_detail = new QWidget(m_detailCard);
    auto* detail = new QVBoxLayout(m_detail);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(theme::gapMedium);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    m_code = line(m_detail, theme::TextSize::ExtraLarge, theme::Weight::Bold);
    m_name = line(m_detail, theme::TextSize::Large, theme::Weight::Normal);
    m_family = line(m_detail, theme::TextSize::Small, theme::Weight::Normal);
    for (QLabel* label : {m_code, m_name, m_family})
        lines->addWidget(label);
    detail->addLayout(lines);
    m_items = new ItemsTable(m_detail);
    // The lambda reads m_result on each call, so once runFilter has replaced it, its
    // refreshHighlight call is enough for the items table to show the new search.
    m_items->setRowHighlight([this](const KitLine& row, int) { return m_result.isHighlighted(row.item.id); });
    detail->addWidget(m_items);
    detailLayout->addWidget(m_detail);
    detailLayout->addStretch();
    // Only the content hides; the detail card stays and keeps its half of the row.
    m_detail->hide();

    cards->addWidget(m_listCard, 1);
    cards->addWidget(m_detailCard, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_query = text;
        runFilter();
    });
    connect(m_families, &FamilyMenu::toggleRequested, this, &KitsPage::toggleFamily);
    // Both signals' rows are used as rows of m_model itself, not of the sorted view.
    connect(m_table, &SortableTableView::rowClicked, this, [this](int row) { chooseKit(m_model->kit(row)); });
    connect(m_table, &KitListView::rowChosen, this, [this](int row) { chooseKit(m_model->kit(row)); });
    connect(m_export, &QPushButton::clicked, this, &KitsPage::exportKits);
    connect(&m_catalogue, &CatalogueContext::kitsChanged, this, &KitsPage::takeKits);

    // The column is a share of the window's height; the cards stay halves, and whole.
    new WindowSizeWatcher(this, [this](QSize window) {
        // For example, an 1000 px tall window gives the page a minimum height of 900 px.
        setMinimumHeight(int(window.height() * HeightShare));
        keepCardsWhole();
    });
    // Fills the index, the menu and the table from the kits the catalogue already holds, since
    // kitsChanged fires only on later replacements.
    takeKits();
}

void KitsPage::takeKits() {
    // The index is rebuilt from the new list; m_chosen is left as it was, even when the new list
    // no longer holds that kit.
    m_index = KitSearchIndex(m_catalogue.kits());
    m_families->setNames(familyMenuNames(m_index.kits()));
    m_model->setKits(m_index.kits());
    runFilter();
}

void KitsPage::toggleFamily(const QString& name) {
    // remove returns false when the name was not ticked, and the name is then inserted: each call
    // flips it.
    if (!m_ticked.remove(name))
        m_ticked.insert(name);
    m_families->setTicked(m_ticked);
    runFilter();
}

void KitsPage::runFilter() {
    m_result = m_index.filter(m_query, m_ticked);
    // The result's positions are taken as rows of m_model, which holds m_index.kits() in the same
    // order.
    m_table->sortProxy()->setRowFilter(m_result.positions());
    // The hand pointer suggests a clickable row, so it is dropped when no kit matches.
    m_table->viewport()->setCursor(m_result.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    m_count->setText(QString::number(m_result.size()) + u" Kit(s)"_s);
    keepCardsWhole(); // the count may have gained a digit
    m_items->refreshHighlight();
    qCDebug(lumbraLog).noquote() << "highlighted articles:" << m_result.highlightCount()
                                 << m_result.highlights(highlightsLogged).join(u", "_s);
}

void KitsPage::keepCardsWhole() {
    // Both cards take the list card's layout minimum, so the halves stay equal and neither is
    // narrower than the list head needs.
    const int least = m_listCard->layout()->minimumSize().width();
    m_listCard->setMinimumWidth(least);
    m_detailCard->setMinimumWidth(least);
}

void KitsPage::chooseKit(const KitPtr& kit) {
    m_chosen = kit;
    showDetail();
}

void KitsPage::showDetail() {
    // A null m_chosen hides the detail and empties the items table.
    m_detail->setVisible(bool(m_chosen));
    if (!m_chosen) {
        m_items->setRows(QList<KitLine>());
        return;
    }
    m_code->setText(shownText(m_chosen->id));
    m_name->setText(shownText(m_chosen->name));
    m_family->setText(u"Famille: "_s + shownText(familyName(*m_chosen)));
    m_items->setRows(m_chosen->items);
}

void KitsPage::exportKits() {
    // Taken from the result rather than the view, so the table's current sort has no effect on the
    // document.
    const KitList kits = m_result.kits();
    buildKitListPdf(kits, this);
    Q_EMIT kitsExported(kits);
}
