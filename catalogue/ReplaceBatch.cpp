#include "catalogue/ReplaceBatch.h"

#include "base/JsonText.h"
#include "catalogue/Threads.h"

#include <QJsonDocument>

#include <algorithm>
#include <cstring>
#include <latch>
#include <string_view>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using catalogue::detail::catalogueThreads;
using catalogue::detail::inBlocks;

namespace {

using namespace replacement;

// The values of a run of kits as JSON text, each followed by a comma; the values that the text
// cannot carry, by their place in the run, to be set afterwards; the run's first fault.
struct KitValues {
    QByteArray text;
    qsizetype count = 0;
    QList<std::pair<qsizetype, QJsonValue>> later;
    QString fault;

    // Adds a value; answers where its text lies, for a value that comes again.
    std::pair<qsizetype, qsizetype> add(const QJsonValue& value) {
        const qsizetype start = text.size();
        if (!host::json::appendValue(text, value)) {
            text += "null";
            later.append({count, value});
        }
        const qsizetype end = text.size();
        text += ',';
        ++count;
        return {start, end};
    }
    // A text value once more, as written before.
    void again(std::pair<qsizetype, qsizetype> span) {
        const qsizetype n = span.second - span.first;
        if (text.capacity() < text.size() + n + 1) // room first: the bytes come from the text itself
            text.reserve(std::max(text.capacity() * 2, text.size() + n + 1));
        text.append(text.constData() + span.first, n);
        text += ',';
        ++count;
    }
};

// Checks the kits [begin, end) in order and writes their values in the order of their
// placeholders: for a kit code, name, price, is_new and family; for each of its lines the
// article's code, name and price, then the kit code, the article code and the quantity.
KitValues kitValues(const QJsonArray& kits, qsizetype begin, qsizetype end) {
    static const QString invalid = u"Liste de kits invalide : "_s;
    static const QJsonValue otherFamily(u"Autres"_s);
    // Named only on failure: "kit n° 3 (K12)".
    auto kitRef = [](qsizetype k, const QJsonValue& code) {
        QString out = u"kit n° "_s + QString::number(k + 1);
        if (code.isString())
            out += u" ("_s + code.toString() + u')';
        return out;
    };
    auto lineRef = [&kitRef](qsizetype p, qsizetype k, const QJsonValue& code) {
        return u"la ligne n° "_s + QString::number(p + 1) + u" du "_s + kitRef(k, code);
    };

    KitValues out;
    for (qsizetype k = begin; k < end; ++k) {
        const QJsonObject kit = kits.at(k).toObject();
        const QJsonValue code = kit.value("code"_L1);
        if (!code.isString()) {
            out.fault = invalid + u"le "_s + kitRef(k, code) + u" n'a pas de code texte"_s;
            return out;
        }
        const QJsonValue name = kit.value("name"_L1);
        if (!name.isString()) {
            out.fault = invalid + u"le "_s + kitRef(k, code) + u" n'a pas de nom texte"_s;
            return out;
        }
        const QJsonValue family = kit.value("family"_L1);
        if (!family.isString() && !family.isNull() && !family.isUndefined()) {
            out.fault = invalid + u"le "_s + kitRef(k, code) + u" a une famille qui n'est pas un texte"_s;
            return out;
        }
        const QJsonValue products = kit.value("products"_L1);
        if (!products.isArray()) {
            out.fault = invalid + u"le "_s + kitRef(k, code) + u" n'a pas de liste de produits"_s;
            return out;
        }
        const auto kitCode = out.add(code);
        out.add(name);
        out.add(kit.value("price"_L1)); // a value left out binds as no value
        out.add(kit.value("is_new"_L1));
        out.add(family.isString() ? family : otherFamily);
        const QJsonArray entries = products.toArray();
        for (qsizetype p = 0; p < entries.size(); ++p) {
            const QJsonObject entry = entries.at(p).toObject();
            const QJsonValue productValue = entry.value("product"_L1);
            if (!productValue.isObject()) {
                out.fault = invalid + lineRef(p, k, code) + u" n'a pas de produit"_s;
                return out;
            }
            const QJsonObject product = productValue.toObject();
            const QJsonValue productCode = product.value("code"_L1);
            if (!productCode.isString()) {
                out.fault = invalid + lineRef(p, k, code) + u" a un produit sans code texte"_s;
                return out;
            }
            const QJsonValue productName = product.value("name"_L1);
            if (!productName.isString()) {
                out.fault = invalid + lineRef(p, k, code) + u" a un produit ("_s + productCode.toString() +
                            u") sans nom texte"_s;
                return out;
            }
            const auto articleCode = out.add(productCode);
            out.add(productName);
            out.add(product.value("price"_L1));
            out.again(kitCode);
            out.again(articleCode);
            out.add(entry.value("qty"_L1));
        }
    }
    return out;
}

// {"db": db, "query": the replacement's SQL text, "values": []}: the values are set in later.
QByteArray queryText(const QJsonValue& db, const QJsonArray& kits) {
    std::vector<qsizetype> linesOfKit;
    linesOfKit.reserve(size_t(kits.size()));
    qsizetype lines = 0;
    for (const QJsonValue& kit : kits)
        lines += linesOfKit.emplace_back(kit.toObject().value("products"_L1).toArray().size());
    QByteArray out;
    out += "{\"db\":";
    if (!host::json::appendValue(out, db))
        out += "null";
    out += ",\"query\":\"";
    qsizetype at = out.size();
    out.resize(at + qsizetype(kBeginAndDeletes.size() + kCommit.size()) +
               kits.size() * qsizetype(kKitUpsert.size()) + lines * qsizetype(kLineUpserts.size()));
    char* p = out.data();
    auto put = [p, &at](std::string_view text) {
        std::memcpy(p + at, text.data(), text.size());
        at += qsizetype(text.size());
    };
    put(kBeginAndDeletes);
    for (const qsizetype n : linesOfKit) {
        put(kKitUpsert);
        for (qsizetype l = 0; l < n; ++l)
            put(kLineUpserts);
    }
    put(kCommit);
    out += "\",\"values\":[]}";
    return out;
}

} // namespace

std::expected<QJsonObject, QString> replaceArguments(const QJsonValue& db, const QJsonValue& kitList) {
    if (!kitList.isArray())
        return std::unexpected(u"Liste de kits invalide : ce n'est pas une liste de kits"_s);
    const QJsonArray kits = kitList.toArray();
    // The values are written as JSON text on several threads and read by one parse, while another
    // thread writes and reads the SQL text: far cheaper than appending 600,000 values one by one.
    QJsonObject args;
    QString queryUnreadable;
    std::latch queryRead(1);
    catalogueThreads().start([&] {
        QJsonParseError error;
        args = QJsonDocument::fromJson(queryText(db, kits), &error).object();
        if (error.error != QJsonParseError::NoError)
            queryUnreadable = error.errorString();
        queryRead.count_down();
    });
    struct Waiter { // every return waits for the thread above, which works on this frame
        std::latch& done;
        ~Waiter() { done.wait(); }
    } waiter{queryRead};

    constexpr qsizetype kKitsPerBlock = 256;
    std::vector<KitValues> blocks(
        size_t(std::max<qsizetype>(1, (kits.size() + kKitsPerBlock - 1) / kKitsPerBlock)));
    inBlocks(
        kits.size(),
        [&](qsizetype begin, qsizetype end) {
            blocks[size_t(begin / kKitsPerBlock)] = kitValues(kits, begin, end);
        },
        kKitsPerBlock);
    qsizetype size = 2;
    for (const KitValues& block : blocks) {
        if (!block.fault.isEmpty())
            return std::unexpected(block.fault);
        size += block.text.size();
    }
    QByteArray text;
    text.reserve(size);
    text += '[';
    for (KitValues& block : blocks) {
        text += block.text;
        block.text = QByteArray();
    }
    if (text.endsWith(','))
        text.chop(1);
    text += ']';
    // Only a fault of the writers above could make either text unreadable.
    const QString unreadable = u"Liste de kits illisible : "_s;
    QJsonParseError error;
    QJsonArray values = QJsonDocument::fromJson(text, &error).array();
    text = QByteArray();
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(unreadable + error.errorString());
    qsizetype offset = 0;
    for (const KitValues& block : blocks) {
        for (const auto& [at, value] : block.later)
            values.replace(offset + at, value);
        offset += block.count;
    }
    queryRead.wait();
    if (!queryUnreadable.isEmpty())
        return std::unexpected(unreadable + queryUnreadable);
    args[u"values"_s] = values;
    return args;
}

std::expected<ReplaceBatch, QString> replaceBatch(const QJsonValue& kitList) {
    const auto args = replaceArguments(QJsonValue(QJsonValue::Null), kitList);
    if (!args)
        return std::unexpected(args.error());
    return ReplaceBatch{args->value(u"query").toString(), args->value(u"values").toArray()};
}
