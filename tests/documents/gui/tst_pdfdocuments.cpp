#include "documents/PdfDefinitions.h"
#include "documents/gui/PdfWriter.h"

#include "PdfReadBack.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

KitPtr makeKit(const QString& id, const QString& name, double price, const QString& family = {},
               QList<std::pair<QString, double>> lines = {}) {
    auto k = std::make_shared<Kit>();
    k->id = id;
    k->name = name;
    k->price = price;
    k->family = family;
    for (const auto& [code, qty] : lines)
        k->items.insert(code, KitLine{Item{code, u"Article "_s + code, 1}, qty});
    return k;
}

// K1 (11.899999999999999) three times and K2 (29.75) twice; the selection wants 5 of A1.
struct OrderFixture {
    KitCombination combination;
    Selection selection;
    OrderFixture() {
        combination.add(makeKit(u"K1"_s, u"Kit fixation"_s, 11.899999999999999, u"Fixations"_s,
                                {{u"A1"_s, 4}, {u"B2"_s, 4}}),
                        3);
        combination.add(makeKit(u"K2"_s, u"Kit vis"_s, 29.75, {}, {{u"A1"_s, 10}}), 2);
        selection.insert(u"A1"_s, KitLine{Item{u"A1"_s, u"Article A1"_s, 1}, 5});
    }
};

const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 7), Qt::UTC);

pdf::WrittenPdf written(const pdf::Document& document) {
    auto out = pdf::writePdf(document);
    if (!out)
        qFatal("%s", qPrintable(out.error()));
    return *out;
}

// The page's text with every run of blanks and line breaks made one blank.
QString flat(const QString& text) {
    return text.simplified();
}

} // namespace

class TestPdfDocuments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void orderBlocksInOrder();
    void fontsEmbedded();
};

void TestPdfDocuments::orderBlocksInOrder() {
    OrderFixture f;
    const pdf::WrittenPdf out = written(orderPdfDefinition(
        u"Devis chantier"_s, u"Dupont SA\n12 rue des Lilas"_s, f.combination, f.selection, kNow));
    readback::keepForLooking(out.bytes, u"order-form"_s);
    readback::Pdf pdf(out.bytes);
    QVERIFY(pdf.ok());
    QCOMPARE(pdf.pageCount(), 2);
    QCOMPARE(pdf.pageSize(0).toSize(), QSize(595, 842));
    QCOMPARE(
        flat(pdf.pageText(0)),
        u"05/03/24 09:07 Client: Dupont SA 12 rue des Lilas Devis chantier Code Désignation P.U Qté Total "
        "K1 Kit fixation 11.90 3 35.70 K2 Kit vis 29.75 2 59.50 Total 95.20"_s);
    QCOMPARE(flat(pdf.pageText(1)),
             u"Détails du bon de commande Code Désignation Qté Cmdée A1 Article A1 32 5 B2 Article B2 12 0 "
             "Composition des Kits K1 - Kit fixation Code Désignation Qté Cmdée A1 Article A1 4 5 B2 Article "
             "B2 4 0 "
             "K2 - Kit vis Code Désignation Qté Cmdée A1 Article A1 10 5"_s);
}

void TestPdfDocuments::fontsEmbedded() {
    OrderFixture f;
    const QString fonts = readback::poppler(
        u"pdffonts"_s, written(orderPdfDefinition(u"T"_s, u"C"_s, f.combination, f.selection, kNow)).bytes);
    QStringList embedded;
    for (const QString& line : fonts.split(u'\n').mid(2)) {
        const QStringList cells = line.simplified().split(u' ');
        if (cells.size() >= 5)
            embedded.append(cells[0] + (cells[cells.size() - 5] == u"yes"_s ? u" embedded"_s : u""_s));
    }
    embedded.sort();
    QCOMPARE(embedded, (QStringList{u"Roboto-Medium embedded"_s, u"Roboto-Regular embedded"_s}));
}

QTEST_MAIN(TestPdfDocuments)
#include "tst_pdfdocuments.moc"
