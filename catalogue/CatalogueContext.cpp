/*
 * Holds a window's kit and item lists for its pages. Each setter replaces a list whole, then emits
 * its own signal followed by changed. of looks up the object tree for the nearest attached context
 * and otherwise returns one shared empty context.
 */
#include "catalogue/CatalogueContext.h"

#include "ui/Attached.h"

CatalogueContext::CatalogueContext(QObject* parent) : QObject(parent) {}

CatalogueContext::CatalogueContext(KitList kits, ItemList items, std::function<void()> refresh,
                                   QObject* parent)
    : QObject(parent), m_kits(std::move(kits)), m_items(std::move(items)), m_refresh(std::move(refresh)) {}

void CatalogueContext::refresh() const {
    if (m_refresh)
        m_refresh();
}

void CatalogueContext::setKits(KitList kits) {
    m_kits = std::move(kits);
    Q_EMIT kitsChanged();
    Q_EMIT changed();
}

void CatalogueContext::setItems(ItemList items) {
    m_items = std::move(items);
    Q_EMIT itemsChanged();
    Q_EMIT changed();
}

const CatalogueContext& CatalogueContext::of(const QObject* object) {
    const CatalogueContext* found = nearestAttached<CatalogueContext>(object);
    return found ? *found : none();
}

const CatalogueContext& CatalogueContext::none() {
    // Made once and never deleted, so the reference stays valid until the process ends.
    static const CatalogueContext* empty = new CatalogueContext;
    return *empty;
}
