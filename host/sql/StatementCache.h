#pragma once

#include "host/sql/Placeholders.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <memory>
#include <vector>

namespace host::sql {

// The statements prepared in one run, by their text, so that a statement written again later in
// the same text is bound and stepped again instead of parsed again. A cached statement is only
// taken when the rest of the text begins with its exact text, which then parses to the very same
// statement: its text ends with the semicolon that ended it (or the text itself ended there).
class StatementCache {
public:
    StatementCache() = default;
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The statement that followed the previous one last time is tried first: a long text
    // mostly repeats a few statements in a fixed pattern.
    Prepared* find(const char* text, qsizetype available);

    // Takes ownership of the statement. Only a bounded number of statements is kept, and only a
    // few that begin alike, so that a lookup stays cheap: a text of many different statements
    // costs what preparing each in turn costs. A statement not kept lives until the next add.
    Prepared* add(const char* text, qsizetype length, Prepared prepared);

private:
    static constexpr qsizetype kPrefix = 24;
    static constexpr size_t kMaxEntries = 256;
    static constexpr qsizetype kMaxSimilar = 8; // by prefix, and among the short ones
    struct Entry {
        QByteArray text;
        Prepared prepared;
        Entry* next = nullptr; // the statement that came after this one last time
    };
    static bool matches(const Entry& e, const char* text, qsizetype available);
    Entry* lookup(const char* text, qsizetype available) const;
    void follow(Entry* e);

    std::vector<std::unique_ptr<Entry>> m_entries;
    QHash<QByteArray, QList<Entry*>> m_byPrefix;
    QList<Entry*> m_short;
    Entry* m_last = nullptr;
    Prepared m_spare; // the last statement that was not kept
};

} // namespace host::sql
