/*
 * Moves kits between a combination and an order form. copyBuckets gives the form its own kit
 * copies. adoptOrderEntries points the combination at those copies and recomputes article totals.
 * followOrderEntries passes later quantity edits back only while holdsOrderEntries sees the same
 * records in the same order.
 */
#include "documents/OrderForm.h"

OrderDataSource copyBuckets(const CodeMap<KitBucket>& buckets) {
    OrderDataSource out;
    for (const auto& [key, bucket] : buckets)
        out.insert(key, OrderEntry{bucket.kit ? std::make_shared<Kit>(*bucket.kit) : std::make_shared<Kit>(),
                                   bucket.qty});
    return out;
}

void adoptOrderEntries(KitCombination& combination, const OrderDataSource& entries) {
    CodeMap<KitBucket> buckets;
    for (const auto& [key, entry] : entries)
        buckets.insert(key, KitBucket{entry.kit, entry.qty});
    combination.buckets = std::move(buckets);

    for (auto& [id, total] : combination.items) {
        double qty = 0;
        for (const auto& [key, entry] : entries)
            // A kit without the article brings none of it, whatever its quantity (even one
            // typed too large to hold).
            if (const KitLine* line = entry.kit->items.find(id))
                qty = qty + line->qty * entry.qty;
        total.qty = qty;
    }
}

bool holdsOrderEntries(const KitCombination& combination, const OrderDataSource& entries) {
    if (combination.buckets.size() != entries.size())
        return false;
    auto bucket = combination.buckets.begin();
    for (const auto& [key, entry] : entries) {
        if (bucket->key != key || bucket->value.kit.get() != entry.kit.get())
            return false;
        ++bucket;
    }
    return true;
}

void followOrderEntries(KitCombination& combination, const OrderDataSource& entries) {
    if (!holdsOrderEntries(combination, entries))
        return;
    for (const auto& [key, entry] : entries)
        combination.buckets.find(key)->qty = entry.qty;
}
