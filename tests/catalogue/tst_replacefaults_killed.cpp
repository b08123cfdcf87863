// The catalogue replace killed: a child process (this program, started again) replaces the
// catalogue and kills itself with SIGKILL at one change to its files; then the file opens,
// passes the integrity check and holds the whole old or the whole new catalogue. Every change
// of one replace is such a point, before it and, for the last one, after it.

#include "catalogue/Database.h"

#include "host/Channel.h"
#include "host/DocumentFolder.h"
#include "host/sql/SqlBridge.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/FaultVfs.h"
#include "tests/support/ReplaceTrial.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;
using testsupport::FaultVfs;
using testsupport::StartingDatabase;

Q_DECLARE_METATYPE(StartingDatabase)

namespace {

constexpr const char* kChildArgument = "--replace-killed-at";

// The child: replaces the old catalogue with the new one in the Documents folder of the HOME it
// was given, killed at the change given ("3" before the third, "3+" after it; "0" never), and
// prints how many changes the replace made.
int replaceChild(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QByteArray point(argv[2]);
    const bool after = point.endsWith('+');
    const int at = point.chopped(after ? 1 : 0).toInt();
    FaultVfs& vfs = FaultVfs::install();
    host::Channel& channel = host::Channel::instance();
    host::registerDocumentFolder(channel);
    host::registerSqlBridge(channel);
    vfs.arm(FaultVfs::killing(at, after));
    const QString error = testsupport::replacePromptly(testsupport::newTrialCatalogue());
    testsupport::waitForBridge(); // the replace's close is made
    const int changes = vfs.disarm().changes();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 3;
    }
    std::printf("%d\n", changes);
    return 0;
}

struct ChildEnd {
    bool killed = false;
    int exitCode = -1;
    QByteArray out;
};

ChildEnd runChild(const QString& point) {
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QString::fromLatin1(kChildArgument), point});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    if (!child.waitForFinished(60000))
        qFatal("the replacing child did not end");
    return ChildEnd{child.exitStatus() == QProcess::CrashExit, child.exitCode(),
                    child.readAllStandardOutput()};
}

QStringList codesOf(const QJsonArray& kits) {
    QStringList out;
    for (const QJsonValue& kit : kits)
        out.append(kit[u"code"].toString());
    return out;
}

} // namespace

class TestReplaceKilled : public QObject {
    Q_OBJECT
    testsupport::CatalogueFixture fixture; // the children inherit its HOME
    testsupport::TrialDatabase database{fixture};

private Q_SLOTS:
    void killed_data() {
        QTest::addColumn<StartingDatabase>("start");
        for (const StartingDatabase& start : testsupport::startingDatabases())
            QTest::newRow(start.name) << start;
    }

    void killed() {
        QFETCH(StartingDatabase, start);
        const QStringList oldCodes = codesOf(testsupport::oldTrialCatalogue());
        const QStringList newCodes = codesOf(testsupport::newTrialCatalogue());

        QCOMPARE(database.create(start), QString());
        const ChildEnd clean = runChild(u"0"_s);
        QVERIFY(!clean.killed);
        QCOMPARE(clean.exitCode, 0);
        const int changes = clean.out.trimmed().toInt();
        QVERIFY2(changes > 0, clean.out.constData());
        const auto newRows = testsupport::catalogueRows(fixture.databasePath());
        QVERIFY2(newRows, qPrintable(newRows.error()));
        QVERIFY(*newRows != database.oldRows());

        QStringList points;
        for (int n = 1; n <= changes; ++n)
            points.append(QString::number(n));
        points.append(QString::number(changes) + u'+');
        int oldSeen = 0;
        int newSeen = 0;
        for (const QString& point : points) {
            const QByteArray at = "killed at " + point.toUtf8() + " of " + QByteArray::number(changes) + ": ";
            QCOMPARE(database.restore(), QString());
            const ChildEnd end = runChild(point);
            QVERIFY2(end.killed, at + "the child was not killed");

            // As the program's next start finds it, then as any other program does.
            const auto kits = testsupport::waitPromptly(loadKits());
            QVERIFY2(kits, at + kits.error().toUtf8());
            const QStringList codes = testsupport::kitCodes(*kits);
            QVERIFY2(codes == oldCodes || codes == newCodes, at + codes.join(u' ').toUtf8());
            QCOMPARE(testsupport::closeBridgeDatabases(), QString());
            const bool isNew = codes == newCodes;
            (isNew ? newSeen : oldSeen)++;
            const QString fault = database.fault(isNew ? *newRows : database.oldRows());
            QVERIFY2(fault.isEmpty(), at + fault.toUtf8());

            QCOMPARE(testsupport::replacePromptly(testsupport::newTrialCatalogue()), QString());
            QCOMPARE(testsupport::closeBridgeDatabases(), QString());
            const QString next = database.fault(*newRows);
            QVERIFY2(next.isEmpty(), at + "after the next replace: " + next.toUtf8());
        }
        // Killed before its first change the replace left the old catalogue; after its last, the new.
        QVERIFY(oldSeen > 0);
        QVERIFY(newSeen > 0);
    }
};

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], kChildArgument) == 0)
        return replaceChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestReplaceKilled test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_replacefaults_killed.moc"
