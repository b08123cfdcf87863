/*
 * Tests the order form's side of the program: reading typed prices and quantities, turning a kit
 * combination into semicolon-separated CSV text, copying a combination's kits into a form's
 * entries and taking the edited entries back, and exporting the CSV through the host's save dialog
 * and file opener. Each export test sets the answers on `desktop`, calls exportOrderCsv, waits for
 * its future with finishes(), then checks the dialog requests, the written bytes, the opened URL
 * and the messages caught by MessageCapture. readCsv reads the text back as a spreadsheet would,
 * so the quoting tests check cells and not only strings.
 */
#include "documents/OrderCsv.h"
#include "documents/OrderForm.h"
#include "documents/OrderInput.h"
#include "host/Channel.h"
#include "host/Services.h"
#include "tests/search/Fixtures.h"
#include "tests/support/DesktopStandIns.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace fixtures;

namespace {

// Expected value for rows whose digits overflow a double, and for a quantity typed too large.
constexpr double inf = std::numeric_limits<double>::infinity();

// A CSV reader as a spreadsheet reads the file: ";" between cells, a line feed between rows, a
// cell between double quotes may hold both, and a doubled quote inside stands for one.
QList<QStringList> readCsv(const QString& text) {
    // Starts with one empty row, so empty text gives one row holding one empty cell.
    QList<QStringList> rows{{}};
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote adds one quote and skips the second; e.g. `"b;""c"""`
            // reads as the cell `b;"c"`.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"' && cell.isEmpty()) {
            quoted = true;
        } else if (c == u';') {
            rows.last().append(std::exchange(cell, {}));
        } else if (c == u'\n') {
            rows.last().append(std::exchange(cell, {}));
            rows.append(QStringList());
        } else {
            cell += c;
        }
    }
    // The last cell is added even without a closing line feed; text ending in a line feed would
    // therefore give a final row holding one empty cell, which is why csvQuoting counts exactly
    // three rows.
    rows.last().append(cell);
    return rows;
}

KitPtr namedKit(const QString& id, const QString& name, double price) {
    // Copies the kit returned by kit() into a new object before renaming it, so the name is set
    // only on this copy.
    auto k = std::make_shared<Kit>(*kit(id, price, {}));
    k->name = name;
    return k;
}

CodeMap<KitBucket> buckets(std::initializer_list<std::pair<KitPtr, double>> kits) {
    CodeMap<KitBucket> out;
    for (const auto& [k, qty] : kits)
        out.insert(k->id, KitBucket{k, qty});
    return out;
}

// An unreadable or missing file gives empty bytes, so a comparison fails instead of the test
// stopping.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The messages written while it lives: the debug lines and the error output.
class MessageCapture {
public:
    // s_current points at the live capture and is the only way the static handler reaches it, so
    // one capture should live at a time; the handler it replaces is kept for the destructor.
    MessageCapture() {
        s_current = this;
        m_previous = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture() {
        // Restores the handler that was installed before, so messages after the capture reach the
        // usual output again.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList debug, errors;

private:
    // Debug messages go to `debug`; every other type (info, warning, critical) goes to `errors`.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        (type == QtDebugMsg ? s_current->debug : s_current->errors).append(message);
    }
    static inline MessageCapture* s_current = nullptr;
    QtMessageHandler m_previous;
};

bool finishes(QFuture<void> future) {
    // Runs the event loop for up to 20 seconds until the future finishes; a timeout gives false
    // and fails the QVERIFY around it.
    return QTest::qWaitFor([&] { return future.isFinished(); }, 20000);
}

} // namespace

class TestOrderForm : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    QString documents;
    std::unique_ptr<testsupport::DesktopStandIns> desktop;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home.isValid());
        // HOME and XDG_CONFIG_HOME point into the temporary folder so the program's documents
        // folder and settings are the test's own; the export tests expect the dialog's default
        // path under `documents`.
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + u"/.config"_s));
        documents = home.path() + u"/Documents"_s;
        QVERIFY(QDir().mkpath(documents));
        host::registerHostServices(host::Channel::instance());
    }

    void init() {
        // Empties the documents folder before each test, so cancelledExportDoesNothing can expect
        // no files at all.
        for (const QString& name : QDir(documents).entryList(QDir::Files))
            QFile::remove(documents + u'/' + name);
        // Each test gets a new `desktop` with no recorded dialogs or opened URLs; cleanup destroys
        // it again.
        desktop = std::make_unique<testsupport::DesktopStandIns>();
    }
    void cleanup() { desktop.reset(); }

    void typedNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("qty");
        const QString digits400 = QString(400, u'9');
        // Text with nothing readable gives a price of 0 and a quantity of 1.
        QTest::newRow("empty") << QString() << 0.0 << 1.0;
        QTest::newRow("blanks only") << u"  \t"_s << 0.0 << 1.0;
        // Blanks between digits are skipped, so "1 200" reads as 1200 for both.
        QTest::newRow("1 200 with a blank") << u"1 200"_s << 1200.0 << 1200.0;
        // A no-break space and a narrow no-break space, as copied from a formatted amount.
        QTest::newRow("1 200 with no-break spaces") << u"1\u00A0200\u202F5"_s << 12005.0 << 12005.0;
        // A quantity keeps only the digits before the point: 2.9 gives 2 while the price stays
        // 2.9.
        QTest::newRow("2.9") << u"2.9"_s << 2.9 << 2.0;
        QTest::newRow("-2") << u"-2"_s << -2.0 << -2.0;
        QTest::newRow("+7") << u"+7"_s << 7.0 << 7.0;
        QTest::newRow("0") << u"0"_s << 0.0 << 0.0;
        // A comma ends the number instead of marking decimals, so "12,5" reads as 12.
        QTest::newRow("12,5") << u"12,5"_s << 12.0 << 12.0;
        // The quantity reads no exponent: "1e3" stops at the e, giving 1, while the price is 1000.
        QTest::newRow("1e3") << u"1e3"_s << 1000.0 << 1.0;
        // For the quantity "2.5E-2" ends at the point, giving 2; the price applies the exponent,
        // giving 0.025.
        QTest::newRow("2.5E-2") << u"2.5E-2"_s << 0.025 << 2.0;
        QTest::newRow("an exponent without digits") << u"1e+"_s << 1.0 << 1.0;
        QTest::newRow(".5") << u".5"_s << 0.5 << 1.0;
        QTest::newRow("5.") << u"5."_s << 5.0 << 5.0;
        QTest::newRow("a second point ends the number") << u"1.2.3"_s << 1.2 << 1.0;
        QTest::newRow("a point alone") << u"."_s << 0.0 << 1.0;
        QTest::newRow("a sign alone") << u"-"_s << 0.0 << 1.0;
        QTest::newRow("two signs") << u"--5"_s << 0.0 << 1.0;
        QTest::newRow("letters first") << u"abc12"_s << 0.0 << 1.0;
        QTest::newRow("letters after") << u"12 kits"_s << 12.0 << 12.0;
        // Reading stops at the x after the leading 0, so both values are 0 rather than the
        // fallback 0 and 1.
        QTest::newRow("hexadecimal is not read") << u"0x1A"_s << 0.0 << 0.0;
        QTest::newRow("non-ASCII digits are not read") << u"٣"_s << 0.0 << 1.0;
        // The shortest text that reads back as 10 * 1.19, as csvText writes it.
        QTest::newRow("the full double text") << u"11.899999999999999"_s << 11.899999999999999 << 11.0;
        QTest::newRow("400 digits") << digits400 << inf << inf;
        QTest::newRow("-400 digits") << u"-"_s + digits400 << -inf << -inf;
        // The price rounds to 1.0, while the quantity reads only the 0 before the point.
        QTest::newRow("400 digits after the point") << u"0."_s + digits400 << 1.0 << 0.0;
        QTest::newRow("too large an exponent") << u"1e400"_s << inf << 1.0;
        QTest::newRow("too small an exponent") << u"1e-400"_s << 0.0 << 1.0;
        // An exponent too long for any integer still gives infinity for the price; the quantity
        // stops at the e.
        QTest::newRow("an exponent of 30 digits") << u"2e"_s + QString(30, u'9') << inf << 2.0;
        // Zero stays zero whatever its exponent, so no overflow is reached.
        QTest::newRow("zeros with a huge exponent") << u"0.000e999999"_s << 0.0 << 0.0;
    }
    void typedNumbers() {
        QFETCH(QString, text);
        QFETCH(double, price);
        QFETCH(double, qty);
        // QCOMPARE holds infinities equal, so the overflow rows compare exactly.
        QCOMPARE(parseOrderPrice(text), price);
        QCOMPARE(parseOrderQuantity(text), qty);
    }

    void csvText_data() {
        QTest::addColumn<QList<double>>("quantities");
        QTest::addColumn<QByteArray>("expected");
        // Prices and totals are written with as many digits as needed to read back the same
        // double: 10 * 1.19 gives 11.899999999999999, and 3 of them 35.699999999999996; the last
        // row has no line feed after it.
        QTest::newRow("two kits") << QList<double>{3, 2}
                                  << QByteArray("Code Kit;Designation Kit;P.U;Qte;Total\n"
                                                "K1;Kit fixation;11.899999999999999;3;35.699999999999996\n"
                                                "K2;Kit vis;29.75;2;59.5");
        // A zero or negative quantity is written as it stands, with its total: -2 × 29.75 gives
        // -59.5.
        QTest::newRow("a kit set to 0") << QList<double>{0, -2}
                                        << QByteArray("Code Kit;Designation Kit;P.U;Qte;Total\n"
                                                      "K1;Kit fixation;11.899999999999999;0;0\n"
                                                      "K2;Kit vis;29.75;-2;-59.5");
    }
    void csvText() {
        QFETCH(QList<double>, quantities);
        QFETCH(QByteArray, expected);
        const CodeMap<KitBucket> kits =
            buckets({{namedKit(u"K1"_s, u"Kit fixation"_s, 10 * 1.19), quantities[0]},
                     {namedKit(u"K2"_s, u"Kit vis"_s, 29.75), quantities[1]}});
        QCOMPARE(orderCsvText(kits).toUtf8(), expected);
    }

    // A name holding the separator, a quote or a line break is quoted, so that every row keeps
    // its five cells; other cells stay exactly as they are.
    void csvQuoting_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cell");
        QTest::newRow("plain, accents kept") << u"Kit écrou « M8 »"_s << u"Kit écrou « M8 »"_s;
        QTest::newRow("comma") << u"Vis, écrous"_s << u"Vis, écrous"_s;
        // Only the semicolon, the double quote and line breaks cause quoting; the comma row stays
        // bare.
        QTest::newRow("semicolon") << u"Vis; écrous"_s << u"\"Vis; écrous\""_s;
        QTest::newRow("double quote") << u"Écran 24\" mat"_s << u"\"Écran 24\"\" mat\""_s;
        QTest::newRow("line feed") << u"Kit\nsuite"_s << u"\"Kit\nsuite\""_s;
        QTest::newRow("carriage return") << u"Kit\r\nsuite"_s << u"\"Kit\r\nsuite\""_s;
        // A leading quote is doubled and the whole cell quoted, giving three quotes at the start.
        QTest::newRow("a quote first") << u"\"Pro\" kit"_s << u"\"\"\"Pro\"\" kit\""_s;
    }
    void csvQuoting() {
        QFETCH(QString, name);
        QFETCH(QString, cell);
        QCOMPARE(csvCell(name), cell);
        const QString text = orderCsvText(
            buckets({{namedKit(u"K;1"_s, name, 5), 2}, {namedKit(u"K2"_s, u"Kit vis"_s, 1.5), 1}}));
        QCOMPARE(text.split(u'\n').first(), u"Code Kit;Designation Kit;P.U;Qte;Total"_s);
        QVERIFY(text.contains(u"\"K;1\";"_s + cell + u";5;2;10\n"_s));
        const QList<QStringList> rows = readCsv(text);
        QCOMPARE(rows.size(), 3);
        // Reading the text back must give the name unchanged and five cells in each row.
        QCOMPARE(rows[1], (QStringList{u"K;1"_s, name, u"5"_s, u"2"_s, u"10"_s}));
        QCOMPARE(rows[2], (QStringList{u"K2"_s, u"Kit vis"_s, u"1.5"_s, u"1"_s, u"1.5"_s}));
    }

    void emptyCombinationGivesTheHeaderAlone() {
        // An empty combination gives the header line with no line feed after it.
        QCOMPARE(orderCsvText({}), u"Code Kit;Designation Kit;P.U;Qte;Total"_s);
    }

    void copyIsDeep() {
        const KitPtr k1 = kit(u"K1"_s, 10, {{u"A"_s, 2, 1}});
        const CodeMap<KitBucket> original = buckets({{k1, 3}});
        // Every later edit goes through `copy`, and each check after it reads the original kit and
        // bucket, showing the copy shares neither.
        OrderDataSource copy = copyBuckets(original);
        QCOMPARE(copy.keys(), QStringList{u"K1"_s});
        copy.find(u"K1"_s)->kit->price = 99;
        copy.find(u"K1"_s)->kit->items.find(u"A"_s)->qty = 7;
        copy.find(u"K1"_s)->kit->items.find(u"A"_s)->item.name = u"changé"_s;
        copy.find(u"K1"_s)->qty = 5;
        QCOMPARE(k1->price, 10.0);
        QCOMPARE(k1->items.find(u"A"_s)->qty, 2.0);
        QCOMPARE(k1->items.find(u"A"_s)->item.name, u"Article A"_s);
        QCOMPARE(original.find(u"K1"_s)->qty, 3.0);
    }

    void adoptingTheEditedCopy() {
        const KitPtr k1 = kit(u"K1"_s, 10, {{u"A"_s, 2, 1}, {u"B"_s, 1, 1}});
        const KitPtr k2 = kit(u"K2"_s, 20, {{u"A"_s, 5, 1}});
        KitCombination combination;
        combination.add(k1, 1);
        combination.add(k2, 1);
        // Z holds no kit, so after adoption no bucket adds to its quantity and it is expected at
        // 0.
        combination.items.insert(u"Z"_s, KitLine{item(u"Z"_s, 1), 4}); // held by no kit
        const QStringList articles = combination.items.keys();

        OrderDataSource entries = copyBuckets(combination.buckets);
        entries.find(u"K1"_s)->qty = 3;
        entries.find(u"K2"_s)->qty = inf; // typed too large
        entries.find(u"K2"_s)->kit->price = 1;
        // The entries differ from the combination (quantities 3 and infinite, K2 priced 1), so
        // holdsOrderEntries is false before adoption.
        QVERIFY(!holdsOrderEntries(combination, entries));
        adoptOrderEntries(combination, entries);

        QVERIFY(holdsOrderEntries(combination, entries));
        QCOMPARE(combination.buckets.keys(), (QStringList{u"K1"_s, u"K2"_s}));
        // After adoption the combination holds the entries' kit objects themselves, which is why
        // later price edits on the entries reach its cost.
        QCOMPARE(combination.buckets.find(u"K1"_s)->kit.get(), entries.find(u"K1"_s)->kit.get());
        // 3 × 10 + infinity × 1 is infinity; the comparison passes because QCOMPARE treats equal
        // infinities as equal.
        QCOMPARE(combination.cost(), 3 * 10 + inf * 1);
        QCOMPARE(combination.items.keys(), articles);
        // A holds 2 per K1 and 5 per K2: 3 × 2 + infinity × 5 gives infinity.
        QCOMPARE(combination.items.find(u"A"_s)->qty, inf);
        // B is only in K1: K2's infinite quantity brings none of it.
        QCOMPARE(combination.items.find(u"B"_s)->qty, 3.0);
        // The article list stays as before adoption, and Z is kept with a quantity of 0 rather
        // than removed.
        QCOMPARE(combination.items.find(u"Z"_s)->qty, 0.0);

        // Later edits reach the combination at once: the price through the shared kit, the
        // quantity when the form follows its edit.
        entries.find(u"K2"_s)->kit->price = 4;
        entries.find(u"K2"_s)->qty = 2;
        followOrderEntries(combination, entries);
        QCOMPARE(combination.cost(), 3 * 10 + 2 * 4.0);
        QCOMPARE(combination.items.find(u"A"_s)->qty, inf); // brought up to date only on adoption

        // A new search's record of the same kits is not the form's: it keeps its own.
        KitCombination fresh;
        fresh.add(k1, 1);
        fresh.add(k2, 1);
        // `fresh` holds k1 and k2 themselves, not the copies that `entries` points to, so
        // following leaves its quantity at 1 and its kit at k1.
        followOrderEntries(fresh, entries);
        QCOMPARE(fresh.buckets.find(u"K1"_s)->qty, 1.0);
        QCOMPARE(fresh.buckets.find(u"K1"_s)->kit, k1);
    }

    void exportWritesAndOpens() {
        const KitPtr k1 = namedKit(u"K1"_s, u"Kit; \"fixation\""_s, 10 * 1.19);
        // The name holds a semicolon and quotes, so the written row must carry the quoted cell.
        KitCombination combination(buckets({{k1, 3}, {namedKit(u"K2"_s, u"Kit vis"_s, 29.75), 2}}));
        // A Windows-style answer: the opener gets it with "/" in place of each backslash.
        desktop->choice = documents + u"/commandes\\bon.csv"_s;
        MessageCapture log;
        // The capture is created before the export, so the debug line and any error of the whole
        // run are caught.
        QVERIFY(finishes(exportOrderCsv(combination)));

        QCOMPARE(desktop->dialogs.size(), 1);
        // The dialog is asked to start at bon-de-commande.csv in the documents folder, offering
        // one CSV filter.
        QCOMPARE(desktop->dialogs[0].defaultPath, documents + u"//bon-de-commande.csv"_s);
        QCOMPARE(desktop->dialogs[0].filters.size(), 1);
        QCOMPARE(desktop->dialogs[0].filters[0].name, u"CSV"_s);
        QCOMPARE(desktop->dialogs[0].filters[0].extensions, QStringList{u"csv"_s});
        // The file is written at the path exactly as the dialog answered it, backslash included.
        const QByteArray bytes = readFile(*desktop->choice);
        QCOMPARE(bytes, QByteArray("Code Kit;Designation Kit;P.U;Qte;Total\n"
                                   "K1;\"Kit; \"\"fixation\"\"\";11.899999999999999;3;35.699999999999996\n"
                                   "K2;Kit vis;29.75;2;59.5"));
        // Two line feeds for three lines: no line feed after the last row.
        QCOMPARE(bytes.count('\n'), 2);
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(desktop->opened, QList<QUrl>{QUrl::fromLocalFile(documents + u"/commandes/bon.csv"_s)});
        // One debug line, "####" followed by the chosen path, and nothing on the error output.
        QCOMPARE(log.debug, QStringList{u"####"_s + *desktop->choice});
        QCOMPARE(log.errors, QStringList());
    }

    void exportUsesTheValuesAtTheCall() {
        // A separate copy of the kit, so editing its price touches only this test's object.
        auto k1 = std::make_shared<Kit>(*kit(u"K1"_s, 2, {}));
        KitCombination combination(buckets({{k1, 1}}));
        desktop->choice = documents + u"/a.csv"_s;
        QFuture<void> done = exportOrderCsv(combination);
        // The dialog answers after this point, while the edits below are made; the file must still
        // show the values at the call: price 2, quantity 1, total 2.
        k1->price = 5; // edited while the save dialog is open
        combination.buckets.find(u"K1"_s)->qty = 9;
        QVERIFY(finishes(done));
        QCOMPARE(readFile(*desktop->choice),
                 QByteArray("Code Kit;Designation Kit;P.U;Qte;Total\nK1;Kit K1;2;1;2"));
    }

    void cancelledExportDoesNothing() {
        KitCombination combination(buckets({{kit(u"K1"_s, 2, {}), 1}}));
        MessageCapture log;
        // No choice is set on this test's `desktop`; the test expects one dialog, no file, nothing
        // opened and no message.
        QVERIFY(finishes(exportOrderCsv(combination)));
        QCOMPARE(desktop->dialogs.size(), 1);
        QVERIFY(desktop->opened.isEmpty());
        QCOMPARE(QDir(documents).entryList(QDir::Files), QStringList());
        QCOMPARE(log.debug + log.errors, QStringList());
    }

    // A failing step ends the export there and reaches the error output only.
    void failingSteps_data() {
        QTest::addColumn<QString>("step");
        QTest::newRow("no save dialog") << u"dialog"_s;
        QTest::newRow("the write") << u"write"_s;
        QTest::newRow("the opener") << u"open"_s;
    }
    void failingSteps() {
        QFETCH(QString, step);
        KitCombination combination(buckets({{kit(u"K1"_s, 2, {}), 1}}));
        desktop->choice = documents + u"/f.csv"_s;
        QString error;
        if (step == u"dialog"_s) {
            // With the save dialog provider cleared, the export fails at its first step.
            host::setSaveDialogProvider({});
            error = u"no save dialog is available"_s;
        } else if (step == u"write"_s) {
            // A folder that does not exist makes the write fail after the dialog has answered.
            desktop->choice = documents + u"/missing folder/f.csv"_s;
            error = u"failed to write"_s;
        } else {
            desktop->openError = u"no application for csv"_s;
            error = *desktop->openError;
        }
        MessageCapture log;
        QVERIFY(finishes(exportOrderCsv(combination)));
        QCOMPARE(log.errors.size(), 1);
        // Only the start of the error is compared, so text the program adds after it does not
        // matter.
        QVERIFY2(log.errors[0].startsWith(error), qPrintable(log.errors[0]));
        // Only the opener's failure leaves a written file behind, and only then was the opener
        // called once.
        QCOMPARE(QFile::exists(*desktop->choice), step == u"open"_s); // an opener's failure keeps the file
        QCOMPARE(desktop->opened.size(), step == u"open"_s ? 1 : 0);
        QFile::remove(*desktop->choice);
    }
};

// Runs the tests with a core application, without a GUI application.
QTEST_GUILESS_MAIN(TestOrderForm)
#include "tst_orderform.moc"
