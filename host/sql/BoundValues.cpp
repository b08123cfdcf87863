/*
 * Turns one run's values into UTF-8 bytes, in blocks of 8192 values that each hold one byte array
 * and one span per value. A single block is converted on the calling thread. With more than one,
 * each block goes to a helper thread and signals a promise when done, and text() waits on its
 * block's future first. The destructor waits for every helper, because their tasks write through
 * this object.
 */
#include "host/sql/BoundValues.h"

#include "base/NumberText.h"
#include "host/sql/HelperThreads.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>

#include <algorithm>

namespace host::sql {

BoundValues::BoundValues(const QJsonArray& values) : m_values(values) {
    // Rounds up: 20000 values give 3 blocks, 0 values give none. With a single block, ready stays
    // invalid, so neither text() nor the destructor waits.
    const qsizetype count = (values.size() + kBlock - 1) / kBlock;
    m_blocks = std::vector<Block>(size_t(count));
    if (count <= 1) {
        if (count == 1)
            convert(m_blocks[0], 0);
        return;
    }
    for (qsizetype b = 0; b < count; ++b) {
        // ready is set before the task starts, and m_blocks is never resized afterwards, so the
        // helpers' references stay valid.
        m_blocks[size_t(b)].ready = m_blocks[size_t(b)].done.get_future().share();
        helperThreads().start([this, b] {
            convert(m_blocks[size_t(b)], b * kBlock);
            m_blocks[size_t(b)].done.set_value();
        });
    }
}

BoundValues::~BoundValues() {
    for (Block& block : m_blocks)
        if (block.ready.valid())
            block.ready.wait();
}

std::optional<QByteArrayView> BoundValues::text(qsizetype i) const {
    // i must be below the number of values; it is not checked.
    const Block& block = m_blocks[size_t(i / kBlock)];
    if (block.ready.valid())
        block.ready.wait();
    const Span span = block.spans[size_t(i % kBlock)];
    if (span.size < 0)
        return std::nullopt;
    return QByteArrayView(block.bytes.constData() + span.offset, span.size);
}

void BoundValues::convert(Block& block, qsizetype first) const {
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const qsizetype end = std::min(m_values.size(), first + kBlock);
    block.spans.reserve(size_t(end - first));
    auto appendUtf8 = [&](const QString& text) {
        const qsizetype start = block.bytes.size();
        // Grows by the worst case for the text, then shrinks to the bytes actually written.
        block.bytes.resize(start + encoder.requiredSpace(text.size()));
        char* stop = encoder.appendToBuffer(block.bytes.data() + start, text);
        block.bytes.resize(stop - block.bytes.constData());
    };
    for (auto it = m_values.constBegin() + first; it != m_values.constBegin() + end; ++it) {
        const QJsonValueConstRef value = *it;
        const qsizetype start = block.bytes.size();
        switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            // A default Span has size -1, which text() reports as NULL; continue skips the push
            // below.
            block.spans.push_back({});
            continue;
        case QJsonValue::String:
            appendUtf8(value.toString());
            break;
        case QJsonValue::Double:
            appendUtf8(numberText(value.toDouble()));
            break;
        case QJsonValue::Bool:
            block.bytes.append(value.toBool() ? "true" : "false");
            break;
        case QJsonValue::Array:
            block.bytes.append(QJsonDocument(QJsonValue(value).toArray()).toJson(QJsonDocument::Compact));
            break;
        case QJsonValue::Object:
            block.bytes.append(QJsonDocument(QJsonValue(value).toObject()).toJson(QJsonDocument::Compact));
            break;
        }
        block.spans.push_back({start, block.bytes.size() - start});
    }
}

} // namespace host::sql
