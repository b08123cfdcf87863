#pragma once

#include "catalogue/Selection.h"
#include "search/KitCombination.h"
#include "search/QuantitativeSearch.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class CollapsibleGroup;
class CombinationBody;
class CollapsiblePanel;
class PriceCell;
class QLabel;

enum class ResultsMode { Qualitative, Quantitative };

// The results card of the search page: "Résultats de recherche", the mode's name, then one
// collapsible panel per result of that mode. Qualitative: one per combination, keyed by its
// text, headed "Combinaison N" and its cost. Quantitative: one per best-kit entry, keyed by the
// article code, headed by the article's name.
//
// The open-panel set lives with the card: a panel shows open whenever its key is in it, across
// searches of either kind. A panel's body is built when the panel first opens and kept, brought
// up to date with each new showing, while the list holds a panel under its key.
class SearchResults : public QWidget {
    Q_OBJECT
public:
    // `selection`: the page's current selection, read when a composition dialog opens.
    explicit SearchResults(const Selection* selection, QWidget* parent = nullptr);

    // Shows the results of the mode from the page's state. The combinations are the page's own
    // records (the order form may edit them); the card reads them again at every call.
    void setResults(ResultsMode mode, QList<KitCombination>* combinations, const BestKitMap* bestKits);

    // What stands at the foot of a qualitative panel's body (the order form's trigger), made
    // with the body: given the body, whose combination() is the panel's current record, and
    // the page's current selection.
    using FootFactory = std::function<QWidget*(CombinationBody* body, const Selection* selection)>;
    void setFootFactory(FootFactory factory) { m_footFactory = std::move(factory); }

    ResultsMode mode() const { return m_mode; }
    QLabel* modeLabel() const { return m_modeLabel; }
    CollapsibleGroup* panelGroup() const { return m_group; }
    // The panels shown, in order, and their keys.
    QList<CollapsiblePanel*> panels() const;
    QStringList panelKeys() const;
    CollapsiblePanel* panel(const QString& key) const;
    const QSet<QString>& openKeys() const { return m_open; }

    static QString modeName(ResultsMode mode);

private:
    // What a panel shows now; its body is built from it and brought up to date with it.
    struct Shown {
        QString key;
        KitCombination* combination = nullptr; // qualitative
        BestKit best;                          // quantitative
    };
    struct Panel {
        CollapsiblePanel* panel = nullptr;
        QLabel* title = nullptr;
        PriceCell* cost = nullptr; // qualitative only
        std::shared_ptr<Shown> shown;
    };

    Panel makePanel(const QString& key);
    void updatePanel(const Panel& panel, int rank);

    const Selection* m_selection;
    ResultsMode m_mode = ResultsMode::Qualitative;
    QLabel* m_modeLabel;
    CollapsibleGroup* m_group;
    QList<QString> m_keys;
    QHash<QString, Panel> m_panels;
    QSet<QString> m_open;
    FootFactory m_footFactory;
};
