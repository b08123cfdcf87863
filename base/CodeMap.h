#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

// A map keyed by article, kit or family code whose listing order fixes the order of every
// table, document and tie-break built from it: integer-like keys first, in ascending value,
// then every other key in the order in which it was first inserted.
//
// Each entry sits in an ordered tree under a 64-bit rank: an integer-like key ranks by its
// value (below 2^32), any other key by 2^32 plus an insertion counter, so a walk of the tree
// is the listing order and every operation costs O(log n). Most maps are a kit's few lines:
// up to indexFrom entries a key is found by walking the tree, and the hash from key to rank,
// which would cost more memory than the entries themselves, is only built past that size.
template <typename V> class CodeMap {
public:
    struct Entry {
        QString key;
        V value;
    };

private:
    using Tree = std::map<std::uint64_t, Entry>;

public:
    template <bool Const> class Iter {
        using Base = std::conditional_t<Const, typename Tree::const_iterator, typename Tree::iterator>;
        using Ref = std::conditional_t<Const, const Entry&, Entry&>;
        using Ptr = std::conditional_t<Const, const Entry*, Entry*>;

    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using reference = Ref;
        using pointer = Ptr;

        Iter() = default;
        explicit Iter(Base it) : m_it(it) {}
        // A mutable iterator converts to a const one.
        template <bool C = Const, typename = std::enable_if_t<C>>
        Iter(const Iter<false>& other) : m_it(other.base()) {}
        Base base() const { return m_it; }
        Ref operator*() const { return m_it->second; }
        Ptr operator->() const { return &m_it->second; }
        Iter& operator++() {
            ++m_it;
            return *this;
        }
        Iter operator++(int) { return Iter(m_it++); }
        Iter& operator--() {
            --m_it;
            return *this;
        }
        Iter operator--(int) { return Iter(m_it--); }
        bool operator==(const Iter& other) const = default;

    private:
        Base m_it{};
    };
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    // The numeric value of an integer-like key: ASCII digits only, no leading zero unless the
    // key is "0", and a value of at most 4294967294.
    static std::optional<std::uint32_t> integerKey(const QString& key) {
        const qsizetype n = key.size();
        if (n == 0 || n > 10)
            return std::nullopt;
        if (n > 1 && key.at(0) == u'0')
            return std::nullopt;
        std::uint64_t value = 0;
        for (QChar c : key) {
            const char16_t u = c.unicode();
            if (u < u'0' || u > u'9')
                return std::nullopt;
            value = value * 10 + (u - u'0');
        }
        if (value > 4294967294ULL)
            return std::nullopt;
        return static_cast<std::uint32_t>(value);
    }

    qsizetype size() const { return qsizetype(m_tree.size()); }
    bool isEmpty() const { return m_tree.empty(); }
    bool contains(const QString& key) const { return treeFind(key) != m_tree.end(); }

    V* find(const QString& key) {
        auto it = treeFind(key);
        return it == m_tree.end() ? nullptr : &it->second.value;
    }
    const V* find(const QString& key) const {
        auto it = treeFind(key);
        return it == m_tree.end() ? nullptr : &it->second.value;
    }
    // The value under key, or a default value when absent.
    V value(const QString& key, const V& fallback = V()) const {
        const V* v = find(key);
        return v ? *v : fallback;
    }

    // Sets the value under key; a key already present keeps its place.
    V& insert(const QString& key, V value) {
        if (V* existing = find(key)) {
            *existing = std::move(value);
            return *existing;
        }
        return emplaceNew(key, std::move(value));
    }

    // The value under key, inserted default-constructed when absent.
    V& operator[](const QString& key) {
        if (V* existing = find(key))
            return *existing;
        return emplaceNew(key, V());
    }

    // Removes key and forgets its place.
    bool remove(const QString& key) {
        auto it = treeFind(key);
        if (it == m_tree.end())
            return false;
        m_tree.erase(it);
        if (m_tree.size() > indexFrom)
            m_rank.remove(key);
        else
            m_rank = {}; // small again: walked, and rebuilt whole should it grow past indexFrom
        return true;
    }

    void clear() {
        m_tree.clear();
        m_rank.clear();
        m_next = 0;
    }

    iterator begin() { return iterator(m_tree.begin()); }
    iterator end() { return iterator(m_tree.end()); }
    const_iterator begin() const { return const_iterator(m_tree.cbegin()); }
    const_iterator end() const { return const_iterator(m_tree.cend()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    QList<QString> keys() const {
        QList<QString> out;
        out.reserve(size());
        for (const auto& [rank, entry] : m_tree)
            out.append(entry.key);
        return out;
    }
    QList<V> values() const {
        QList<V> out;
        out.reserve(size());
        for (const auto& [rank, entry] : m_tree)
            out.append(entry.value);
        return out;
    }

    bool operator==(const CodeMap& other) const {
        if (size() != other.size())
            return false;
        auto a = begin();
        auto b = other.begin();
        for (; a != end(); ++a, ++b)
            if (a->key != b->key || !(a->value == b->value))
                return false;
        return true;
    }

private:
    static constexpr std::size_t indexFrom = 16;

    typename Tree::const_iterator treeFind(const QString& key) const {
        if (m_tree.size() <= indexFrom) {
            // An integer-like key can only sit under its own value.
            if (auto n = integerKey(key))
                return m_tree.find(*n);
            auto it = m_tree.lower_bound(std::uint64_t(1) << 32);
            while (it != m_tree.end() && it->second.key != key)
                ++it;
            return it;
        }
        auto it = m_rank.constFind(key);
        return it == m_rank.cend() ? m_tree.end() : m_tree.find(*it);
    }
    typename Tree::iterator treeFind(const QString& key) {
        auto it = std::as_const(*this).treeFind(key);
        return it == m_tree.cend() ? m_tree.end() : m_tree.erase(it, it); // const to mutable
    }

    V& emplaceNew(const QString& key, V value) {
        std::uint64_t rank;
        if (auto n = integerKey(key))
            rank = *n;
        else
            rank = (std::uint64_t(1) << 32) + m_next++;
        auto [it, inserted] = m_tree.emplace(rank, Entry{key, std::move(value)});
        if (m_tree.size() > indexFrom) {
            if (m_rank.isEmpty()) {
                m_rank.reserve(qsizetype(m_tree.size()));
                for (const auto& [r, entry] : m_tree)
                    m_rank.insert(entry.key, r);
            } else {
                m_rank.insert(key, rank);
            }
        }
        return it->second.value;
    }

    Tree m_tree;
    QHash<QString, std::uint64_t> m_rank;
    std::uint64_t m_next = 0;
};

// A new map over the same values, keys inserted in ascending UTF-16 code-unit order; by the
// listing rule it lists integer-like keys first by value, then the rest in code-unit order.
template <typename V> CodeMap<V> sortKeys(const CodeMap<V>& map) {
    QList<const typename CodeMap<V>::Entry*> entries;
    entries.reserve(map.size());
    for (const auto& e : map)
        entries.append(&e);
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->key < b->key; });
    CodeMap<V> out;
    for (auto* e : entries)
        out.insert(e->key, e->value);
    return out;
}
