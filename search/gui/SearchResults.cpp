/*
 * Keeps the results card's collapsible panels in step with the page's latest results. setResults
 * builds the new key order and, for each key, reuses the panel it holds or makes a new one. It
 * fills that panel's shared Shown record, titles it by rank, and hands the whole list to the
 * CollapsibleGroup. makePanel builds the header and a body factory. The factory holds the Shown
 * record by shared pointer, so a body built later reads what the panel shows at that time. m_open
 * is kept from each panel's openChanged and applied again by updatePanel.
 */
#include "search/gui/SearchResults.h"
#include "base/ShownText.h"

#include "search/gui/ResultPanels.h"
#include "ui/gui/CollapsiblePanel.h"
#include "ui/gui/ModalButton.h"
#include "ui/gui/PriceCell.h"
#include "ui/gui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SearchResults::SearchResults(const Selection* selection, QWidget* parent)
    : QWidget(parent), m_selection(selection), m_modeLabel(new QLabel(this)),
      m_group(new CollapsibleGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = new QLabel(u"Résultats de recherche"_s, this);
    theme::setTextSize(title, theme::TextSize::Large);
    layout->addWidget(title);
    theme::setTextSize(m_modeLabel, theme::TextSize::Small);
    theme::setWeight(m_modeLabel, theme::Weight::Semibold);
    m_modeLabel->setText(modeName(m_mode));
    layout->addWidget(m_modeLabel);
    layout->addSpacing(theme::gapLarge);
    layout->addWidget(m_group);
    layout->addStretch();
}

QString SearchResults::modeName(ResultsMode mode) {
    return mode == ResultsMode::Qualitative ? u"Qualitative"_s : u"Quantitative"_s;
}

QList<CollapsiblePanel*> SearchResults::panels() const {
    return m_group->panels();
}

QStringList SearchResults::panelKeys() const {
    return m_keys;
}

CollapsiblePanel* SearchResults::panel(const QString& key) const {
    const qsizetype at = m_keys.indexOf(key);
    // QList::value gives nullptr when the group holds fewer panels than there are keys.
    return at < 0 ? nullptr : m_group->panels().value(at);
}

void SearchResults::setResults(ResultsMode mode, QList<KitCombination>* combinations,
                               const BestKitMap* bestKits) {
    // The two modes differ in header and body, so a switch drops every panel. m_open is not
    // cleared.
    if (mode != m_mode) {
        // The other kind's panels leave the list, bodies and all.
        m_group->setPanels({});
        m_panels.clear();
        m_keys.clear();
    }
    m_mode = mode;
    m_modeLabel->setText(modeName(mode));

    // Built afresh and swapped in at the end, so a panel whose key does not come back is dropped
    // from m_panels.
    QList<QString> keys;
    QHash<QString, Panel> panels;
    QList<CollapsiblePanel*> shown;
    auto place = [&](const QString& key, KitCombination* combination, const BestKit& best) {
        Panel panel;
        if (panels.contains(key)) {
            // A key listed twice (edited combinations that came out alike): its second place
            // gets a panel of its own, made afresh at every showing.
            panel = makePanel(key);
        } else {
            // A reused panel keeps its body and its place in the open set; only its Shown record
            // and header change.
            panel = m_panels.contains(key) ? m_panels.value(key) : makePanel(key);
            panels.insert(key, panel);
        }
        // The record is shared with the body factory's closure, so these values also reach a body
        // built after this call.
        panel.shown->combination = combination;
        panel.shown->best = best;
        keys.append(key);
        // The rank counts from 1: the third combination is headed "Combinaison 3".
        updatePanel(panel, int(keys.size()));
        shown.append(panel.panel);
    };

    if (mode == ResultsMode::Qualitative && combinations) {
        for (KitCombination& combination : *combinations)
            place(combination.toString(), &combination, {});
    } else if (mode == ResultsMode::Quantitative && bestKits) {
        for (const auto& entry : *bestKits)
            place(entry.key, nullptr, entry.value);
    }
    m_keys = keys;
    m_panels = panels;
    m_group->setPanels(shown);
}

SearchResults::Panel SearchResults::makePanel(const QString& key) {
    Panel made;
    made.shown = std::make_shared<Shown>();
    made.shown->key = key;
    auto* panel = new CollapsiblePanel;
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, theme::gapMedium, 0);
    row->setSpacing(theme::gapMedium);
    made.title = new QLabel(header);
    made.title->setTextFormat(Qt::PlainText);
    // A long article name wraps, the card keeps its width; "Combinaison N" stays whole beside
    // a cost that wraps.
    made.title->setWordWrap(m_mode != ResultsMode::Qualitative);
    theme::setWeight(made.title, theme::Weight::Bold);
    row->addWidget(made.title, 1);
    // Only qualitative panels get a cost cell. Panel::cost stays nullptr otherwise, and
    // updatePanel touches it only in qualitative mode.
    if (m_mode == ResultsMode::Qualitative) {
        made.cost = new PriceCell(0, header);
        theme::setWeight(made.cost, theme::Weight::Bold);
        row->addWidget(made.cost);
    }
    panel->setHeaderWidget(header);
    made.panel = panel;

    // The open state is tracked by key, not by panel, so a panel made afresh for a key opens as
    // the old one stood.
    connect(panel, &CollapsiblePanel::openChanged, this, [this, key](bool open) {
        if (open)
            m_open.insert(key);
        else
            m_open.remove(key);
    });
    // These are copied into the closure so a body keeps this panel's mode and record even after
    // m_mode changes.
    const ResultsMode mode = m_mode;
    const std::shared_ptr<Shown> data = made.shown;
    const Selection* selection = m_selection;
    PriceCell* cost = made.cost;
    panel->setBodyFactory([this, mode, data, selection, cost]() -> QWidget* {
        if (mode == ResultsMode::Qualitative) {
            auto* body = new CombinationBody(selection);
            body->setCombination(data->combination);
            // The foot is asked for only when a factory is set. If there is none, or it returns
            // null, the foot stays hidden.
            if (QWidget* foot = m_footFactory ? m_footFactory(body, selection) : nullptr) {
                body->foot()->layout()->addWidget(foot);
                body->foot()->show();
                // A dialog at the foot may change the combination (the order form adopts its
                // edits): the panel shows it anew once the dialog has closed.
                for (ModalButton* dialog : foot->findChildren<ModalButton*>())
                    connect(dialog, &ModalButton::openChanged, body, [body, data, cost](bool open) {
                        // Opening does nothing. On close, both the header's cost and the body
                        // reread the record, which may be null.
                        if (open)
                            return;
                        cost->setPrice(data->combination ? data->combination->cost() : 0);
                        body->setCombination(data->combination);
                    });
            }
            return body;
        }
        // Quantitative bodies have no foot; they show the entry held in the record.
        auto* body = new BestKitBody;
        body->setEntry(data->key, data->best);
        return body;
    });
    return made;
}

void SearchResults::updatePanel(const Panel& panel, int rank) {
    const Shown& shown = *panel.shown;
    // When the panel has no body of the matching type yet, only the header changes; a body built
    // later reads the record itself.
    if (m_mode == ResultsMode::Qualitative) {
        panel.title->setText(u"Combinaison "_s + QString::number(rank));
        panel.cost->setPrice(shown.combination ? shown.combination->cost() : 0);
        if (auto* body = qobject_cast<CombinationBody*>(panel.panel->body()))
            body->setCombination(shown.combination);
    } else {
        panel.title->setText(shownText(shown.best.item.name));
        if (auto* body = qobject_cast<BestKitBody*>(panel.panel->body()))
            body->setEntry(shown.key, shown.best);
    }
    // The open state comes from m_open, so a key that was open in an earlier search shows open
    // again.
    panel.panel->setOpen(m_open.contains(shown.key));
}
