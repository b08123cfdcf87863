// The catalogue replace against files that refuse it: a read-only database file, a folder where
// no journal can be made, another connection holding a write transaction. Each replace fails
// with SQLite's text and loses nothing; once the obstacle is gone, the next one succeeds in the
// same process.

#include "catalogue/Database.h"

#include "tests/support/CatalogueFixture.h"
#include "tests/support/ReplaceTrial.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <sqlite3.h>

#include <memory>

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using testsupport::StartingDatabase;

namespace {

// Each value picks one branch of the switch in obstacles(): the first two take away write
// permission (from the database file or from its folder), the last two have a second connection
// hold a transaction open during the replace.
enum class Obstacle { ReadOnlyFile, ReadOnlyFolder, WriteTransaction, ExclusiveTransaction };

// Read bits only, with no write bit, for both the owner and the user flags that Qt reports.
constexpr QFile::Permissions kReadOnly = QFile::ReadOwner | QFile::ReadUser;
// The folder keeps its execute bits, so the database inside can still be reached and opened; only
// creating new entries in it, such as a journal, is refused.
constexpr QFile::Permissions kReadOnlyFolder = kReadOnly | QFile::ExeOwner | QFile::ExeUser;

// Whether file permissions stop this process's writes (they do not for root while it may
// override them).
bool permissionsBind(const QString& folder) {
    // The probe is made in the folder that is checked. Then it is made read-only and opened for
    // append: if that open still succeeds, permissions do not bind here.
    const QString path = folder + u"/permission-probe"_s;
    QFile probe(path);
    // A folder where not even the probe can be created counts as not binding, so obstacles() skips
    // or fails instead of running.
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    probe.setPermissions(kReadOnly);
    const bool writable = probe.open(QIODevice::WriteOnly | QIODevice::Append);
    probe.close();
    // The write bits are given back before the probe is removed.
    probe.setPermissions(kReadOnly | QFile::WriteOwner | QFile::WriteUser);
    probe.remove();
    return !writable;
}

bool runningAsRoot() {
#ifdef Q_OS_LINUX
    // Anywhere but Linux this returns false, so a non-binding permission check fails the test
    // rather than skipping it.
    return geteuid() == 0;
#else
    return false;
#endif
}

// As root, gives up overriding file permissions, for this thread and every thread it starts, so
// that the permission cases are real there too. Done before any thread runs.
void dropPermissionOverride() {
#ifdef Q_OS_LINUX
    // A process that is not root has no override to give up.
    if (!runningAsRoot())
        return;
    // Version 3 of the capability interface uses two 32-bit data words, and pid 0 names the
    // calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // If the capabilities cannot be read, they are left as they are; permissionsBind() later
    // decides whether to skip.
    if (syscall(SYS_capget, &header, data) != 0)
        return;
    // CAP_TO_INDEX picks the 32-bit word that holds the bit. Only the effective bit is cleared;
    // the permitted set is left unchanged.
    data[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
    // The result is not checked, because a failed drop shows up in permissionsBind() as a skip.
    syscall(SYS_capset, &header, data);
#endif
}

} // namespace

Q_DECLARE_METATYPE(StartingDatabase)
Q_DECLARE_METATYPE(Obstacle)

class TestReplaceFiles : public QObject {
    Q_OBJECT
    testsupport::CatalogueFixture fixture;
    // create(), restore() and fault() all work on the fixture's database path.
    testsupport::TrialDatabase database{fixture};

private Q_SLOTS:
    // Each row pairs a starting database with an obstacle and the SQLite result code whose text
    // the replace must return.
    void obstacles_data() {
        QTest::addColumn<StartingDatabase>("start");
        QTest::addColumn<Obstacle>("obstacle");
        QTest::addColumn<int>("code");
        const StartingDatabase journal = testsupport::startingDatabases().at(0);
        const StartingDatabase wal = testsupport::startingDatabases().at(1);
        QTest::newRow("read-only database file") << journal << Obstacle::ReadOnlyFile << SQLITE_READONLY;
        QTest::newRow("database folder not writable")
            << journal << Obstacle::ReadOnlyFolder << SQLITE_READONLY_DIRECTORY;
        QTest::newRow("write transaction elsewhere") << journal << Obstacle::WriteTransaction << SQLITE_BUSY;
        QTest::newRow("exclusive transaction elsewhere")
            << journal << Obstacle::ExclusiveTransaction << SQLITE_BUSY;
        QTest::newRow("write transaction elsewhere, write-ahead log")
            << wal << Obstacle::WriteTransaction << SQLITE_BUSY;
    }

    void obstacles() {
        QFETCH(StartingDatabase, start);
        QFETCH(Obstacle, obstacle);
        QFETCH(int, code);
        const bool permissions = obstacle == Obstacle::ReadOnlyFile || obstacle == Obstacle::ReadOnlyFolder;
        // When permissions do not bind, the test skips only for root. Anyone else fails, since the
        // case cannot be shown.
        if (permissions && !permissionsBind(fixture.home())) {
            if (runningAsRoot())
                QSKIP("running as root with the right to override file permissions, so that they stop no "
                      "write");
            QFAIL("file permissions do not stop this process's writes");
        }
        // A clean replace runs first to record the new rows. restore() then puts the old catalogue
        // back, so the blocked replace starts from it.
        QCOMPARE(database.create(start), QString());
        QCOMPARE(testsupport::replacePromptly(testsupport::newTrialCatalogue()), QString());
        QCOMPARE(testsupport::closeBridgeDatabases(), QString());
        const auto newRows = testsupport::catalogueRows(fixture.databasePath());
        QVERIFY2(newRows, qPrintable(newRows.error()));
        QCOMPARE(database.restore(), QString());

        QFile file(fixture.databasePath());
        QFile folder(fixture.databaseFolder());
        // The permissions are kept here so they can be put back whatever the obstacle was.
        const QFile::Permissions fileWas = file.permissions();
        const QFile::Permissions folderWas = folder.permissions();
        // The holder owns the second connection, which stays open through the blocked replace.
        std::unique_ptr<testsupport::DirectConnection> holder;
        switch (obstacle) {
        case Obstacle::ReadOnlyFile:
            QVERIFY(file.setPermissions(kReadOnly));
            break;
        case Obstacle::ReadOnlyFolder:
            QVERIFY(folder.setPermissions(kReadOnlyFolder));
            break;
        case Obstacle::WriteTransaction:
        case Obstacle::ExclusiveTransaction:
            holder = std::make_unique<testsupport::DirectConnection>(fixture.databasePath());
            QCOMPARE(
                holder->exec(obstacle == Obstacle::WriteTransaction ? "BEGIN IMMEDIATE" : "BEGIN EXCLUSIVE"),
                QString());
            // This pending deletion is rolled back after the replace. It never reaches the file,
            // so fault() can still check against the old rows.
            QCOMPARE(holder->exec("DELETE FROM kits WHERE id = 'V01'"), QString());
            break;
        }
        // The error is only compared after the cleanup below. A failing comparison returns from
        // the test at once, and it must not leave a read-only file or an open transaction for the
        // next rows.
        const QString error = testsupport::replacePromptly(testsupport::newTrialCatalogue());
        if (holder)
            QCOMPARE(holder->exec("ROLLBACK"), QString());
        holder.reset();
        QVERIFY(file.setPermissions(fileWas));
        QVERIFY(folder.setPermissions(folderWas));
        QCOMPARE(error, testsupport::sqliteErrorText(code));
        const QString fault = database.fault(database.oldRows());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        // The obstacle is gone, and in the same process the next replace must succeed and leave
        // exactly the new rows.
        QCOMPARE(testsupport::replacePromptly(testsupport::newTrialCatalogue()), QString());
        QCOMPARE(testsupport::closeBridgeDatabases(), QString());
        const QString next = database.fault(*newRows);
        QVERIFY2(next.isEmpty(), qPrintable(next));
    }
};

// main is written by hand instead of with QTEST_GUILESS_MAIN so that the capability drop runs
// before QCoreApplication and before any thread starts, since threads started later inherit it.
int main(int argc, char** argv) {
    dropPermissionOverride();
    QCoreApplication app(argc, argv);
    TestReplaceFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_replacefaults_files.moc"
