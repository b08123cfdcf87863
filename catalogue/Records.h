#pragma once

#include "base/CodeMap.h"

#include <QList>
#include <QString>

#include <memory>

// One article. QString is implicitly shared, so copies share the texts.
struct Item {
    QString id;
    QString name;
    double price = 0;
    bool operator==(const Item&) const = default;
};

// One line of a kit: its article (price already times 1.19) and the units in one kit.
struct KitLine {
    Item item;
    double qty = 0;
    bool operator==(const KitLine&) const = default;
};

// One kit; loaded kits are never changed in place and are shared by pointer.
struct Kit {
    QString id;
    QString name;
    QString family;
    double price = 0;
    bool is_new = false;
    CodeMap<KitLine> items;
    bool operator==(const Kit&) const = default;
};

// A kit's family name: its family, or "Autres" when it has none (an empty text is a name of
// its own).
inline QString familyName(const Kit& kit) {
    return kit.family.isNull() ? QStringLiteral("Autres") : kit.family;
}

using KitPtr = std::shared_ptr<const Kit>;
using KitList = QList<KitPtr>;
using ItemList = QList<Item>;
