#pragma once

#include "catalogue/Records.h"

#include <QObject>

#include <functional>

// The in-memory catalogue of one window, as its pages read it: the kits (with their lines), the
// items, and refresh. Its lists are only ever replaced whole, so a page can tell a change by a
// list's identity; after each replacement the signals tell every page to show the new lists.
class CatalogueContext : public QObject {
    Q_OBJECT
public:
    explicit CatalogueContext(QObject* parent = nullptr);
    CatalogueContext(KitList kits, ItemList items, std::function<void()> refresh = {},
                     QObject* parent = nullptr);

    const KitList& kits() const { return m_kits; }
    const ItemList& items() const { return m_items; }
    // Starts a reload of both lists and returns at once; ignored while a load runs.
    void refresh() const;

    // The owner's side (the window's catalogue provider).
    void setKits(KitList kits);
    void setItems(ItemList items);
    void setRefresh(std::function<void()> refresh) { m_refresh = std::move(refresh); }

    // The context attached to this object or its nearest ancestor; outside any, the empty
    // context whose refresh does nothing.
    static const CatalogueContext& of(const QObject* object);
    static const CatalogueContext& none();

Q_SIGNALS:
    void kitsChanged();
    void itemsChanged();
    // After either list was replaced.
    void changed();

private:
    KitList m_kits;
    ItemList m_items;
    std::function<void()> m_refresh;
};
