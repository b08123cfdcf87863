#pragma once

// A generated catalogue for the benchmarks, built in memory, the same on every machine and run.
//
// By default: 10,000 kits with 100,000 kit lines in all (2 to 18 per kit, no article twice in a
// kit) over 20,000 articles. The records have the form the catalogue loader gives them:
//   - `items`: the item list, prices as stored (whole cents from 0.01 to 500.00);
//   - `kits`: the kit list, kit prices and kit-line article prices times 1.19 (not rounded);
//     each kit line's Item has the code, name and stored price x 1.19 of its item-list article;
//   - `storedKitPrices`: the kit prices as stored (before the factor), in kit order, for
//     benchmarks that write the catalogue to a database or serve it (see serviceKitList).
// Codes mix the forms the code-keyed maps order differently: article codes such as 100042
// (integer-like), REF-00042 and 0000042 (text); kit codes such as 400042, KIT-00042 and
// K00042-B. Names and families are French, with accents. Line quantities are mostly whole
// (1 to 12), some halves (0.5 to 6) and some tenths (0.1 to 2), as a REAL column holds them.
//
//   const bench::GeneratedCatalogue catalogue = bench::generateCatalogue();
//   const Selection wanted = bench::generateSelection(catalogue, 50, 1000000);
//
// Everything is a function of the shape and its seed: no global state, no clock, no Qt random.

#include "catalogue/Records.h"
#include "catalogue/Selection.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>

namespace bench {

struct CatalogueShape {
    int kits = 10000;
    int lines = 100000; // kit lines in all; at least 2 and at most 18 per kit on average
    int articles = 20000;
    std::uint64_t seed = 20261215;
};

struct GeneratedCatalogue {
    ItemList items;
    KitList kits;
    QList<double> storedKitPrices;
};

// splitmix64: small, fast and fully specified, so the catalogue is the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // A whole number from 0 to n - 1.
    int below(int n) { return int(next() % std::uint64_t(n)); }

private:
    std::uint64_t m_state;
};

// Article i: 100000 + i for 12 in 20 articles, REF-0000i for 5, 00000i (leading zeros) for 3.
inline QString generatedArticleCode(int i) {
    const int form = i % 20;
    if (form < 12)
        return QString::number(100000 + i);
    if (form < 17)
        return QStringLiteral("REF-%1").arg(i, 5, 10, QLatin1Char('0'));
    return QStringLiteral("0%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Kit i: 400000 + i for 6 in 10 kits, KIT-0000i for 2, K0000i-B for 2.
inline QString generatedKitCode(int i) {
    const int form = i % 10;
    if (form < 6)
        return QString::number(400000 + i);
    if (form < 8)
        return QStringLiteral("KIT-%1").arg(i, 5, 10, QLatin1Char('0'));
    return QStringLiteral("K%1-B").arg(i, 5, 10, QLatin1Char('0'));
}

inline GeneratedCatalogue generateCatalogue(const CatalogueShape& shape = {}) {
    static const char16_t* const nouns[] = {
        u"Câble",    u"Gaine",    u"Boîte", u"Disjoncteur", u"Prise",   u"Interrupteur", u"Tube",
        u"Raccord",  u"Coude",    u"Vis",   u"Cheville",    u"Collier", u"Bornier",      u"Détecteur",
        u"Goulotte", u"Réglette", u"Vanne", u"Manchon",     u"Té égal", u"Joint"};
    static const char16_t* const qualities[] = {u"cuivre",  u"acier",  u"étanche", u"encastré",
                                                u"saillie", u"blanc",  u"gris",    u"noir",
                                                u"IP65",    u"rigide", u"souple",  u"laiton"};
    static const char16_t* const families[] = {u"Électricité", u"Plomberie", u"Chauffage", u"Ventilation",
                                               u"Éclairage",   u"Sécurité",  u"Réseaux",   u"Sanitaire",
                                               u"Fixations",   u"Outillage", u"Énergie",   u"Autres"};
    static const char16_t* const kitWords[] = {u"raccordement", u"dépannage",   u"chantier", u"rénovation",
                                               u"tableau",      u"salle d'eau", u"cuisine",  u"extérieur"};
    Random random(shape.seed);
    GeneratedCatalogue out;
    out.items.reserve(shape.articles);
    for (int i = 0; i < shape.articles; ++i) {
        const QString name = QStringLiteral("%1 %2 %3")
                                 .arg(QString::fromUtf16(nouns[random.below(int(std::size(nouns)))]),
                                      QString::fromUtf16(qualities[random.below(int(std::size(qualities)))]))
                                 .arg(1 + random.below(100));
        out.items.append(Item{generatedArticleCode(i), name, double(1 + random.below(50000)) / 100});
    }

    // Line counts: pairs of kits share 2 x the mean, the remainder goes to the first kits.
    const int mean = shape.lines / shape.kits;
    QList<int> counts(shape.kits, mean);
    for (int k = 0; k + 1 < shape.kits; k += 2) {
        const int spread = std::min(mean - 2, 18 - mean);
        const int d = spread > 0 ? random.below(2 * spread + 1) - spread : 0;
        counts[k] += d;
        counts[k + 1] -= d;
    }
    for (int k = 0, left = shape.lines - mean * shape.kits; left > 0; ++k, --left)
        ++counts[k % shape.kits];

    out.kits.reserve(shape.kits);
    out.storedKitPrices.reserve(shape.kits);
    for (int k = 0; k < shape.kits; ++k) {
        auto kit = std::make_shared<Kit>();
        kit->id = generatedKitCode(k);
        kit->family = QString::fromUtf16(families[random.below(int(std::size(families)))]);
        kit->name = QStringLiteral("Kit %1 %2 n°%3")
                        .arg(QString::fromUtf16(kitWords[random.below(int(std::size(kitWords)))]),
                             kit->family.toLower())
                        .arg(k);
        kit->is_new = random.below(100) < 8;
        double value = 0;
        while (kit->items.size() < std::min(counts[k], shape.articles)) {
            const Item& article = out.items[random.below(shape.articles)];
            if (kit->items.contains(article.id))
                continue;
            const int kind = random.below(20);
            const double qty = kind < 16   ? double(1 + random.below(12))
                               : kind < 19 ? double(1 + random.below(12)) / 2
                                           : double(1 + random.below(20)) / 10;
            kit->items.insert(article.id, KitLine{Item{article.id, article.name, article.price * 1.19}, qty});
            value += article.price * qty;
        }
        const double stored = std::round(value * (85 + random.below(11))) / 100;
        out.storedKitPrices.append(stored);
        kit->price = stored * 1.19;
        out.kits.append(kit);
    }
    return out;
}

// `count` different articles that some kit holds, each wanted in a whole quantity from 1 to
// maxQty, at its item-list price (as the search page builds its selection).
inline Selection generateSelection(const GeneratedCatalogue& catalogue, int count, double maxQty,
                                   std::uint64_t seed = 7) {
    QHash<QString, const Item*> articles;
    for (const Item& item : catalogue.items)
        articles.insert(item.id, &item);
    Random random(seed);
    Selection out;
    while (out.size() < count) {
        const KitPtr& kit = catalogue.kits[random.below(int(catalogue.kits.size()))];
        const auto& line = *std::next(kit->items.begin(), random.below(int(kit->items.size())));
        if (out.contains(line.key))
            continue;
        const double qty = 1 + std::floor(double(random.next() % (std::uint64_t(1) << 53)) /
                                          double(std::uint64_t(1) << 53) * maxQty);
        out.insert(line.key, KitLine{*articles.value(line.key), qty});
    }
    return out;
}

// The kit list as the catalogue service sends it: objects with code, name, price, is_new, family
// and products (each with product {code, name, price} and qty), prices as stored.
inline QJsonArray serviceKitList(const GeneratedCatalogue& catalogue) {
    QHash<QString, double> storedItemPrices;
    for (const Item& item : catalogue.items)
        storedItemPrices.insert(item.id, item.price);
    QJsonArray out;
    for (qsizetype k = 0; k < catalogue.kits.size(); ++k) {
        const Kit& kit = *catalogue.kits[k];
        QJsonArray products;
        for (const auto& line : kit.items)
            products.append(
                QJsonObject{{QStringLiteral("product"),
                             QJsonObject{{QStringLiteral("code"), line.key},
                                         {QStringLiteral("name"), line.value.item.name},
                                         {QStringLiteral("price"), storedItemPrices.value(line.key)}}},
                            {QStringLiteral("qty"), line.value.qty}});
        out.append(QJsonObject{{QStringLiteral("code"), kit.id},
                               {QStringLiteral("name"), kit.name},
                               {QStringLiteral("price"), catalogue.storedKitPrices[k]},
                               {QStringLiteral("is_new"), kit.is_new},
                               {QStringLiteral("family"), kit.family},
                               {QStringLiteral("products"), products}});
    }
    return out;
}

} // namespace bench
