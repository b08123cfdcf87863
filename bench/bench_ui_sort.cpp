// Sorting a large composition table through the stable sort proxy, and writing amounts.
// Prints each figure beside a reference measured in the same run.
#include "base/FormatAmount.h"
#include "base/TextCollation.h"
#include "catalogue/gui/ItemsTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Ten words, two per name, give 100 word pairs; the accented "Écrou" makes the collation do more
// than plain comparison.
const QStringList words = {u"Vis"_s,     u"Écrou"_s, u"Rondelle"_s, u"Joint"_s,  u"Cheville"_s,
                           u"torique"_s, u"inox"_s,  u"nylon"_s,    u"laiton"_s, u"acier"_s};

QList<KitLine> makeRows(int n) {
    // A fixed seed gives the same rows on every run, so sizes and runs compare.
    QRandomGenerator rng(42);
    QList<KitLine> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        QString name = words[rng.bounded(int(words.size()))] + u' ' + words[rng.bounded(int(words.size()))] +
                       u' ' + QString::number(rng.bounded(1000)) + u" mm"_s;
        // Codes are drawn from 100,000 values and quantities from 50, so duplicates and many ties
        // occur; ties are where a stable sort must keep source order.
        rows.append(
            KitLine{Item{u"K"_s + QString::number(rng.bounded(100000)), name, 1}, double(rng.bounded(50))});
    }
    return rows;
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    for (int n : {10000, 100000}) {
        const QList<KitLine> rows = makeRows(n);
        ItemsTableModel model;
        model.setRows(rows);
        StableSortProxy proxy;
        proxy.setSourceModel(&model);

        QElapsedTimer t;
        t.start();
        // Sorting through the proxy covers its mapping and the model's data access on top of the
        // comparisons.
        proxy.sort(ItemsTableModel::NameColumn, Qt::AscendingOrder);
        const double byName = ms(t);

        QList<QString> names;
        for (const KitLine& r : rows)
            names.append(r.item.name);
        t.restart();
        // The reference: the same names sorted with the same collation, with no model in between.
        std::stable_sort(names.begin(), names.end(),
                         [](const QString& a, const QString& b) { return compareText(a, b) < 0; });
        const double rawNames = ms(t);

        t.restart();
        // Descending by quantity over only 50 distinct values, so almost every comparison meets
        // ties.
        proxy.sort(ItemsTableModel::QtyColumn, Qt::DescendingOrder);
        const double byQty = ms(t);

        QList<double> qtys;
        for (const KitLine& r : rows)
            qtys.append(r.qty);
        t.restart();
        std::stable_sort(qtys.begin(), qtys.end(), std::greater<>());
        const double rawQty = ms(t);

        std::printf("%6d rows: sort by name %8.1f ms (reference: bare stable_sort with the same collation "
                    "%8.1f ms)\n",
                    n, byName, rawNames);
        std::printf("%6d rows: sort by qty  %8.1f ms (reference: bare stable_sort of the numbers %8.1f ms)\n",
                    n, byQty, rawQty);
    }

    QList<double> values;
    QRandomGenerator rng(7);
    // Amounts between 0 and just under 1,190,000.
    for (int i = 0; i < 100000; ++i)
        values.append(rng.generateDouble() * 1e6 * 1.19);
    QElapsedTimer t;
    t.start();
    // Summing the lengths keeps each formatted string in use and is printed at the end.
    qsizetype total = 0;
    for (double v : values)
        total += formatAmount(v).size();
    const double fa = ms(t);
    t.restart();
    for (double v : values)
        total += QString::number(v, 'f', 2).size();
    const double qn = ms(t);
    std::printf(
        "100000 amounts: formatAmount %6.1f ms (reference: QString::number(v, 'f', 2) %6.1f ms) [%lld]\n", fa,
        qn, static_cast<long long>(total));
    return 0;
}
