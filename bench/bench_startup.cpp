// The start of the real program on the generated catalogue (10,000 kits, 100,000 kit lines,
// 20,000 articles): the wall time from just before the process starts to the kits table drawn
// with its rows, the line the program writes once on "lumbra.startup" when logging rules
// enable that category. Each round also times, in the same run:
// - the two loads alone (loadKits + loadItems) in this process, on the same file;
// - the two loads alone in a fresh process (this one again, --loads), from its start: what a
//   new process pays for them (its memory comes fresh from the system), no window;
// - a bare Qt widgets program (this one again, --bare) started to its first drawn table.
// On Qt's offscreen platform, and on a virtual X display when Xvfb is there.
// Target: the program's median start under 1 s.

#include "CatalogueGenerator.h"
#include "Loads.h"
#include "Timing.h"
#include "app/gui/FirstDrawnRows.h"
#include "host/Channel.h"
#include "host/DocumentFolder.h"
#include "host/sql/SqlBridge.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/Process.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>

#include <cstdio>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRounds = 9;
const QByteArray kMark = "lumbra.startup: rows drawn:";

// The bare program: a window holding a table of a few rows, shown, marked once drawn.
int bareProgram(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(u"lumbra.startup.debug=true"_s);
    QStandardItemModel model(20, 4);
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            model.setItem(r, c, new QStandardItem(u"Kit %1 n°%2"_s.arg(r).arg(c)));
    QTableView table;
    table.setModel(&model);
    logFirstDrawnRows(&table);
    table.showMaximized();
    return app.exec();
}

// Seconds from just before the process start to the mark, and to the window's debug lines on
// the way: its first load starting (the window is built), both lists read, the kits page made.
// The loads alone in a new process on the inherited home; the line marks their end.
int loadsProgram(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(u"lumbra.debug=false"_s);
    host::Channel& channel = host::Channel::instance();
    host::registerDocumentFolder(channel);
    host::registerSqlBridge(channel);
    bench::timeLoads();
    std::fprintf(stderr, "%s 0\n", kMark.constData());
    return 0;
}

struct Start {
    double seconds = 0;
    double windowBuilt = 0; // "#0"
    double listsRead = 0;   // "#4"
    double pageMade = 0;    // "#5"
};

// Starts `program` and waits for the mark on its standard error; kills it then.
Start timeStart(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess child;
    child.setProcessEnvironment(env);
    child.setStandardOutputFile(QProcess::nullDevice());
    Start out;
    QElapsedTimer timer;
    timer.start();
    child.start(program, arguments);
    child.setReadChannel(QProcess::StandardError);
    QByteArray said;
    QByteArray line;
    while (true) {
        if (!child.canReadLine() && !child.waitForReadyRead(30000))
            qFatal("%s gave no mark (exit %d): %s", qPrintable(program), child.exitCode(),
                   (said + child.readAllStandardError()).right(2000).constData());
        while (child.canReadLine()) {
            line = child.readLine();
            const double now = double(timer.nsecsElapsed()) / 1e9;
            said += line;
            if (line.startsWith(kMark)) {
                out.seconds = now;
                testsupport::stopProcess(child);
                return out;
            }
            for (auto [text, at] :
                 {std::pair{"lumbra: #0\n", &out.windowBuilt}, std::pair{"lumbra: #4\n", &out.listsRead},
                  std::pair{"lumbra: #5\n", &out.pageMade}})
                if (line == text && *at == 0)
                    *at = now;
        }
    }
}

// Xvfb on a free display; empty when it cannot start.
std::optional<QString> startXvfb(QProcess& xvfb) {
    xvfb.start(u"Xvfb"_s,
               {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s, u"0"_s, u"1920x1080x24"_s});
    if (!xvfb.waitForStarted(5000))
        return std::nullopt;
    while (!xvfb.canReadLine())
        if (!xvfb.waitForReadyRead(15000))
            return std::nullopt;
    return u":"_s + QString::fromLatin1(xvfb.readLine().trimmed());
}

void printFigures(const char* what, const bench::Figures& f, const char* unit = "s") {
    std::printf("  %-52s median %6.3f %s   worst %6.3f %s\n", what, f.median, unit, f.worst, unit);
}

void measure(const char* platform, const QProcessEnvironment& env) {
    QList<double> program, windowBuilt, listsRead, pageMade, loads, freshLoads, bare;
    // One start of each first, uncounted: the files come into the page cache.
    timeStart(QStringLiteral(LUMBRA_BINARY), {}, env);
    timeStart(QCoreApplication::applicationFilePath(), {u"--bare"_s}, env);
    for (int round = 0; round < kRounds; ++round) {
        const Start start = timeStart(QStringLiteral(LUMBRA_BINARY), {}, env);
        program.append(start.seconds);
        windowBuilt.append(start.windowBuilt);
        listsRead.append(start.listsRead);
        pageMade.append(start.pageMade);
        bare.append(timeStart(QCoreApplication::applicationFilePath(), {u"--bare"_s}, env).seconds);
        loads.append(bench::timeLoads().both());
        freshLoads.append(timeStart(QCoreApplication::applicationFilePath(), {u"--loads"_s}, env).seconds);
    }
    std::printf("\n%s, %d starts\n", platform, kRounds);
    printFigures("lumbra: process start to the kits table drawn", bench::summarise(program));
    printFigures("  of which to the window built, its first load starting", bench::summarise(windowBuilt));
    printFigures("  of which to both lists read", bench::summarise(listsRead));
    printFigures("  of which to the kits page made", bench::summarise(pageMade));
    printFigures("reference: loadKits + loadItems in this process", bench::summarise(loads));
    printFigures("reference: the same in a fresh process, from its start", bench::summarise(freshLoads));
    printFigures("reference: bare Qt widgets program to a drawn table", bench::summarise(bare));
    const double median = bench::summarise(program).median;
    std::printf("  target: median under 1 s: %s\n", median < 1 ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--bare") == 0)
            return bareProgram(argc, argv);
        else if (qstrcmp(argv[i], "--loads") == 0)
            return loadsProgram(argc, argv);

    QCoreApplication app(argc, argv);
    testsupport::CatalogueFixture fixture;
    // The loads' debug lines are short previews; keep the report readable.
    QLoggingCategory::setFilterRules(u"lumbra.debug=false"_s);
    if (const QString error = fixture.createDatabase(); !error.isEmpty())
        qFatal("schema: %s", qPrintable(error));
    std::printf("generating and storing the catalogue...\n");
    const bench::GeneratedCatalogue catalogue = bench::generateCatalogue();
    if (const QString error = fixture.replace(bench::serviceKitList(catalogue)); !error.isEmpty())
        qFatal("replace: %s", qPrintable(error));
    std::printf("%lld kits, %lld articles in %s\n", qlonglong(catalogue.kits.size()),
                qlonglong(catalogue.items.size()), qPrintable(fixture.databasePath()));
    std::fflush(stdout);

    // The program's environment: the fixture's home with the catalogue, its own default logging
    // plus the start-up mark, and no session bus to wait on.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_LOGGING_RULES"_s, u"lumbra.startup.debug=true"_s);
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path="_s + fixture.home() + u"/no-bus"_s);
    env.remove(u"QT_MESSAGE_PATTERN"_s);

    QProcessEnvironment offscreen = env;
    offscreen.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    measure("offscreen platform", offscreen);

    QProcess xvfb;
    if (const std::optional<QString> display = startXvfb(xvfb)) {
        QProcessEnvironment x = env;
        x.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        x.insert(u"DISPLAY"_s, *display);
        measure("Xvfb, 1920 x 1080", x);
    } else {
        std::printf("\nno virtual display (Xvfb): the X figures are left out\n");
    }
    testsupport::stopProcess(xvfb);
    return 0;
}
