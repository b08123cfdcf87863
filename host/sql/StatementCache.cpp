/*
 * Owns the kept statements and groups them by their first 24 bytes, or in m_short when shorter.
 * Each entry's next link records what followed it last, and find tries that link before any
 * lookup.
 */
#include "host/sql/StatementCache.h"

#include <cstring>
#include <utility>

namespace host::sql {

StatementCache::~StatementCache() {
    for (const auto& e : m_entries)
        sqlite3_finalize(e->prepared.stmt);
    sqlite3_finalize(m_spare.stmt);
}

Prepared* StatementCache::find(const char* text, qsizetype available) {
    // On a miss the chain stays as it is, so the add that follows links the new statement after
    // m_last.
    if (m_last && m_last->next && matches(*m_last->next, text, available)) {
        m_last = m_last->next;
        return &m_last->prepared;
    }
    Entry* e = lookup(text, available);
    if (!e)
        return nullptr;
    follow(e);
    return &e->prepared;
}

Prepared* StatementCache::add(const char* text, qsizetype length, Prepared prepared) {
    prepared.textLength = length;
    QList<Entry*>* similar = nullptr;
    if (m_entries.size() < kMaxEntries) {
        // Past 256 entries, or with 8 already in its group, a statement becomes the spare: a ninth
        // one sharing its first 24 bytes is not kept.
        similar = length >= kPrefix ? &m_byPrefix[QByteArray(text, kPrefix)] : &m_short;
        if (similar->size() >= kMaxSimilar)
            similar = nullptr;
    }
    if (!similar) {
        sqlite3_finalize(m_spare.stmt); // the previous one has run to its end
        m_spare = std::move(prepared);
        // The spare is no entry, so the chain starts again after it.
        m_last = nullptr;
        return &m_spare;
    }
    auto entry = std::make_unique<Entry>(Entry{QByteArray(text, length), std::move(prepared)});
    Entry* e = entry.get();
    m_entries.push_back(std::move(entry));
    similar->append(e);
    follow(e);
    return &e->prepared;
}

bool StatementCache::matches(const Entry& e, const char* text, qsizetype available) {
    return e.text.size() <= available && std::memcmp(e.text.constData(), text, size_t(e.text.size())) == 0;
}

StatementCache::Entry* StatementCache::lookup(const char* text, qsizetype available) const {
    if (available >= kPrefix) {
        auto it = m_byPrefix.constFind(QByteArray::fromRawData(text, kPrefix));
        if (it != m_byPrefix.cend())
            for (Entry* e : *it)
                if (matches(*e, text, available))
                    return e;
    }
    // Short entries are tried for long texts too, since a short statement can begin a longer text.
    for (Entry* e : m_short)
        if (matches(*e, text, available))
            return e;
    return nullptr;
}

void StatementCache::follow(Entry* e) {
    if (m_last)
        m_last->next = e;
    m_last = e;
}

} // namespace host::sql
