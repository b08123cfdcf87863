// The catalogue replace when the disk fails under it: every write, sync or truncate of one replace
// made to fail in turn, once or from then on, with an I/O error or a full disk.

#include "catalogue/Database.h"

#include "tests/support/CatalogueFixture.h"
#include "tests/support/FaultVfs.h"
#include "tests/support/ReplaceTrial.h"

#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using testsupport::FaultVfs;
using testsupport::StartingDatabase;

Q_DECLARE_METATYPE(FaultVfs::Call)
Q_DECLARE_METATYPE(StartingDatabase)

class TestReplaceFaults : public QObject {
    Q_OBJECT
    testsupport::CatalogueFixture fixture;
    FaultVfs& vfs = FaultVfs::install();
    testsupport::TrialDatabase database{fixture};

private Q_SLOTS:
    void ioFaults_data() {
        QTest::addColumn<StartingDatabase>("start");
        QTest::addColumn<FaultVfs::Call>("call");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("persistent");
        const std::tuple<const char*, FaultVfs::Call, int> calls[] = {
            {"write", FaultVfs::Write, SQLITE_IOERR_WRITE},
            {"sync", FaultVfs::Sync, SQLITE_IOERR_FSYNC},
            {"truncate", FaultVfs::Truncate, SQLITE_IOERR_TRUNCATE},
        };
        for (const StartingDatabase& start : testsupport::startingDatabases())
            for (const auto& [callName, call, ioerr] : calls) {
                if (call == FaultVfs::Truncate && !start.truncates)
                    continue;
                for (const auto& [codeName, code] :
                     {std::pair("I/O error", ioerr), std::pair("disk full", SQLITE_FULL)})
                    for (const bool persistent : {false, true})
                        QTest::addRow("%s, %s, %s, %s", start.name, callName, codeName,
                                      persistent ? "from then on" : "once")
                            << start << call << code << persistent;
            }
    }

    // After each fault the replace has failed with SQLite's text and left the old catalogue whole,
    // and the next replace, without faults, succeeds. A fault after the commit cannot take it
    // back: the journal deleted, or the answer given (a log copied in at the close), the new
    // catalogue stands whole.
    void ioFaults() {
        QFETCH(StartingDatabase, start);
        QFETCH(FaultVfs::Call, call);
        QFETCH(int, code);
        QFETCH(bool, persistent);
        const QJsonArray newCatalogue = testsupport::newTrialCatalogue();

        QCOMPARE(database.create(start), QString());
        vfs.arm();
        QCOMPARE(testsupport::replacePromptly(newCatalogue), QString());
        QCOMPARE(testsupport::closeBridgeDatabases(), QString());
        const int calls = vfs.disarm().of(call);
        QVERIFY2(calls > 0, "the replace makes no such call");
        const auto newRows = testsupport::catalogueRows(fixture.databasePath());
        QVERIFY2(newRows, qPrintable(newRows.error()));
        QVERIFY(*newRows != database.oldRows());

        for (int n = 1; n <= calls; ++n) {
            const QByteArray at = "call " + QByteArray::number(n) + " of " + QByteArray::number(calls) + ": ";
            QCOMPARE(database.restore(), QString());
            vfs.arm(FaultVfs::failing(call, n, code, persistent));
            const auto result = testsupport::waitPromptly(replaceCatalogue(newCatalogue));
            testsupport::waitForBridge();
            const FaultVfs::Counts counts = vfs.disarm();
            QVERIFY2(counts.faults > 0, at + "the fault did not happen");
            if (result)
                QVERIFY2(start.writesAfterCommit, at + "the replace succeeded");
            else
                QVERIFY2(result.error() == testsupport::sqliteErrorText(code), at + result.error().toUtf8());
            const bool committed = result || counts.deletesBeforeFault > 0;
            const QString fault = database.fault(committed ? *newRows : database.oldRows());
            QVERIFY2(fault.isEmpty(), at + fault.toUtf8());

            QCOMPARE(testsupport::replacePromptly(newCatalogue), QString());
            QCOMPARE(testsupport::closeBridgeDatabases(), QString());
            const QString next = database.fault(*newRows);
            QVERIFY2(next.isEmpty(), at + "after the next replace: " + next.toUtf8());
        }
    }
};

QTEST_GUILESS_MAIN(TestReplaceFaults)
#include "tst_replacefaults.moc"
