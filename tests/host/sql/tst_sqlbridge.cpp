/*
 * Drives the SQL bridge through the host channel: each test sends a "plugin:sql|" command (load,
 * select, execute or close) with JSON arguments, blocks on the reply, and compares the reply, the
 * exact error text or the stored rows with expected values. The catalogue fixture supplies a
 * temporary home folder, and execSql opens the same files on a separate connection to create
 * schemas or to see what another connection observes. A key must be loaded before select or
 * execute can use it. Close, or a second load of the same key, changes that connection state for
 * later calls. Data-driven tests pair a _data slot, which builds the rows, with the slot of the
 * same name, which fetches them.
 */
#include "host/sql/SqlBridge.h"

#include "base/NumberText.h"
#include "tests/support/CatalogueFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using testsupport::execSql;
using testsupport::wait;

namespace {

// Prefixes the bridge's command namespace and waits on the returned future, so every test step
// finishes before the next one starts.
host::Reply call(const QString& command, const QJsonObject& args) {
    return wait(host::Channel::instance().request(u"plugin:sql|"_s + command, args));
}

// Maps success to an empty string and failure to its message, so one QCOMPARE against QString()
// asserts success and one against a text asserts the exact error.
QString errorOf(const host::Reply& reply) {
    return reply ? QString() : reply.error();
}

// Renders a value for the compact "a b" row strings of the placeholder tests; null becomes the
// word null so it cannot be mistaken for an empty text.
QString cell(const QJsonValue& value) {
    return value.isNull() ? u"null"_s : value.toVariant().toString();
}

// QJsonDocument only writes arrays or objects, so the value is wrapped in a one-element array,
// written compactly, and the brackets are cut off: 12.5 gives [12.5] and then 12.5, while a text
// keeps its JSON quotes, which is why binding expectations show quoted texts.
QString json(const QJsonValue& value) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

} // namespace

class TestSqlBridge : public QObject {
    Q_OBJECT
    testsupport::CatalogueFixture fixture;
    // Numbers the database files so each freshDatabase call, including each data row of a test,
    // gets its own file: the first call makes db1.sqlite.
    int m_serial = 0;

    // A fresh database file in the temporary home, loaded; returns its key.
    QString freshDatabase(const QString& schema = u"CREATE TABLE t (a, b);"_s) {
        const QString path = fixture.home() + u"/db%1.sqlite"_s.arg(++m_serial);
        // An empty schema skips execSql, so no file exists beforehand and the bridge's load
        // creates it; tests whose queries need no table use this.
        if (!schema.isEmpty())
            execSql(path, schema);
        const QString key = u"sqlite:"_s + path;
        const auto loaded = call(u"load"_s, {{u"db"_s, key}});
        // Every later step would only fail on an unloaded key, so a failed load stops the whole
        // run.
        if (!loaded)
            qFatal("load failed: %s", qPrintable(loaded.error()));
        return key;
    }

    // Uses the default records layout; on failure it logs the error and returns an empty array, so
    // the following comparison fails with the cause visible.
    QJsonArray select(const QString& key, const QString& query, const QJsonArray& values = {}) {
        const auto rows = call(u"select"_s, {{u"db"_s, key}, {u"query"_s, query}, {u"values"_s, values}});
        if (!rows)
            qWarning("select failed: %s", qPrintable(rows.error()));
        return rows ? rows->toArray() : QJsonArray();
    }

    // Returns the whole reply so callers can check rowsAffected and lastInsertId as well as
    // errors.
    host::Reply execute(const QString& key, const QString& query, const QJsonArray& values = {}) {
        return call(u"execute"_s, {{u"db"_s, key}, {u"query"_s, query}, {u"values"_s, values}});
    }

private Q_SLOTS:
    // A successful load replies with the key it was given, and it creates the file only when the
    // parent folder already exists.
    void loadCreatesMissingFileButNotFolder() {
        const QString path = fixture.home() + u"/new.db"_s;
        QVERIFY(!QFile::exists(path));
        const auto loaded = call(u"load"_s, {{u"db"_s, u"sqlite:"_s + path}});
        QCOMPARE(loaded, host::Reply(QJsonValue(u"sqlite:"_s + path)));
        QVERIFY(QFile::exists(path));

        // a folder or file name beyond ASCII
        const QString accented = fixture.home() + u"/Zoé/catalogue été.db"_s;
        QVERIFY(QDir().mkpath(fixture.home() + u"/Zoé"_s));
        QVERIFY(call(u"load"_s, {{u"db"_s, u"sqlite:"_s + accented}}).has_value());
        QVERIFY(QFile::exists(accented));

        const QString missing = fixture.home() + u"/no-such-folder/new.db"_s;
        // Code 14 is SQLite's cannot-open result; the check that follows confirms the failed load
        // left no folder behind.
        QCOMPARE(errorOf(call(u"load"_s, {{u"db"_s, u"sqlite:"_s + missing}})),
                 u"error returned from database: (code: 14) unable to open database file"_s);
        QVERIFY(!QFileInfo::exists(fixture.home() + u"/no-such-folder"_s));
    }

    void relativePathIsInApplicationDataFolder() {
        const QString folder = host::applicationDataFolder();
        QCOMPARE(folder, fixture.home() + u"/.local/share/com.velqo.lumbra"_s);
        // whatever names the application carries
        QCoreApplication::setOrganizationName(u"Velqo"_s);
        QCOMPARE(host::applicationDataFolder(), folder);
        QCoreApplication::setOrganizationName(QString());
        // The folder is removed first, and the relative load must still succeed and place its file
        // inside it.
        QDir(folder).removeRecursively();
        QVERIFY(call(u"load"_s, {{u"db"_s, u"sqlite:relative.db"_s}}).has_value());
        QVERIFY(QFile::exists(folder + u"/relative.db"_s));
    }

    void startStepCreatesDataFolder() {
        const QString folder = host::applicationDataFolder();
        QDir(folder).removeRecursively();
        QVERIFY(host::startSqlBridge().has_value());
        QVERIFY(QFileInfo(folder).isDir());

        // A data location that cannot hold folders makes the start fail with a text.
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        // A plain file used as XDG_DATA_HOME means the data folder would have to be created
        // beneath a file, which cannot succeed.
        const QString blocker = fixture.home() + u"/blocker"_s;
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));
        const auto started = host::startSqlBridge();
        // Restored before any assertion, because a failing QVERIFY returns at once and would leave
        // the variable changed for the tests after it.
        qputenv("XDG_DATA_HOME", saved);
        QVERIFY(!started);
        // The error text must name the application's own folder so the failing location can be
        // found.
        QVERIFY(started.error().contains(u"com.velqo.lumbra"_s));
    }

    void badConnectionStrings_data() {
        QTest::addColumn<QJsonObject>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("no db")
            << QJsonObject()
            << u"invalid args `db` for command `load`: command load missing required key db"_s;
        // A number where a string is expected is rejected during argument parsing, before any
        // connection string is examined.
        QTest::newRow("not text") << QJsonObject{{u"db"_s, 3}}
                                  << u"invalid args `db` for command `load`: expected a string"_s;
        QTest::newRow("other scheme")
            << QJsonObject{{u"db"_s, u"mysql://x"_s}}
            << u"unsupported connection string mysql://x: expected \"sqlite:\" and a path"_s;
    }
    void badConnectionStrings() {
        QFETCH(QJsonObject, args);
        QFETCH(QString, error);
        QCOMPARE(errorOf(call(u"load"_s, args)), error);
    }

    // SQLite leaves foreign keys unenforced unless a connection turns them on, so code 787 here
    // shows the bridge's connection enforces them.
    void foreignKeysEnforced() {
        const QString key = freshDatabase(u"CREATE TABLE p (id TEXT PRIMARY KEY);"
                                          "CREATE TABLE c (p TEXT REFERENCES p (id));"_s);
        QCOMPARE(errorOf(execute(key, u"INSERT INTO c VALUES ('nope')"_s)),
                 u"error returned from database: (code: 787) FOREIGN KEY constraint failed"_s);
    }

    // One values list serves every statement in the query. For "bare after ?N", ?3 takes z and the
    // bare ? then takes the first unused slot, 1, which is x, giving "z x". In "?N counts from the
    // list's start", the first statement's two bare ? take x and y, and the second statement's ?1
    // and ?3 take x and z.
    void placeholders_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QJsonArray>("values");
        QTest::addColumn<QString>("rows"); // a, b of each row of t, in rowid order
        QTest::newRow("bare across statements")
            << u"INSERT INTO t VALUES (?, ?); INSERT INTO t VALUES (?, ?);"_s
            << QJsonArray{u"1"_s, u"2"_s, u"3"_s, u"4"_s} << u"1 2|3 4"_s;
        QTest::newRow("?N by position")
            << u"INSERT INTO t VALUES (?2, ?1)"_s << QJsonArray{u"x"_s, u"y"_s} << u"y x"_s;
        QTest::newRow("$N by position")
            << u"INSERT INTO t VALUES ($2, $1)"_s << QJsonArray{u"x"_s, u"y"_s} << u"y x"_s;
        QTest::newRow("?N counts from the list's start in any statement")
            << u"INSERT INTO t VALUES (?, ?); INSERT INTO t VALUES (?1, ?3);"_s
            << QJsonArray{u"x"_s, u"y"_s, u"z"_s} << u"x y|x z"_s;
        QTest::newRow("bare after ?N takes the first unused")
            << u"INSERT INTO t VALUES (?3, ?)"_s << QJsonArray{u"x"_s, u"y"_s, u"z"_s} << u"z x"_s;
        // Bare ? keep counting across statements: the first statement's bare ? takes slot 1, which
        // ?1 also reads, and the second statement's bare ? takes slot 2, which ?2 also reads.
        QTest::newRow("bare sharing a ?N slot still takes its value")
            << u"INSERT INTO t VALUES (?, ?1); INSERT INTO t VALUES (?, ?2);"_s
            << QJsonArray{u"x"_s, u"y"_s, u"z"_s} << u"x x|y y"_s;
        QTest::newRow("missing value binds NULL")
            << u"INSERT INTO t VALUES (?, ?)"_s << QJsonArray{u"x"_s} << u"x null"_s;
        // ?9 points past the one-value list, so it binds NULL while ?1 still binds x.
        QTest::newRow("missing ?N binds NULL, the rest still bind")
            << u"INSERT INTO t VALUES (?9, ?1)"_s << QJsonArray{u"x"_s} << u"null x"_s;
        // Only ?2 and the final bare ? count. '?' and the double-quoted "?" are stored as the text
        // ?, and the ? marks inside both comments are ignored.
        QTest::newRow("question marks in literals and comments are not placeholders")
            << u"INSERT INTO t VALUES ('?', ?2) -- ?\n; /* ? */ INSERT INTO t VALUES (?, \"?\")"_s
            << QJsonArray{u"x"_s, u"y"_s} << u"? y|x ?"_s;
    }
    // Each row runs in its own fresh database, and the rows of t are joined by | in rowid order.
    void placeholders() {
        QFETCH(QString, query);
        QFETCH(QJsonArray, values);
        QFETCH(QString, rows);
        const QString key = freshDatabase();
        QCOMPARE(errorOf(execute(key, query, values)), QString());
        QStringList got;
        for (const QJsonValue& row : select(key, u"SELECT a, b FROM t ORDER BY rowid"_s))
            got.append(cell(row[u"a"]) + u' ' + cell(row[u"b"]));
        QCOMPARE(got.join(u'|'), rows);
    }

    // Each value is bound twice, once into an untyped column and once into a REAL one. The untyped
    // column shows that the bridge binds every non-null value as text: numbers in shortest
    // round-trip form, true as "true", and lists and objects as compact JSON. The REAL column's
    // affinity then turns numeric texts into reals, so "007" reads back as 7, while non-numeric
    // texts stay text and json() shows them quoted.
    void binding_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("untyped"); // typeof and text in a column without affinity
        QTest::addColumn<QString>("numeric"); // typeof and value read back from a REAL column
        // Null reads back as the storage class null, and toString gives an empty text, hence "null
        // " with a trailing space.
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << u"null "_s << u"null null"_s;
        QTest::newRow("text") << QJsonValue(u"l'été; DROP"_s) << u"text l'été; DROP"_s
                              << u"text \"l'été; DROP\""_s;
        QTest::newRow("digits text") << QJsonValue(u"007"_s) << u"text 007"_s << u"real 7"_s;
        QTest::newRow("integer") << QJsonValue(12) << u"text 12"_s << u"real 12"_s;
        QTest::newRow("real") << QJsonValue(12.5) << u"text 12.5"_s << u"real 12.5"_s;
        // 0.1 + 0.2 is not exactly 0.3, so the shortest text that reads back to the same double
        // carries all 17 digits.
        QTest::newRow("shortest digits")
            << QJsonValue(0.1 + 0.2) << u"text 0.30000000000000004"_s << u"real 0.30000000000000004"_s;
        QTest::newRow("large") << QJsonValue(1e21) << u"text 1e+21"_s << u"real 1e+21"_s;
        QTest::newRow("true") << QJsonValue(true) << u"text true"_s << u"text \"true\""_s;
        QTest::newRow("list") << QJsonValue(QJsonArray{1, u"a"_s}) << u"text [1,\"a\"]"_s
                              << u"text \"[1,\\\"a\\\"]\""_s;
        QTest::newRow("object") << QJsonValue(QJsonObject{{u"k"_s, 1}}) << u"text {\"k\":1}"_s
                                << u"text \"{\\\"k\\\":1}\""_s;
    }
    void binding() {
        QFETCH(QJsonValue, value);
        QFETCH(QString, untyped);
        QFETCH(QString, numeric);
        // plain has no declared type and number is REAL, so the same bound text lands under two
        // different affinities.
        const QString key = freshDatabase(u"CREATE TABLE v (plain, number REAL);"_s);
        QCOMPARE(errorOf(execute(key, u"INSERT INTO v VALUES (?, ?)"_s, {value, value})), QString());
        const QJsonObject row =
            select(key, u"SELECT typeof(plain) AS tp, plain, typeof(number) AS tn, number FROM v"_s)
                .first()
                .toObject();
        QCOMPARE(row[u"tp"].toString() + u' ' + row[u"plain"].toString(), untyped);
        QCOMPARE(row[u"tn"].toString() + u' ' + json(row[u"number"]), numeric);
    }

    // Each SQLite storage class maps to one JSON form: NULL to null, integers to 64-bit integers,
    // reals to doubles, UTF-8 text to strings and blobs to arrays of byte values.
    void valuesByStorageClass() {
        const QString key = freshDatabase(u""_s);
        const QJsonObject row =
            select(key, u"SELECT NULL AS n, 4611686018427387904 AS i, 2.5 AS r, 'tëxt' AS t, x'00ff10' AS b, "
                        "CAST(x'ff' AS TEXT) AS bad, 1 = 1 AS truth"_s)
                .first()
                .toObject();
        QVERIFY(row[u"n"].isNull());
        QCOMPARE(row[u"i"].toInteger(), 4611686018427387904LL);
        // Checks that the integer is held as a 64-bit integer rather than as a double.
        QCOMPARE(row[u"i"].toVariant().typeId(), QMetaType::LongLong);
        QCOMPARE(row[u"r"], QJsonValue(2.5));
        QCOMPARE(row[u"t"], QJsonValue(u"tëxt"_s));
        // The blob x'00ff10' arrives as its three bytes, 0, 255 and 16.
        QCOMPARE(row[u"b"], QJsonValue(QJsonArray{0, 255, 16}));
        QVERIFY(row[u"bad"].isNull());          // not valid UTF-8
        QCOMPARE(row[u"truth"], QJsonValue(1)); // never a boolean
        // Exactly the seven selected names, and no extra keys.
        QCOMPARE(row.size(), 7);
    }

    // The values cover quotes, backslashes, control characters, an embedded NUL, a character
    // outside the 16-bit range, reals that overflow to infinity, -0.0 and a column name used
    // twice.
    void recordsKeepEveryValue() {
        // texts and numbers that need care on their way, each as its storage class gives it
        const QString key = freshDatabase(u""_s);
        const QJsonObject row =
            select(key, u"SELECT 'q\"b\\s/' AS quoted, char(1, 9, 10, 31, 127) AS controls, "
                        "'a' || char(0) || 'b' AS nul, '😀 l''été' AS wide, 9e999 AS inf, -9e999 AS ninf, "
                        "18014398509481988.0 AS big, 0.1 AS r, -0.0 AS nz, 1 AS twice, 2 AS twice"_s)
                .first()
                .toObject();
        const QJsonObject expected{{u"quoted"_s, u"q\"b\\s/"_s},
                                   {u"controls"_s, u"\x01\t\n\x1f\x7f"_s},
                                   {u"nul"_s, QString::fromUtf16(u"a\0b", 3)},
                                   {u"wide"_s, u"😀 l'été"_s},
                                   {u"inf"_s, std::numeric_limits<double>::infinity()},
                                   {u"ninf"_s, -std::numeric_limits<double>::infinity()},
                                   {u"big"_s, 18014398509481988.0},
                                   {u"r"_s, 0.1},
                                   {u"nz"_s, 0},
                                   {u"twice"_s, 2}}; // a name given twice holds the later column
        QCOMPARE(row, expected);
        // held alike too: whole numbers as integers, the others as doubles
        QCOMPARE(QJsonDocument(row).toJson(), QJsonDocument(expected).toJson());
    }

    // The columns layout replies with a row count and, for each name, a list of distinct values
    // plus an index per row into that list. The distinct column gives the expected length of that
    // list for the named column.
    void columnsLayout_data() {
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("distinct"); // the values that the column gives once each
        // The two columns named twice collapse to the later one, which holds only 2, so its list
        // has one entry.
        QTest::newRow("storage classes")
            << u""_s
            << u"SELECT NULL AS n, 4611686018427387904 AS i, 2.5 AS r, 'tëxt' AS t, x'00ff10' AS b, "
               "CAST(x'ff' AS TEXT) AS bad, 1 = 1 AS truth, 'a' || char(0) || 'b' AS nul, 9e999 AS inf, "
               "18014398509481988.0 AS big, -0.0 AS nz, 3.0 AS whole, 1 AS twice, 2 AS twice"_s
            << u"twice"_s << 1;
        // more rows than one block holds, each column with values of every kind
        QTest::newRow("many rows")
            << u"CREATE TABLE t (a INTEGER, b, c TEXT);"
               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999)"
               " INSERT INTO t SELECT i, CASE i % 4 WHEN 0 THEN NULL WHEN 1 THEN i * 0.5 WHEN 2 THEN 'é' || i"
               " ELSE x'0102' END, 'Article ' || (i % 7) FROM n;"_s
            << u"SELECT a, b, c FROM t ORDER BY a DESC"_s << u"c"_s << 7;
        // 1, '1' and 1.5 are three values; 1.0 reads back as 1
        QTest::newRow("storage classes apart")
            << u"CREATE TABLE t (v); INSERT INTO t VALUES (1), ('1'), (1.5), (1), ('1'), (x'31'), (NULL), (NULL);"_s
            << u"SELECT v FROM t"_s << u"v"_s << 5;
        // Column a collects 1 and 2 from the first SELECT, then 'y' from the second, whose a is
        // the aliased b: three distinct values.
        QTest::newRow("two statements")
            << u"CREATE TABLE t (a, b); INSERT INTO t VALUES (1, 'x'), (2, 'y');"_s
            << u"SELECT a, b FROM t; SELECT b AS a, a AS b FROM t WHERE a = 2;"_s << u"a"_s << 3;
        QTest::newRow("no rows") << u"CREATE TABLE t (a, b);"_s << u"SELECT a, b FROM t"_s << QString() << 0;
    }
    // The records of the same query are rebuilt from the columns layout through each index and
    // must match the records layout exactly.
    void columnsLayout() {
        // the same values as the records, row by row under each name
        QFETCH(QString, schema);
        QFETCH(QString, query);
        QFETCH(QString, column);
        QFETCH(int, distinct);
        const QString key = freshDatabase(schema);
        const QJsonArray records = select(key, query);
        const auto reply =
            call(u"select"_s, {{u"db"_s, key}, {u"query"_s, query}, {u"layout"_s, u"columns"_s}});
        QVERIFY2(reply.has_value(), qPrintable(errorOf(reply)));
        const QJsonObject columns = reply->toObject().value(u"columns").toObject();
        const qsizetype count = reply->toObject().value(u"rows").toInteger();
        QCOMPARE(count, records.size());
        QJsonArray rebuilt;
        for (qsizetype i = 0; i < count; ++i) {
            QJsonObject row;
            for (auto it = columns.begin(); it != columns.end(); ++it) {
                const QJsonArray index = it->toObject().value(u"index").toArray();
                // Every column carries one index entry per row, whatever its number of distinct
                // values.
                QCOMPARE(index.size(), count);
                row.insert(it.key(), it->toObject().value(u"values").toArray().at(index.at(i).toInteger()));
            }
            rebuilt.append(row);
        }
        QCOMPARE(rebuilt, records);
        QCOMPARE(QJsonDocument(rebuilt).toJson(), QJsonDocument(records).toJson()); // integers held alike
        // An empty column name, used by the no-rows case, skips the distinct-count check.
        if (!column.isEmpty())
            QCOMPARE(columns.value(column).toObject().value(u"values").toArray().size(), distinct);
    }

    // A columns reply has one set of names, so statements whose rows have different columns are
    // refused. "rows" is not a layout name, and an explicit "records" is accepted.
    void columnsLayoutErrors() {
        const QString key = freshDatabase(u"CREATE TABLE t (a, b); INSERT INTO t VALUES (1, 2);"_s);
        auto columns = [&](const QString& query, const QJsonValue& layout = u"columns"_s) {
            return errorOf(call(u"select"_s, {{u"db"_s, key}, {u"query"_s, query}, {u"layout"_s, layout}}));
        };
        QCOMPARE(columns(u"SELECT a FROM t; SELECT b FROM t"_s),
                 u"the statements of the query give rows of different columns"_s);
        QCOMPARE(columns(u"SELECT a FROM t"_s, u"rows"_s),
                 u"invalid args `layout` for command `select`: expected \"records\" or \"columns\""_s);
        QCOMPARE(columns(u"SELECT a FROM t"_s, u"records"_s), QString());
    }

    // Keys are the alias if one is given, else the column name as declared in CREATE TABLE: KITID
    // becomes kitId and i.NAME becomes name. QJsonObject::keys() returns them sorted, which
    // explains the expected order.
    void columnNames() {
        const QString key = freshDatabase(u"CREATE TABLE k (kitId TEXT, price REAL);"
                                          "CREATE TABLE i (name TEXT);"
                                          "INSERT INTO k VALUES ('K1', 2); INSERT INTO i VALUES ('n');"_s);
        // the alias, else the declared name whatever the query's spelling
        const QJsonObject row =
            select(key, u"SELECT KITID, k.price AS p, i.NAME FROM k, i"_s).first().toObject();
        QCOMPARE(row.keys(), (QStringList{u"kitId"_s, u"name"_s, u"p"_s}));
    }

    // rowsAffected adds up the changes of every statement: 2 inserted plus 2 updated gives 4, and
    // the SELECT adds none. lastInsertId is the rowid of the last insert, which is 2.
    void executeResult() {
        const QString key = freshDatabase();
        const auto result = execute(key, u"BEGIN; INSERT INTO t VALUES (1, 1), (2, 2); UPDATE t SET b = 3; "
                                         "SELECT * FROM t; COMMIT;"_s);
        QCOMPARE(result, host::Reply(QJsonObject{{u"rowsAffected"_s, 4}, {u"lastInsertId"_s, 2}}));
        // A query that is only a comment changes nothing, yet lastInsertId still reports 2, the
        // connection's last insert from the earlier request.
        QCOMPARE(execute(key, u"   -- nothing\n"_s),
                 host::Reply(QJsonObject{{u"rowsAffected"_s, 0}, {u"lastInsertId"_s, 2}}));
    }

    // Without an explicit transaction each statement commits on its own, so the ones before the
    // failure stay and the ones after it never run.
    void firstFailureEndsRun() {
        const QString key = freshDatabase(u"CREATE TABLE t (a UNIQUE);"_s);
        QCOMPARE(
            errorOf(execute(
                key, u"INSERT INTO t VALUES (1); INSERT INTO t VALUES (1); INSERT INTO t VALUES (2);"_s)),
            u"error returned from database: (code: 2067) UNIQUE constraint failed: t.a"_s);
        QCOMPARE(select(key, u"SELECT a FROM t"_s), (QJsonArray{QJsonObject{{u"a"_s, 1}}}));
        QCOMPARE(errorOf(execute(
                     key, u"INSERT INTO t VALUES (3); SELECT * FROM nowhere; INSERT INTO t VALUES (4)"_s)),
                 u"error returned from database: (code: 1) no such table: nowhere"_s);
        // Only 1 and 3 are stored: 4 comes after the failing SELECT and never runs.
        QCOMPARE(select(key, u"SELECT count(*) AS n FROM t"_s), (QJsonArray{QJsonObject{{u"n"_s, 2}}}));
    }

    void repeatedStatementsBehaveAsPreparedInTurn() {
        const QString key = freshDatabase(u"CREATE TABLE t (a UNIQUE);"_s);
        // the same text five times, the fourth fails: three rows stay, the fifth never runs
        QCOMPARE(errorOf(execute(key, u"INSERT INTO t VALUES (?);"_s.repeated(5), {1, 2, 3, 1, 5})),
                 u"error returned from database: (code: 2067) UNIQUE constraint failed: t.a"_s);
        QCOMPARE(select(key, u"SELECT a FROM t ORDER BY a"_s).size(), 3);
        // a repeated statement after the schema changed under it fails as a fresh one would
        const QString changing = u"CREATE TABLE u (a);\nINSERT INTO u VALUES (?);\nDROP TABLE u;\n"
                                 "CREATE TABLE u (a, b);\nINSERT INTO u VALUES (?);"_s;
        // The second "INSERT INTO u VALUES (?);" has the same text as the first but runs after u
        // gained a column, so it must be prepared again and fail on the new column count instead
        // of reusing the old form.
        QCOMPARE(
            errorOf(execute(key, changing, {1, 2})),
            u"error returned from database: (code: 1) table u has 2 columns but 1 values were supplied"_s);
        // a repeated statement that returns rows gives them every time
        QCOMPARE(select(key, u"SELECT ? AS v;"_s.repeated(3), {u"a"_s, u"b"_s, u"c"_s}),
                 (QJsonArray{QJsonObject{{u"v"_s, u"a"_s}}, QJsonObject{{u"v"_s, u"b"_s}},
                             QJsonObject{{u"v"_s, u"c"_s}}}));
    }

    // Each literal insert carries a different number, so 1500 different texts alternate with 1500
    // repeats of one text that takes two values each time.
    void manyDifferentStatements() {
        // more different statements than are kept prepared, each beginning alike, between repeats
        // of one statement: all run in turn, the repeats take their values in order
        const QString key = freshDatabase(u"CREATE TABLE t (a INTEGER UNIQUE, b);"_s);
        const int n = 1500;
        QString sql;
        QJsonArray values;
        for (int i = 0; i < n; ++i) {
            sql += u"INSERT INTO t VALUES (%1, 'literal');INSERT INTO t VALUES (?, ?);"_s.arg(-1 - i);
            values.append(i);
            values.append(u"v%1"_s.arg(i));
        }
        QCOMPARE(errorOf(execute(key, u"BEGIN;"_s + sql + u"COMMIT;"_s, values)), QString());
        const QJsonArray rows = select(key, u"SELECT a, b FROM t ORDER BY a"_s);
        QCOMPARE(rows.size(), 2 * n);
        for (int i = 0; i < n; ++i) {
            // Sorted by a, the negatives come first in reverse, so -1 - i sits at n - 1 - i, and
            // the bound rows 0 to n - 1 follow from n onward.
            QCOMPARE(rows.at(n - 1 - i).toObject(), (QJsonObject{{u"a"_s, -1 - i}, {u"b"_s, u"literal"_s}}));
            QCOMPARE(rows.at(n + i).toObject(), (QJsonObject{{u"a"_s, i}, {u"b"_s, u"v%1"_s.arg(i)}}));
        }
        // the first failure among them still ends the run there
        QString failing;
        // Only the 301st insert, where i is 300, uses 0, which is already stored; the 300 before
        // it stay and the 99 after it never run.
        for (int i = 0; i < 400; ++i)
            failing += u"INSERT INTO t VALUES (%1, 'again');"_s.arg(i == 300 ? 0 : 10000 + i);
        QCOMPARE(errorOf(execute(key, failing)),
                 u"error returned from database: (code: 2067) UNIQUE constraint failed: t.a"_s);
        QCOMPARE(select(key, u"SELECT count(*) AS n FROM t WHERE b = 'again'"_s),
                 (QJsonArray{QJsonObject{{u"n"_s, 300}}}));
    }

    void longStatementsReadWhole_data() {
        QTest::addColumn<QString>("statement"); // about 4 KiB, holding one bare placeholder
        QTest::addColumn<QString>("b");         // what it stores in b
        // 4060 characters of x make each statement about 4 KiB.
        const QString pad(4060, u'x');
        // each read across every cut of its last bytes, where a piece of it could parse alone
        QTest::newRow("semicolon in a literal")
            << u"INSERT INTO t VALUES (?, '%1;x;');"_s.arg(pad) << pad + u";x;"_s;
        QTest::newRow("number at its end")
            << u"INSERT INTO t SELECT ?, '%1' || 12345678;"_s.arg(pad) << pad + u"12345678"_s;
        QTest::newRow("comment before it")
            << u"/* %1; */ INSERT INTO t VALUES (?, 'c');"_s.arg(pad) << u"c"_s;
        QTest::newRow("line comment inside")
            << u"INSERT INTO t VALUES (?, -- %1;\n'd');"_s.arg(pad) << u"d"_s;
        QTest::newRow("accented") << u"INSERT INTO t VALUES (?, '%1é;');"_s.arg(pad) << pad + u"é;"_s;
    }
    void longStatementsReadWhole() {
        // a statement is read as a whole wherever it lies in a long text: the same rows as SQLite
        // itself stores, the placeholders counted on across the statements
        QFETCH(QString, statement);
        QFETCH(QString, b);
        // each statement read from its own start: every cut of its last bytes comes once
        QString text;
        QJsonArray values;
        QJsonArray rows;
        // Adding one more leading space in each of 48 rounds moves where every statement ends
        // relative to the start of the text. Each round adds two rows: a equal to shift with the
        // expected b, and a equal to -shift with 'after'.
        for (int shift = 0; shift < 48; ++shift) {
            text += QString(shift, u' ') + statement + u"INSERT INTO t VALUES (?, 'after');"_s;
            values += shift;
            values += -shift;
            rows += QJsonObject{{u"a"_s, shift}, {u"b"_s, b}};
            rows += QJsonObject{{u"a"_s, -shift}, {u"b"_s, u"after"_s}};
        }
        const QString key = freshDatabase(u"CREATE TABLE t (a INTEGER, b);"_s);
        // The inserts give no rows, so the reply holds only the rows of the final SELECT, compared
        // in rowid order.
        QCOMPARE(select(key, text + u"SELECT a, b FROM t ORDER BY rowid;"_s, values), rows);
    }

    void longTextBrokenOff() {
        // a literal left open at the end of a long text fails as SQLite fails on it, after the
        // statements before it
        const QString key = freshDatabase(u"CREATE TABLE t (a INTEGER, b);"_s);
        // The second insert opens a literal that is never closed, so the trailing semicolon lies
        // inside it.
        const auto reply = execute(key, u"INSERT INTO t VALUES (1, 'a');INSERT INTO t VALUES (2, '"_s +
                                            QString(10000, u'x') + u";"_s);
        QVERIFY(errorOf(reply).startsWith(
            u"error returned from database: (code: 1) unrecognized token: \"'xxx"_s));
        // The first, complete insert committed before the unclosed literal failed.
        QCOMPARE(select(key, u"SELECT a FROM t"_s), (QJsonArray{QJsonObject{{u"a"_s, 1}}}));
    }

    void unsupportedParameters() {
        const QString key = freshDatabase();
        // Named parameters are refused with the bridge's own message, even though a value is
        // supplied.
        QCOMPARE(errorOf(execute(key, u"INSERT INTO t VALUES (:a, 1)"_s, {1})),
                 u"unsupported SQL parameter :a: use ?, ?N or $N"_s);
        // An empty values list is fine when the query has no placeholders.
        QCOMPARE(errorOf(execute(key, u"INSERT INTO t VALUES (1, 2)"_s, {})), QString());
        QCOMPARE(errorOf(call(u"execute"_s, {{u"db"_s, key}})),
                 u"invalid args `query` for command `execute`: command execute missing required key query"_s);
        QCOMPARE(errorOf(call(u"select"_s, {{u"db"_s, key}, {u"query"_s, u"SELECT 1"_s}, {u"values"_s, 1}})),
                 u"invalid args `values` for command `select`: expected a list"_s);
    }

    void failedTransactionRollsBackWhenReplaced() {
        const QString key = freshDatabase();
        // Drops the seven characters of "sqlite:" to get the file path for execSql.
        const QString path = key.mid(7);
        // The run stops at the failing insert, so the BEGIN stays open with one uncommitted row.
        QVERIFY(!execute(key, u"BEGIN; INSERT INTO t VALUES (1, 1); INSERT INTO nowhere VALUES (1);"_s));
        // the open transaction is invisible to other connections and holds its lock
        QCOMPARE(execSql(path, u"SELECT * FROM t"_s), QString());
        // The uncommitted insert holds the write lock, so the second connection's insert is
        // refused.
        QCOMPARE(execSql(path, u"INSERT INTO t VALUES (9, 9)"_s), u"database is locked"_s);
        // a new load of the same key closes the old connection, which rolls back
        QVERIFY(call(u"load"_s, {{u"db"_s, key}}).has_value());
        QCOMPARE(select(key, u"SELECT * FROM t"_s), QJsonArray());
        QCOMPARE(execSql(path, u"INSERT INTO t VALUES (9, 9)"_s), QString());
    }

    // After close, the key still refers to a known but closed pool, so errors say so rather than
    // "not loaded". Closing twice still succeeds, close without db closes every database, and load
    // reopens one.
    void closeKeepsEntries() {
        const QString a = freshDatabase();
        const QString b = freshDatabase();
        QCOMPARE(call(u"close"_s, {{u"db"_s, a}}), host::Reply(QJsonValue(true)));
        const QString closed = u"attempted to acquire a connection on a closed pool"_s;
        QCOMPARE(errorOf(execute(a, u"SELECT 1"_s)), closed);
        QCOMPARE(errorOf(execute(b, u"SELECT 1"_s)), QString());
        QCOMPARE(call(u"close"_s, {{u"db"_s, a}}), host::Reply(QJsonValue(true)));
        // without a key: every database
        QCOMPARE(call(u"close"_s, {}), host::Reply(QJsonValue(true)));
        QCOMPARE(errorOf(call(u"select"_s, {{u"db"_s, b}, {u"query"_s, u"SELECT 1"_s}})), closed);
        // loading again opens it again
        QVERIFY(call(u"load"_s, {{u"db"_s, b}}).has_value());
        QCOMPARE(errorOf(execute(b, u"SELECT 1"_s)), QString());
    }

    // Each of the three commands refuses a key that was never loaded, close included.
    void unknownKey_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("execute") << u"execute"_s;
        QTest::newRow("select") << u"select"_s;
        QTest::newRow("close") << u"close"_s;
    }
    void unknownKey() {
        QFETCH(QString, command);
        QCOMPARE(errorOf(call(command, {{u"db"_s, u"sqlite:/never"_s}, {u"query"_s, u"SELECT 1"_s}})),
                 u"database sqlite:/never not loaded"_s);
    }

    void notADatabase() {
        const QString path = fixture.home() + u"/text.db"_s;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is filled with repeated plain text so it has content but no SQLite header.
        file.write(QByteArray("this is no database, only some text that is long enough ").repeated(20));
        file.close();
        const auto loaded = call(u"load"_s, {{u"db"_s, u"sqlite:"_s + path}});
        // The failure may show at load or only at the first query, so the error is taken from
        // whichever step fails, and both must give code 26.
        const QString error = loaded ? errorOf(call(u"select"_s, {{u"db"_s, u"sqlite:"_s + path},
                                                                  {u"query"_s, u"SELECT * FROM kits"_s}}))
                                     : loaded.error();
        QCOMPARE(error, u"error returned from database: (code: 26) file is not a database"_s);
    }

    void manyRowsAndValues() {
        // more rows and values than are handled in one block, in order
        const QString key = freshDatabase(u"CREATE TABLE t (a INTEGER, b);"_s);
        // 30000 rows in one transaction bind 60000 values. b cycles through a text, a null and a
        // number.
        const int n = 30000;
        QJsonArray values;
        for (int i = 0; i < n; ++i) {
            values.append(i);
            values.append(i % 3 == 0   ? QJsonValue(u"t%1"_s.arg(i))
                          : i % 3 == 1 ? QJsonValue()
                                       : QJsonValue(i * 0.5));
        }
        QCOMPARE(
            errorOf(execute(key, u"BEGIN;"_s + u"INSERT INTO t VALUES (?, ?);"_s.repeated(n) + u"COMMIT;"_s,
                            values)),
            QString());
        // The rows of both statements come back in one array, with the count row last.
        const QJsonArray rows = select(key, u"SELECT a, b FROM t ORDER BY a; SELECT count(*) AS n FROM t;"_s);
        QCOMPARE(rows.size(), n + 1);
        for (int i = 0; i < n; ++i) {
            const QJsonObject row = rows.at(i).toObject();
            QCOMPARE(row[u"a"_s].toInteger(), i);
            const QJsonValue b = row[u"b"_s];
            // Numbers are bound as text and b has no affinity, so a number such as i * 0.5 returns
            // as the same text numberText gives for it.
            QCOMPARE(b, i % 3 == 0   ? QJsonValue(u"t%1"_s.arg(i))
                        : i % 3 == 1 ? QJsonValue()
                                     : QJsonValue(numberText(i * 0.5)));
        }
        QCOMPARE(rows.last().toObject(), (QJsonObject{{u"n"_s, n}}));
    }

    // All 100 requests are sent before any is awaited. Each count must be exactly i + 1, so each
    // select runs after its own insert and before the next one.
    void requestsRunInArrivalOrder() {
        const QString key = freshDatabase();
        QList<QFuture<host::Reply>> replies;
        host::Channel& channel = host::Channel::instance();
        for (int i = 0; i < 50; ++i) {
            replies.append(
                channel.request(u"plugin:sql|execute"_s, {{u"db"_s, key},
                                                          {u"query"_s, u"INSERT INTO t VALUES (?, 0)"_s},
                                                          {u"values"_s, QJsonArray{i}}}));
            replies.append(channel.request(u"plugin:sql|select"_s,
                                           {{u"db"_s, key}, {u"query"_s, u"SELECT count(*) AS n FROM t"_s}}));
        }
        for (int i = 0; i < 50; ++i) {
            QVERIFY(wait(replies[2 * i]).has_value());
            QCOMPARE(wait(replies[2 * i + 1])->toArray().first()[u"n"].toInt(), i + 1);
        }
    }
};

// Supplies main with a QCoreApplication, so no GUI is needed. The moc output is included because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSqlBridge)
#include "tst_sqlbridge.moc"
