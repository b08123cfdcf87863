/*
 * Builds the search page as two cards in one box layout: the selection card holds the picker, the
 * reset button, the selection table and a footer with the two search buttons, and the results card
 * holds a SearchResults. Every change to the selection goes through setSelectedItems. It stores
 * the new value, then hands it to the table, the picker's suggestions and the results card, in
 * that order. A search button does nothing but warn on an empty selection. Otherwise it computes
 * its results from the selection and the priced kits, records the mode, and passes both result
 * lists to the results card by pointer. arrange turns the box between stacked and side by side as
 * the window width crosses WideFrom.
 */
#include "search/gui/SearchPage.h"

#include "catalogue/CatalogueContext.h"
#include "host/AssetKeys.h"
#include "search/QualitativeSearch.h"
#include "search/gui/ArticlePicker.h"
#include "search/gui/SelectionTable.h"
#include "ui/gui/AssetIcon.h"
#include "ui/gui/Notifications.h"
#include "ui/gui/PageParts.h"
#include "ui/gui/Theme.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int cardPadding = 24;
constexpr int barPadding = 8;

// A card whose natural width is the least that its content needs: side by side, the cards
// share the width equally, unless one needs more to show its content whole.
class Card : public QWidget {
public:
    using QWidget::QWidget;
    // The minimum width is reported as the preferred width. The stretch factor of 1 given to both
    // cards in the constructor then decides the split. The height keeps QWidget's own hint.
    QSize sizeHint() const override { return {minimumSizeHint().width(), QWidget::sizeHint().height()}; }
};

QWidget* card(QWidget* parent) {
    return styleAsCard(new Card(parent));
}

} // namespace

SearchPage::SearchPage(const CatalogueContext& catalogue, QWidget* parent)
    : QWidget(parent), m_catalogue(catalogue) {
    QVBoxLayout* layout = makePageColumn(this, u"Recherche Kits"_s);

    // Starts top to bottom. arrange, called at the end of the constructor, turns it left to right
    // when the window is wide.
    m_cards = new QBoxLayout(QBoxLayout::TopToBottom);
    m_cards->setSpacing(theme::gapLarge);
    layout->addLayout(m_cards);
    // The stretch below keeps the cards at the top of the column instead of spreading them over
    // its height.
    layout->addStretch();

    // The selection card: the title bar, the table, the footer.
    m_selectionCard = card(this);
    auto* selection = new QVBoxLayout(m_selectionCard);
    selection->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    selection->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(barPadding, barPadding, barPadding, barPadding);
    bar->setSpacing(theme::gapMedium);
    m_picker = new ArticlePicker(m_selectionCard);
    bar->addWidget(m_picker, 1);
    m_reset = new QPushButton(u"Réinitialiser"_s, m_selectionCard);
    m_reset->setProperty("variant", u"danger"_s);
    m_reset->setIcon(assetIcon(host::assetkeys::deleteIcon, QColor(0xFF, 0x4D, 0x4F)));
    m_reset->setIconSize(QSize(14, 14));
    m_reset->setCursor(Qt::PointingHandCursor);
    bar->addWidget(m_reset);
    selection->addLayout(bar);

    // The table reads and writes the selection only through these callbacks. Each edit from a
    // quantity box or a delete button therefore goes through setSelectedItems and reaches the
    // picker and the results as well.
    m_table = new SelectionTable([this]() -> const Selection& { return m_selection; },
                                 [this](Selection s) { setSelectedItems(std::move(s)); },
                                 [this](const QString& code) {
                                     // Removal works on a copy, because the page's selection only
                                     // ever changes as a whole through setSelectedItems.
                                     Selection s = m_selection;
                                     s.remove(code);
                                     setSelectedItems(std::move(s));
                                 },
                                 m_selectionCard);
    selection->addWidget(m_table);

    QHBoxLayout* foot = nullptr;
    // makeTableFooter sets foot through its second argument. The stretch then pushes the label and
    // the two buttons to the right.
    QWidget* footer = makeTableFooter(m_selectionCard, foot);
    foot->addStretch();
    auto* label = new QLabel(u"Recherche"_s, footer);
    theme::setTextSize(label, theme::TextSize::Medium);
    theme::setWeight(label, theme::Weight::Bold);
    foot->addWidget(label);
    foot->addSpacing(theme::gapMedium);
    m_qualitativeButton = new QPushButton(u"Qualitative"_s, footer);
    m_qualitativeButton->setProperty("variant", u"primary"_s);
    m_quantitativeButton = new QPushButton(u"Quantitative"_s, footer);
    for (QPushButton* button : {m_qualitativeButton, m_quantitativeButton}) {
        button->setCursor(Qt::PointingHandCursor);
        foot->addWidget(button);
    }
    selection->addWidget(footer);

    // The results card.
    m_resultsCard = card(this);
    auto* results = new QVBoxLayout(m_resultsCard);
    results->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    // The pointer is to this page's own member, and the card is a child of the page, so both go
    // together.
    m_results = new SearchResults(&m_selection, m_resultsCard);
    results->addWidget(m_results);

    // Equal stretch on both cards: side by side, and with Card's size hint, they share the width.
    m_cards->addWidget(m_selectionCard, 1, Qt::AlignTop);
    m_cards->addWidget(m_resultsCard, 1, Qt::AlignTop);

    // The query text is only stored here; in this file it feeds query() and nothing else.
    connect(m_picker, &ArticlePicker::queryChanged, this, [this](const QString& query) { m_query = query; });
    connect(m_picker, &ArticlePicker::toggleRequested, this, &SearchPage::toggleItem);
    connect(m_reset, &QPushButton::clicked, this, &SearchPage::resetSelection);
    connect(m_qualitativeButton, &QPushButton::clicked, this, &SearchPage::runQualitative);
    connect(m_quantitativeButton, &QPushButton::clicked, this, &SearchPage::runQuantitative);
    // A catalogue change refreshes the item list and the priced kits. Results already shown stay
    // until the next search.
    connect(&m_catalogue, &CatalogueContext::changed, this, &SearchPage::takeCatalogue);

    m_picker->suggestions()->setSelection(&m_selection);
    // Order: the catalogue first so the picker has items, then the empty results card, then the
    // layout for the current window width.
    takeCatalogue();
    showResults();
    arrange();
    // The watcher calls arrange on each window resize. arrange returns at once while the width
    // stays on the same side of WideFrom.
    new WindowSizeWatcher(this, [this](QSize) { arrange(); });
}

SearchPage::~SearchPage() {
    // A quantity being typed commits while the page is whole, not while its parts go.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
}

void SearchPage::takeCatalogue() {
    m_items = m_catalogue.items();
    // Both searches read this list, so they use the kits as they stood at the last catalogue
    // change.
    m_pricedKits = ::pricedKits(m_catalogue.kits());
    m_picker->suggestions()->setItems(m_items);
}

void SearchPage::setSelectedItems(Selection selection) {
    m_selection = std::move(selection);
    selectionChanged();
}

void SearchPage::selectionChanged() {
    // The table goes first, then the picker's suggestions, then the results card, which rereads
    // the records it points to.
    m_table->setSelection(m_selection);
    m_picker->suggestions()->selectionChanged();
    // The card shows the panels of the same results, brought up to date with their records.
    showResults();
}

void SearchPage::toggleItem(const Item& item) {
    // Works on a copy so the change goes through setSelectedItems. remove returns false only when
    // the article is absent, and only then is it inserted with quantity 1. Toggling the same
    // article twice leaves the selection as it was.
    Selection next = m_selection;
    if (!next.remove(item.id))
        next.insert(item.id, KitLine{item, 1});
    setSelectedItems(std::move(next));
}

void SearchPage::resetSelection() {
    setSelectedItems(Selection());
}

// Returns true when the selection is empty, with a warning if a Notifications host is found above
// the page. The caller then leaves the previous results and mode untouched.
bool SearchPage::refuseEmpty() {
    if (!m_selection.isEmpty())
        return false;
    if (Notifications* notifications = Notifications::of(this))
        notifications->warning(u"Aucun article sélectionné"_s);
    return true;
}

void SearchPage::runQualitative() {
    if (refuseEmpty())
        return;
    // m_bestKits keeps the last quantitative results. The card only reads the list of the mode it
    // is given.
    m_qualitative = qualitativeSearch(m_selection, m_pricedKits);
    m_mode = ResultsMode::Qualitative;
    showResults();
}

void SearchPage::runQuantitative() {
    if (refuseEmpty())
        return;
    m_bestKits = quantitativeSearch(m_selection, m_pricedKits);
    m_mode = ResultsMode::Quantitative;
    showResults();
}

void SearchPage::showResults() {
    m_results->setResults(m_mode, &m_qualitative, &m_bestKits);
}

void SearchPage::arrange() {
    const bool wide = window()->width() >= WideFrom;
    // Nothing to do while the width stays on its side of WideFrom and the box already runs that
    // way. Example: the box starts top to bottom with m_wide false; at 1200 px wide is true, so
    // the box turns left to right; back at 900 px it turns back.
    if (wide == m_wide && m_cards->direction() == (wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom))
        return;
    m_wide = wide;
    m_cards->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Side by side the cards take two equal halves (see Card); stacked, the full width.
    for (QWidget* card : {m_selectionCard, m_resultsCard}) {
        // The Maximum vertical policy keeps each card no taller than its content. Side by side,
        // top alignment stops the shorter card from stretching to its neighbour's height. Stacked,
        // the alignment is cleared.
        card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        m_cards->setAlignment(card, wide ? Qt::AlignTop : Qt::Alignment());
    }
}
