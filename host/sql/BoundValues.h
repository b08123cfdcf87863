#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>

#include <future>
#include <optional>
#include <vector>

namespace host::sql {

// Every value of one run in the form in which it binds: null as NULL, a text as TEXT, anything
// else as TEXT holding its JSON text (numbers as their plain number text). A long list is
// turned into texts on helper threads, ahead of the statements that bind them; the texts stay
// put until the run ends, so SQLite binds them in place instead of copying each.
class BoundValues {
public:
    explicit BoundValues(const QJsonArray& values);
    ~BoundValues();
    BoundValues(const BoundValues&) = delete;
    BoundValues& operator=(const BoundValues&) = delete;

    // The text that value i binds as, or none for NULL.
    std::optional<QByteArrayView> text(qsizetype i) const;

private:
    static constexpr qsizetype kBlock = 8192;
    struct Span {
        qsizetype offset = 0;
        qsizetype size = -1; // -1: NULL
    };
    struct Block {
        QByteArray bytes;
        std::vector<Span> spans;
        std::promise<void> done;
        std::shared_future<void> ready;
    };

    void convert(Block& block, qsizetype first) const;

    const QJsonArray m_values;
    std::vector<Block> m_blocks;
};

} // namespace host::sql
