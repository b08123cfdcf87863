#pragma once

#include "browser/KitFilter.h"
#include "catalogue/Records.h"

#include <QSet>
#include <QWidget>

class CatalogueContext;
class FamilyMenu;
class ItemsTable;
class KitListModel;
class KitListView;
class QLabel;
class QLineEdit;
class QPushButton;

// The kits page ("/kits"): the whole kit list of the window's catalogue in a table that the
// search field and the family menu narrow down, and beside it the composition of the kit last
// clicked, with the articles that the search found highlighted. The footer button hands the
// narrowed list, in catalogue order, to the PDF kit list.
//
// Its state (query, ticked families, chosen kit, filtered kits, highlight list) is made with the
// page and lost with it. The filter runs at once on every change of the query, of the ticks and
// of the catalogue's kit list; the chosen kit stays as it was clicked through all of them.
class KitsPage : public QWidget {
    Q_OBJECT
public:
    // The page's column is this share of the window's height.
    static constexpr double HeightShare = 0.9;

    explicit KitsPage(const CatalogueContext& catalogue, QWidget* parent = nullptr);

    const QString& query() const { return m_query; }
    const QSet<QString>& tickedFamilies() const { return m_ticked; }
    const KitPtr& chosenKit() const { return m_chosen; }
    KitList filteredKits() const { return m_result.kits(); }
    const KitFilterResult& filterResult() const { return m_result; }

    // Ticks the family, or unticks it when it was ticked.
    void toggleFamily(const QString& name);
    void chooseKit(const KitPtr& kit);
    // The footer button: the filtered kits, in catalogue order, to the kit-list document.
    void exportKits();

    QLineEdit* searchField() const { return m_search; }
    QLabel* countLabel() const { return m_count; }
    FamilyMenu* familyMenu() const { return m_families; }
    KitListView* kitsTable() const { return m_table; }
    KitListModel* kitListModel() const { return m_model; }
    QPushButton* exportButton() const { return m_export; }
    QWidget* listCard() const { return m_listCard; }
    QWidget* detailCard() const { return m_detailCard; }
    QWidget* detail() const { return m_detail; }
    QLabel* detailCode() const { return m_code; }
    QLabel* detailName() const { return m_name; }
    QLabel* detailFamily() const { return m_family; }
    ItemsTable* itemsTable() const { return m_items; }

Q_SIGNALS:
    // After the footer button handed this list over.
    void kitsExported(const KitList& kits);

private:
    void takeKits();
    void runFilter();
    // Both cards at least as wide as the list card's head needs, so that no button or count there is cut.
    void keepCardsWhole();
    void showDetail();

    const CatalogueContext& m_catalogue;
    KitSearchIndex m_index;
    QString m_query;
    QSet<QString> m_ticked;
    KitPtr m_chosen;
    KitFilterResult m_result;

    QLineEdit* m_search;
    QLabel* m_count;
    FamilyMenu* m_families;
    KitListView* m_table;
    KitListModel* m_model;
    QPushButton* m_export;
    QWidget* m_listCard;
    QWidget* m_detailCard;
    QWidget* m_detail;
    QLabel* m_code;
    QLabel* m_name;
    QLabel* m_family;
    ItemsTable* m_items;
};
