#include "documents/OrderCsv.h"

#include "base/Log.h"
#include "base/NumberText.h"
#include "host/DocumentFolder.h"
#include "host/Services.h"

#include <QCoreApplication>
#include <QPromise>
#include <QStringList>

#include <memory>

using namespace Qt::StringLiterals;

QString csvCell(const QString& text) {
    const bool quoted =
        text.contains(u';') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r');
    if (!quoted)
        return text;
    QString out = text;
    out.replace(u'"', u"\"\""_s);
    return u'"' + out + u'"';
}

QString orderCsvText(const CodeMap<KitBucket>& buckets) {
    QStringList lines{u"Code Kit;Designation Kit;P.U;Qte;Total"_s};
    for (const auto& [key, bucket] : buckets) {
        const double price = bucket.kit ? bucket.kit->price : 0;
        const QStringList cells{bucket.kit ? csvCell(bucket.kit->id) : QString(),
                                bucket.kit ? csvCell(bucket.kit->name) : QString(), numberText(price),
                                numberText(bucket.qty), numberText(price * bucket.qty)};
        lines.append(cells.join(u';'));
    }
    return lines.join(u'\n');
}

namespace {

// One run of the export: its steps in turn, each continued from the event loop. It goes on
// when the form that started it has gone, since the user has chosen a file by then.
class CsvExport : public std::enable_shared_from_this<CsvExport> {
public:
    explicit CsvExport(QByteArray contents) : m_contents(std::move(contents)) { m_done.start(); }
    QFuture<void> finished() { return m_done.future(); }

    void askFolder() {
        then(host::documentFolder(), [](CsvExport& run, const QJsonValue& folder) {
            run.askPath(folder.toString() + u"/bon-de-commande.csv"_s);
        });
    }

private:
    void askPath(const QString& defaultPath) {
        then(host::saveFileDialog(defaultPath, u"CSV"_s, {u"csv"_s}),
             [](CsvExport& run, const QJsonValue& path) {
                 if (path.isString())
                     run.write(path.toString());
                 else // cancelled: nothing written, opened or shown
                     run.m_done.finish();
             });
    }
    void write(const QString& path) {
        then(host::writeTextFile(path, m_contents), [path](CsvExport& run, const QJsonValue&) {
            qCDebug(lumbraLog).noquote() << u"####"_s + path;
            run.open(QString(path).replace(u'\\', u'/'));
        });
    }
    void open(const QString& path) {
        then(host::openWithDefaultApp(path), [](CsvExport& run, const QJsonValue&) { run.m_done.finish(); });
    }

    // Runs `next` with the answer's value, or ends the export on its error text.
    template <typename F> void then(QFuture<host::Reply> request, F next) {
        host::whenReady(request, QCoreApplication::instance(),
                        [run = shared_from_this(), next = std::move(next)](const host::Reply& reply) {
                            if (!reply) {
                                qCWarning(lumbraLog).noquote() << reply.error();
                                run->m_done.finish();
                                return;
                            }
                            next(*run, *reply);
                        });
    }

    QByteArray m_contents;
    QPromise<void> m_done;
};

} // namespace

QFuture<void> exportOrderCsv(const KitCombination& combination) {
    // The values as they are at the click, whatever is edited while the dialog is open.
    auto run = std::make_shared<CsvExport>(orderCsvText(combination.buckets).toUtf8());
    run->askFolder();
    return run->finished();
}
