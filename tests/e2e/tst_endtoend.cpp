// The real program, driven as a user would with the mouse and the keyboard on a virtual display,
// from an empty catalogue to an order form saved as CSV and shown as a PDF, against the sample
// catalogue service on loopback.

#include "tests/e2e/Desktop.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using e2e::Accessible;
using e2e::byRole;
using e2e::byRoleAndName;

namespace {
// Numbered screenshots and accessibility tree dumps land here; initTestCase removes the folder
// first, so one run's files never mix with an earlier run's.
const QString shots = QStringLiteral(LUMBRA_BUILD_DIR "/screenshots/e2e");
}

// Drives the whole user path in one slot, since each step starts from the screen the previous one
// left; the helpers all act through m_desktop and look objects up under m_app.
class TestEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void fromFirstStartToOrderForm();

private:
    // Waits until `find` gives a shown object, and returns it.
    Accessible waitFor(const std::function<Accessible()>& find, int timeoutMs = 20000);
    // Saves a screenshot named with a two-digit running number and the step name, so the files
    // sort in the order they were taken, e.g. 01-first-start.png.
    void shot(const QString& step);
    void dumpTree(const QString& step);
    // Scrolls with the mouse wheel until target lies inside the window; false if it vanishes,
    // input fails or 60 turns are not enough.
    bool reveal(const Accessible& target);
    // Fills in and confirms the save dialog; suffix serves only to name its screenshot or tree
    // dump.
    bool saveThroughDialog(const QString& path, const QString& suffix);

    // The virtual display with its input and accessibility access; if it cannot start, the whole
    // test is skipped rather than failed.
    e2e::Desktop m_desktop;
    // The program's own home folder: it holds the demo database and receives the saved CSV and
    // PDF, and its path feeds the program's environment.
    QTemporaryDir m_home;
    // The sample catalogue service, started in initTestCase and stopped in cleanupTestCase.
    QProcess m_service;
    QProcess m_program;
    // The program's accessibility root; it stays null until the program appears, which cleanup
    // checks before taking pictures.
    Accessible m_app;
    // Running screenshot counter; shot pre-increments it, so the first file is numbered 01.
    int m_step = 0;
};

void TestEndToEnd::initTestCase() {
    QDir(shots).removeRecursively();
    if (!m_desktop.start())
        QSKIP(qPrintable(m_desktop.failure()));
    QVERIFY(m_home.isValid());
    // Restricts the temporary home to its owner: read, write and enter only.
    QVERIFY(QFile::setPermissions(m_home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // What tools/run prepares for a first start: the folder and the empty tables.
    QProcess prepare;
    prepare.start(u"bash"_s,
                  {QStringLiteral(LUMBRA_SOURCE_DIR "/tools/prepare-demo"), m_home.path() + u"/Documents"_s});
    // The preparation must finish within 30 s with exit code 0, and the database file must exist
    // afterwards.
    QVERIFY(prepare.waitForFinished(30000));
    QCOMPARE(prepare.exitCode(), 0);
    QVERIFY(QFileInfo::exists(m_home.path() + u"/Documents/velqo-ouest/velqo.db"_s));

    // The sample service on the port of the program's built-in address; another test of the
    // program may hold that port for a while.
    QByteArray said;
    // Retries the service for up to 120 s; each attempt allows 5 s to start and 15 s for a first
    // line of output or an exit.
    const bool listening = QTest::qWaitFor(
        [&] {
            m_service.setProcessChannelMode(QProcess::MergedChannels);
            m_service.start(QStringLiteral(LUMBRA_SAMPLE_SERVICE), {});
            if (!m_service.waitForStarted(5000) ||
                !QTest::qWaitFor(
                    [&] { return m_service.canReadLine() || m_service.state() != QProcess::Running; }, 15000))
                return false;
            // The first line decides: only a "listening on " line counts as success; any other
            // line, such as an error about the port, makes this attempt a failure.
            said = m_service.readLine();
            if (said.startsWith("listening on "))
                return true;
            // Lets the failed process end, then pauses half a second before the next start.
            m_service.waitForFinished(5000);
            QTest::qWait(500);
            return false;
        },
        120000);
    // On timeout, the last line the service wrote becomes the failure message.
    QVERIFY2(listening, said.constData());
    QVERIFY(m_desktop.connectAccessibility());
}

void TestEndToEnd::cleanupTestCase() {
    // A passing run has already closed the program, so this kill only acts when a failed step left
    // it running.
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished(5000);
    }
    // Asks the service to stop first and kills it only if it has not ended within 5 s.
    m_service.terminate();
    if (!m_service.waitForFinished(5000))
        m_service.kill();
}

// What the screen showed when a step failed.
void TestEndToEnd::cleanup() {
    // With a null m_app the program never appeared, and there is no tree to dump.
    if (QTest::currentTestFailed() && !m_app.isNull()) {
        shot(u"failed"_s);
        dumpTree(u"failed"_s);
    }
}

// Polls find until it returns an object that is both present and shown, so an object still hidden
// keeps the wait going; on timeout it returns a null Accessible, which every caller checks with
// isNull.
Accessible TestEndToEnd::waitFor(const std::function<Accessible()>& find, int timeoutMs) {
    Accessible found;
    const bool shown = QTest::qWaitFor(
        [&] {
            found = find();
            return !found.isNull() && found.isShown();
        },
        timeoutMs);
    return shown ? found : Accessible();
}

void TestEndToEnd::shot(const QString& step) {
    // QVERIFY inside this void helper only returns from the helper, so a failed screenshot is
    // recorded but does not end the test.
    QVERIFY(m_desktop.screenshot(
        shots, u"%1-%2.png"_s.arg(QString::number(++m_step).rightJustified(2, u'0'), step)));
}

void TestEndToEnd::dumpTree(const QString& step) {
    // The folder may not exist yet if the failure came before any screenshot.
    QDir().mkpath(shots);
    QFile out(shots + u"/tree-"_s + step + u".txt"_s);
    // A file that cannot be opened is skipped; the dump only helps diagnosis.
    if (out.open(QIODevice::WriteOnly))
        out.write(m_app.dump().toUtf8());
}

void TestEndToEnd::fromFirstStartToOrderForm() {
    // The program runs with the environment m_desktop builds from the temporary home.
    m_program.setProcessEnvironment(m_desktop.environment(m_home.path()));
    // Forwarded channels put the program's own output in the test log.
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(QStringLiteral(LUMBRA_BINARY), {});
    QVERIFY(m_program.waitForStarted(5000));

    // The first start: an empty catalogue, the update page alone.
    QVERIFY(QTest::qWaitFor([&] { return !(m_app = m_desktop.application(u"lumbra"_s)).isNull(); }, 20000));
    // On an empty catalogue the update button is the only page shown, so it is the first thing
    // waited for.
    Accessible update =
        waitFor([&] { return m_app.find(byRoleAndName(u"push button"_s, u"Mettre à jour"_s)); });
    QVERIFY2(!update.isNull(), qPrintable(m_app.dump()));
    shot(u"first-start"_s);
    // Clicking fetches the catalogue from the sample service; the Kits menu button appearing shows
    // the fetch finished.
    QVERIFY(m_desktop.click(update));
    // Once the catalogue is in, the side menu and the kits page.
    Accessible kitsMenu = waitFor([&] { return m_app.find(byRoleAndName(u"push button"_s, u"Kits"_s)); });
    QVERIFY2(!kitsMenu.isNull(), qPrintable(m_app.dump()));
    shot(u"kits"_s);

    // The kits page: a query, a family ticked, a kit chosen.
    Accessible query = waitFor([&] { return m_app.find(byRole(u"text"_s)); });
    // The query box is the first text object under the application on this page.
    QVERIFY(m_desktop.click(query));
    QVERIFY(m_desktop.type(u"rangement"_s));
    // The label gives the count of matching kits: 16 for this query against the sample catalogue.
    QVERIFY(!waitFor([&] { return m_app.find(byRoleAndName(u"label"_s, u"16 Kit(s)"_s)); }).isNull());
    shot(u"kits-query"_s);
    // Opens the family menu; ticking Menuiserie narrows the count from 16 to 8.
    QVERIFY(m_desktop.click(m_app.find(byRoleAndName(u"push button"_s, u"Rechercher dans familles"_s))));
    Accessible family = waitFor([&] { return m_app.find(byRoleAndName(u"check box"_s, u"Menuiserie"_s)); });
    QVERIFY(m_desktop.click(family));
    // QTRY polls, because the checked state reaches accessibility some time after the click.
    QTRY_VERIFY(family.hasState(Accessible::checked));
    QVERIFY(!waitFor([&] { return m_app.find(byRoleAndName(u"label"_s, u"8 Kit(s)"_s)); }).isNull());
    shot(u"kits-family"_s);
    // A click beside the menu closes it.
    QVERIFY(m_desktop.click(m_app.find(byRoleAndName(u"label"_s, u"Composition des Kits"_s))));
    // The check box being hidden shows that the click beside the menu closed it.
    QTRY_VERIFY(!family.isShown());
    // Looked up without waiting, since the table was already present when the count reached 8.
    Accessible kits = m_app.find(byRole(u"table"_s));
    // Picks the kit row by a cell reading 15; isShown confirms it is on screen before it is
    // clicked.
    Accessible chosen = kits.find(byRoleAndName(u"cell"_s, u"15"_s));
    QVERIFY2(chosen.isShown(), qPrintable(kits.dump()));
    QVERIFY(m_desktop.click(chosen));
    // The family label in the detail confirms the chosen kit belongs to the ticked family.
    QVERIFY(
        !waitFor([&] { return m_app.find(byRoleAndName(u"label"_s, u"Famille: Menuiserie"_s)); }).isNull());
    shot(u"kits-chosen"_s);

    // The search page: three articles and their quantities.
    QVERIFY(m_desktop.click(m_app.find(byRoleAndName(u"push button"_s, u"Recherche"_s))));
    // On the search page the article picker is the first text object.
    Accessible picker = waitFor([&] { return m_app.find(byRole(u"text"_s)); });
    const QStringList typed{u"Colle PVC"_s, u"Collier Atlas"_s, u"Joint fibre"_s};
    const QStringList articles{u"Colle PVC gel, pot 250 ml"_s, u"Collier Atlas simple Ø 16"_s,
                               u"Joint fibre 15×21 (sachet de 10)"_s};
    // typed holds what is entered and articles the full names expected in the drop-down list and
    // then in the table, index for index.
    for (qsizetype i = 0; i < typed.size(); ++i) {
        QVERIFY(m_desktop.click(picker));
        // Ctrl+A makes the typing replace the previous article's text in the picker.
        QVERIFY(m_desktop.key(u"ctrl+a"_s));
        QVERIFY(m_desktop.type(typed[i]));
        // The list only exists once typing opens it, so a null list ends this poll without
        // searching it.
        Accessible item = waitFor([&] {
            const Accessible list = m_app.find(byRole(u"list"_s));
            return list.isNull() ? list : list.find(byRoleAndName(u"list item"_s, articles[i]));
        });
        // Keeps a picture and a tree of the failed picker before the QVERIFY below returns from
        // the test.
        if (item.isNull()) {
            shot(u"search-picker-failed"_s);
            dumpTree(u"search-picker-failed"_s);
        }
        QVERIFY(!item.isNull());
        if (i == 0)
            shot(u"search-picker"_s);
        QVERIFY(m_desktop.click(item));
        // The article's name appearing as a table cell shows the click added it.
        QVERIFY(!waitFor([&] {
                     return m_app.find(byRole(u"table"_s)).find(byRoleAndName(u"cell"_s, articles[i]));
                 }).isNull());
    }
    // Each article's quantity, typed over the one given.
    const QStringList quantities{u"2"_s, u"3"_s, u"4"_s};
    // Each quantity cell is clicked at the point built from the Qté header's horizontal centre and
    // the article row's vertical centre.
    for (qsizetype i = 0; i < articles.size(); ++i) {
        const Accessible table = m_app.find(byRole(u"table"_s));
        const QRect name = table.find(byRoleAndName(u"cell"_s, articles[i])).extents();
        const QRect header = table.find(byRoleAndName(u"column header"_s, u"Qté"_s)).extents();
        QVERIFY(m_desktop.click(QPoint(header.center().x(), name.center().y())));
        // Ctrl+A makes the typed number replace the quantity already given.
        QVERIFY(m_desktop.key(u"ctrl+a"_s));
        QVERIFY(m_desktop.type(quantities[i]));
    }
    // Tab moves focus out of the last quantity cell before the search starts.
    QVERIFY(m_desktop.key(u"Tab"_s));
    shot(u"search-articles"_s);
    // A qualitative search; the cheapest combination opened.
    QVERIFY(m_desktop.click(m_app.find(byRoleAndName(u"push button"_s, u"Qualitative"_s))));
    // Combination 1 is the first result; reveal scrolls it into view in case it lies below the
    // window's bottom.
    Accessible first = waitFor([&] { return m_app.find(byRoleAndName(u"label"_s, u"Combinaison 1"_s)); });
    QVERIFY(reveal(first));
    QVERIFY(m_desktop.click(first));
    Accessible orderButton =
        waitFor([&] { return m_app.find(byRoleAndName(u"push button"_s, u"Bon de commande"_s)); });
    QVERIFY(!orderButton.isNull());
    // Opening the combination can leave this button below the visible area.
    QVERIFY(reveal(orderButton));
    shot(u"search-qualitative"_s);
    QVERIFY(m_desktop.click(orderButton));

    // The order form: a title, a client on two lines, the kit's quantity made 5.
    // The form is what holds its heading.
    const Accessible form = waitFor([&] {
        // Matches the filler whose direct children include the heading label; a label nested
        // deeper does not count.
        return m_app.find([](const Accessible& a) {
            if (a.role() != u"filler"_s)
                return false;
            for (const Accessible& child : a.children())
                if (child.role() == u"label"_s && child.name() == u"Bon de commande"_s)
                    return true;
            return false;
        });
    });
    QVERIFY(!form.isNull());
    // Exactly two text fields, title then client, in that order, which decides where each text is
    // typed.
    const QList<Accessible> fields = form.findAll(byRole(u"text"_s));
    QCOMPARE(fields.size(), 2);
    QVERIFY(m_desktop.click(fields[0]));
    QVERIFY(m_desktop.type(u"BON DE COMMANDE 24/00042"_s));
    QVERIFY(m_desktop.click(fields[1]));
    QVERIFY(m_desktop.type(u"SARL Dupont"_s));
    // Return inside the client field starts its second line, for the address.
    QVERIFY(m_desktop.key(u"Return"_s));
    QVERIFY(m_desktop.type(u"12 rue des Lilas, Nantes"_s));
    const Accessible lines = form.find(byRole(u"table"_s));
    // The same row-by-column click as on the search page, with the row found by the kit code cell
    // 007.
    const QRect kitRow = lines.find(byRoleAndName(u"cell"_s, u"007"_s)).extents();
    const QRect qtyColumn = lines.find(byRoleAndName(u"column header"_s, u"Qté"_s)).extents();
    QVERIFY(m_desktop.click(QPoint(qtyColumn.center().x(), kitRow.center().y())));
    QVERIFY(m_desktop.key(u"ctrl+a"_s));
    QVERIFY(m_desktop.type(u"5"_s));
    // Waiting for the line total to read 111.15 shows the quantity of 5 took effect.
    QVERIFY(!waitFor([&] { return lines.find(byRoleAndName(u"cell"_s, u"111.15"_s)); }).isNull());
    shot(u"order-form"_s);

    // "CSV/Excel": the save dialog answered with the keyboard, the file's bytes.
    const QString csvPath = m_home.path() + u"/commande.csv"_s;
    QVERIFY(m_desktop.click(m_app.find(byRoleAndName(u"push button"_s, u"CSV/Excel"_s))));
    // Typing a full path makes the file land in the temporary home, whatever folder the dialog
    // opened in.
    QVERIFY(saveThroughDialog(csvPath, u"csv"_s));
    // Waits up to 20 s for the file to exist with some content.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(csvPath).size() > 0, 20000);
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // The total is the product as a double writes it shortest: 22.2292 × 5.
    QCOMPARE(csv.readAll(), QByteArray("Code Kit;Designation Kit;P.U;Qte;Total\n"
                                       "007;Kit nourrice sanitaire intérieur;22.2292;5;111.14599999999999"));
    // Taken only once the CSV content has matched.
    shot(u"order-csv-saved"_s);

    // "PDF": the viewer window; its document saved from the viewer and read back.
    QVERIFY(m_desktop.click(m_app.find(byRoleAndName(u"push button"_s, u"PDF"_s))));
    // Waited for up to 30 s, longer than the default of the other steps.
    Accessible save =
        waitFor([&] { return m_app.find(byRoleAndName(u"push button"_s, u"Enregistrer"_s)); }, 30000);
    QVERIFY2(!save.isNull(), qPrintable(m_app.dump()));
    // Half a second of pause before the screenshot of the viewer.
    QTest::qWait(500);
    shot(u"viewer"_s);
    const QString pdfPath = m_home.path() + u"/commande.pdf"_s;
    QVERIFY(m_desktop.click(save));
    QVERIFY(saveThroughDialog(pdfPath, u"pdf"_s));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pdfPath).size() > 0, 20000);
    QProcess pdftotext;
    // pdftotext with -layout writes the extracted text to standard output, named "-".
    pdftotext.start(u"pdftotext"_s, {u"-layout"_s, pdfPath, u"-"_s});
    QVERIFY(pdftotext.waitForFinished(20000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    QVERIFY2(text.contains(u"BON DE COMMANDE 24/00042"_s), qPrintable(text));
    QVERIFY2(text.contains(u"SARL Dupont"_s), qPrintable(text));
    // The total may come out with a decimal point or a comma.
    QVERIFY2(text.contains(u"111.15"_s) || text.contains(u"111,15"_s), qPrintable(text));

    // Closing both windows ends the program.
    QCOMPARE(m_desktop.closeWindows(u"Bon de commande PDF"_s), 1);
    // The Enregistrer button vanishing shows the viewer closed, while the program must still run
    // with the main window left.
    QTRY_VERIFY(m_app.find(byRoleAndName(u"push button"_s, u"Enregistrer"_s)).isNull());
    QCOMPARE(m_program.state(), QProcess::Running);
    // Closing the last window must end the program normally with exit code 0.
    QCOMPARE(m_desktop.closeWindows(u"VELQO Lumbra"_s), 1);
    QVERIFY(m_program.waitForFinished(20000));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);
}

// Waits for the save dialog, types the file's full path in its name field and saves.
bool TestEndToEnd::saveThroughDialog(const QString& path, const QString& suffix) {
    // Takes the dialog's focused text object as its name field; with no dialog yet, the null
    // dialog ends this poll.
    const Accessible name = waitFor([&] {
        const Accessible dialog = m_app.find(byRole(u"dialog"_s));
        return dialog.isNull() ? dialog : dialog.find([](const Accessible& a) {
            return a.role() == u"text"_s && a.hasState(Accessible::focused);
        });
    });
    // Without the field, a tree dump records what the dialog held.
    if (name.isNull()) {
        dumpTree(u"save-dialog-"_s + suffix);
        return false;
    }
    shot(u"save-dialog-"_s + suffix);
    // Each step short-circuits on failure; success also needs the dialog gone within 10 s, a sign
    // it accepted the name.
    return m_desktop.key(u"ctrl+a"_s) && m_desktop.type(path) && m_desktop.key(u"Return"_s) &&
           QTest::qWaitFor([&] { return m_app.find(byRole(u"dialog"_s)).isNull(); }, 10000);
}

// Scrolls the window with the mouse wheel until the object is inside it.
bool TestEndToEnd::reveal(const Accessible& target) {
    // The window's area is taken once, from the first filler object under the application.
    const QRect window = m_app.find(byRole(u"filler"_s)).extents();
    // At most 60 wheel turns, 50 ms apart.
    for (int turn = 0; turn < 60; ++turn) {
        const QRect at = target.extents();
        // An empty rectangle means the target is no longer on screen, and scrolling cannot bring
        // it back.
        if (at.isEmpty())
            return false;
        // Fully inside, with an 8-pixel margin kept at the bottom.
        if (at.top() >= window.top() && at.bottom() <= window.bottom() - 8)
            return true;
        // X wheel button 5 scrolls down and 4 up, with the pointer at the window's centre; --sync
        // waits until the move is done.
        const bool down = at.bottom() > window.bottom() - 8;
        if (!m_desktop.xdotool({u"mousemove"_s, u"--sync"_s, QString::number(window.center().x()),
                                QString::number(window.center().y()), u"click"_s, down ? u"5"_s : u"4"_s}))
            return false;
        QTest::qWait(50);
    }
    return false;
}

// A GUI-less main: the test reaches the program only through the virtual desktop and
// accessibility.
QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
