#pragma once

#include "catalogue/Records.h"
#include "catalogue/Selection.h"
#include "search/KitCombination.h"
#include "search/QuantitativeSearch.h"
#include "search/gui/SearchResults.h"

#include <QWidget>

class ArticlePicker;
class CatalogueContext;
class QBoxLayout;
class QPushButton;
class SelectionTable;

// The search page ("/search"): the user picks articles and their quantities in the selection
// card and runs the qualitative or the quantitative search; the results card shows the last
// search's results. The page follows the catalogue while it shows.
//
// Its state (query, selection, item list, priced kits, results mode, both results) is made with
// the page and lost with it. Both searches run within the button's click.
class SearchPage : public QWidget {
    Q_OBJECT
public:
    // From this window width on, the two cards stand side by side.
    static constexpr int WideFrom = 1024;

    explicit SearchPage(const CatalogueContext& catalogue, QWidget* parent = nullptr);
    ~SearchPage() override;

    const QString& query() const { return m_query; }
    const Selection& selection() const { return m_selection; }
    // Replaces the selection; everything that shows it follows at once.
    void setSelectedItems(Selection selection);
    // Adds the article with qty 1, or removes it whatever its quantity.
    void toggleItem(const Item& item);
    // Empties the selection; the query and the results stay.
    void resetSelection();

    const ItemList& items() const { return m_items; }
    const KitList& pricedKits() const { return m_pricedKits; }
    ResultsMode resultsMode() const { return m_mode; }
    const QList<KitCombination>& qualitativeResults() const { return m_qualitative; }
    const BestKitMap& bestKits() const { return m_bestKits; }

    // The two buttons: with an empty selection, the warning "Aucun article sélectionné" only.
    void runQualitative();
    void runQuantitative();

    ArticlePicker* picker() const { return m_picker; }
    SelectionTable* selectionTable() const { return m_table; }
    SearchResults* results() const { return m_results; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* qualitativeButton() const { return m_qualitativeButton; }
    QPushButton* quantitativeButton() const { return m_quantitativeButton; }
    QWidget* selectionCard() const { return m_selectionCard; }
    QWidget* resultsCard() const { return m_resultsCard; }
    bool isWide() const { return m_wide; }

private:
    void takeCatalogue();
    void selectionChanged();
    void showResults();
    bool refuseEmpty();
    void arrange();

    const CatalogueContext& m_catalogue;
    QString m_query;
    Selection m_selection;
    ItemList m_items;
    KitList m_pricedKits;
    ResultsMode m_mode = ResultsMode::Qualitative;
    QList<KitCombination> m_qualitative;
    BestKitMap m_bestKits;

    ArticlePicker* m_picker;
    SelectionTable* m_table;
    SearchResults* m_results;
    QPushButton* m_reset;
    QPushButton* m_qualitativeButton;
    QPushButton* m_quantitativeButton;
    QWidget* m_selectionCard;
    QWidget* m_resultsCard;
    QBoxLayout* m_cards;
    bool m_wide = false;
};
