/*
 * A test catalogue that serves a CatalogueLoader from in-memory results, plus sample data. Each
 * read bumps its counter and returns a future. The future settles with a copy of the stored result
 * one event-loop turn later. While `holding` is true, it waits instead until release() is called.
 * sampleKits() and sampleItems() build two kits and a two-item list that share the items A1 and
 * B2.
 */
#pragma once

#include "catalogue/gui/CatalogueProvider.h"

#include <QPromise>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

// A catalogue answered from memory, one event-loop turn after each read, or held back until
// release(). Counts the reads.
class MemoryCatalogue {
public:
    std::expected<KitList, QString> kits;
    std::expected<ItemList, QString> items;
    int kitReads = 0;
    int itemReads = 0;
    // Checked when a read is made, not when it is released: reads made before `holding` was set
    // still settle on their own.
    bool holding = false;

    CatalogueLoader loader() {
        return {[this] {
                    ++kitReads;
                    return answer(kits);
                },
                [this] {
                    ++itemReads;
                    return answer(items);
                }};
    }
    // Answers every read held back so far, in order; later reads are held while `holding`.
    void release() {
        // The queue is taken out first, so a read made while answering goes into an empty m_held
        // and is not answered in this pass.
        auto held = std::move(m_held);
        for (auto& answer : held)
            answer();
    }
    qsizetype heldReads() const { return m_held.size(); }

private:
    template <typename T> QFuture<T> answer(const T& value) {
        // The promise is shared with the settle lambda so that it lives until that lambda runs,
        // after this call has returned its future.
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        auto settle = [promise, value] {
            promise->addResult(value);
            promise->finish();
        };
        if (holding)
            m_held.push_back(settle);
        else
            QTimer::singleShot(0, settle);
        return promise->future();
    }
    std::vector<std::function<void()>> m_held;
};

inline Item sampleItem(const QString& id, const QString& name, double price) {
    return {id, name, price};
}

inline KitList sampleKits() {
    const Item a = sampleItem(u"A1"_s, u"Vis inox"_s, 0.5);
    const Item b = sampleItem(u"B2"_s, u"Écrou"_s, 0.25);
    // K1 holds A1 and B2, four of each, under the family "Fixations". K2 has no family and holds
    // ten of A1 only.
    auto k1 = std::make_shared<Kit>();
    k1->id = u"K1"_s;
    k1->name = u"Kit fixation"_s;
    k1->family = u"Fixations"_s;
    k1->price = 11.9;
    k1->items.insert(a.id, KitLine{a, 4});
    k1->items.insert(b.id, KitLine{b, 4});
    auto k2 = std::make_shared<Kit>();
    k2->id = u"K2"_s;
    k2->name = u"Kit vis"_s;
    k2->price = 5.95;
    k2->items.insert(a.id, KitLine{a, 10});
    return {k1, k2};
}

inline ItemList sampleItems() {
    return {sampleItem(u"A1"_s, u"Vis inox"_s, 0.5), sampleItem(u"B2"_s, u"Écrou"_s, 0.25)};
}
