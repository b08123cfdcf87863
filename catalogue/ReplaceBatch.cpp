#include "catalogue/ReplaceBatch.h"

#include "base/JsonText.h"
#include "base/ShownText.h"
#include "catalogue/Threads.h"

#include <QJsonDocument>

#include <cstring>
#include <latch>
#include <string_view>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using catalogue::detail::catalogueThreads;

namespace {

using namespace replacement;

// Checks the kits in order and appends their values in the order of their placeholders: for a
// kit code, name, price, is_new and family; for each of its lines the article's code, name and
// price, then the kit code, the article code and the quantity. Each value is taken from the kit
// list as it is (a value left out binds as no value). Answers the first fault, if any.
QString appendValues(const QJsonArray& kits, QJsonArray& values) {
    static const QString invalid = u"Liste de kits invalide : "_s;
    static const QJsonValue otherFamily(u"Autres"_s);
    // Named only on failure: "kit n° 3 (K12)".
    auto kitRef = [](qsizetype k, const QJsonValue& code) {
        QString out = u"kit n° "_s + QString::number(k + 1);
        if (code.isString())
            out += u" ("_s + shownText(code.toString(), kQuotedTextLimit) + u')';
        return out;
    };
    auto lineRef = [&kitRef](qsizetype p, qsizetype k, const QJsonValue& code) {
        return u"la ligne n° "_s + QString::number(p + 1) + u" du "_s + kitRef(k, code);
    };

    for (qsizetype k = 0; k < kits.size(); ++k) {
        const QJsonObject kit = kits.at(k).toObject();
        const QJsonValue code = kit.value("code"_L1);
        if (!code.isString())
            return invalid + u"le "_s + kitRef(k, code) + u" n'a pas de code texte"_s;
        const QJsonValue name = kit.value("name"_L1);
        if (!name.isString())
            return invalid + u"le "_s + kitRef(k, code) + u" n'a pas de nom texte"_s;
        const QJsonValue family = kit.value("family"_L1);
        if (!family.isString() && !family.isNull() && !family.isUndefined())
            return invalid + u"le "_s + kitRef(k, code) + u" a une famille qui n'est pas un texte"_s;
        const QJsonValue products = kit.value("products"_L1);
        if (!products.isArray())
            return invalid + u"le "_s + kitRef(k, code) + u" n'a pas de liste de produits"_s;
        values.append(code);
        values.append(name);
        values.append(kit.value("price"_L1));
        values.append(kit.value("is_new"_L1));
        values.append(family.isString() ? family : otherFamily);
        const QJsonArray entries = products.toArray();
        for (qsizetype p = 0; p < entries.size(); ++p) {
            const QJsonObject entry = entries.at(p).toObject();
            const QJsonValue productValue = entry.value("product"_L1);
            if (!productValue.isObject())
                return invalid + lineRef(p, k, code) + u" n'a pas de produit"_s;
            const QJsonObject product = productValue.toObject();
            const QJsonValue productCode = product.value("code"_L1);
            if (!productCode.isString())
                return invalid + lineRef(p, k, code) + u" a un produit sans code texte"_s;
            const QJsonValue productName = product.value("name"_L1);
            if (!productName.isString())
                return invalid + lineRef(p, k, code) + u" a un produit ("_s +
                       shownText(productCode.toString(), kQuotedTextLimit) + u") sans nom texte"_s;
            values.append(productCode);
            values.append(productName);
            values.append(product.value("price"_L1));
            values.append(code);
            values.append(productCode);
            values.append(entry.value("qty"_L1));
        }
    }
    return {};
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
    // The SQL text is written and read as JSON on another thread while this one gathers the
    // values: a long text goes into a JSON object fastest through the parser.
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

    QJsonArray values;
    if (const QString fault = appendValues(kits, values); !fault.isEmpty())
        return std::unexpected(fault);
    queryRead.wait();
    // Only a fault of the writer above could make the text unreadable.
    if (!queryUnreadable.isEmpty())
        return std::unexpected(u"Liste de kits illisible : "_s + queryUnreadable);
    args[u"values"_s] = values;
    return args;
}

std::expected<ReplaceBatch, QString> replaceBatch(const QJsonValue& kitList) {
    const auto args = replaceArguments(QJsonValue(QJsonValue::Null), kitList);
    if (!args)
        return std::unexpected(args.error());
    return ReplaceBatch{args->value(u"query").toString(), args->value(u"values").toArray()};
}
