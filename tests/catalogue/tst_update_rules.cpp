// The time rules of the catalogue update: the service's created_at, the page's local time text and
// the "lastUpdate" setting.

#include "catalogue/CreatedAt.h"
#include "catalogue/LastUpdate.h"

#include <QFile>
#include <QJsonValue>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;

using MaybeTime = std::optional<QDateTime>;
// QTest columns of type MaybeTime need it registered as a metatype.
Q_DECLARE_METATYPE(MaybeTime)

namespace {

// Only ever given valid texts with a zone, so each result holds a definite instant.
MaybeTime utc(const QString& iso) {
    return QDateTime::fromString(iso, Qt::ISODateWithMs);
}

} // namespace

class TestUpdateRules : public QObject {
    Q_OBJECT
    QTemporaryDir config;

private Q_SLOTS:
    // TZ is set before tzset() so that the C library's local time follows Paris. The temporary
    // XDG_CONFIG_HOME gives the settings an empty folder, and lastUpdateIsStoredAsUtcIsoText
    // relies on that when it expects no value at first.
    void initTestCase() {
        // Local time is Paris time: UTC+1 in winter, UTC+2 in summer.
        qputenv("TZ", "Europe/Paris");
        tzset();
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }

    void createdAt_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<MaybeTime>("expected");
        // Each row writes 09:42:17.482 UTC differently. For example, 11:12:17.482+01:30 minus 1h30
        // gives it, and 07:42:17.482-02 plus 2h gives it too.
        const MaybeTime instant = utc(u"2024-11-18T09:42:17.482Z"_s);
        QTest::newRow("Z") << QJsonValue(u"2024-11-18T09:42:17.482Z"_s) << instant;
        QTest::newRow("z") << QJsonValue(u"2024-11-18T09:42:17.482z"_s) << instant;
        QTest::newRow("+hh:mm") << QJsonValue(u"2024-11-18T11:12:17.482+01:30"_s) << instant;
        QTest::newRow("+hhmm") << QJsonValue(u"2024-11-18T10:42:17.482+0100"_s) << instant;
        QTest::newRow("-hh") << QJsonValue(u"2024-11-18T07:42:17.482-02"_s) << instant;
        QTest::newRow("-00:00") << QJsonValue(u"2024-11-18T09:42:17.482-00:00"_s) << instant;
        // A text with no zone is read as local time: in winter 10:42 in Paris minus 1h is 09:42
        // UTC, and the summer row takes 2h off 11:42.
        QTest::newRow("no zone: local winter time") << QJsonValue(u"2024-11-18T10:42:17.482"_s) << instant;
        QTest::newRow("no zone: local summer time")
            << QJsonValue(u"2024-07-18T11:42:17.482"_s) << utc(u"2024-07-18T09:42:17.482Z"_s);
        QTest::newRow("blank for T") << QJsonValue(u"2024-11-18 09:42:17.482Z"_s) << instant;
        QTest::newRow("blank, no zone") << QJsonValue(u"2024-11-18 10:42:17.482"_s) << instant;
        // A rounded value would give .483; truncation keeps .482.
        QTest::newRow("microseconds dropped, not rounded")
            << QJsonValue(u"2024-11-18T09:42:17.482999Z"_s) << instant;
        QTest::newRow("one digit of fraction")
            << QJsonValue(u"2024-11-18T09:42:17.4Z"_s) << utc(u"2024-11-18T09:42:17.400Z"_s);
        QTest::newRow("no fraction") << QJsonValue(u"2024-11-18T09:42:17Z"_s)
                                     << utc(u"2024-11-18T09:42:17.000Z"_s);
        QTest::newRow("no seconds") << QJsonValue(u"2024-11-18T09:42Z"_s)
                                    << utc(u"2024-11-18T09:42:00.000Z"_s);
        // 01:00 at +05:00 is 20:00 UTC on the day before.
        QTest::newRow("offset across midnight")
            << QJsonValue(u"2024-11-19T01:00:00+05:00"_s) << utc(u"2024-11-18T20:00:00.000Z"_s);

        // What the service should never send: no time, so "-" on the page and no notice.
        for (const char* text :
             {"", "yesterday", "2024-11-18", "2024-11-18T09", "2024-13-01T00:00:00Z", "2023-02-29T00:00:00Z",
              "2024-11-18T24:00:00Z", "2024-11-18T09:60:00Z", "2024-11-18T09:42:17.Z",
              "2024-11-18T09:42:17+24:00", "2024-11-18T09:42:17+01:60", "2024-11-18T09:42:17 Z",
              " 2024-11-18T09:42:17Z", "2024-11-18T09:42:17ZZ", "18/11/2024 09:42", "2024-11-18t09:42:17Z"})
            QTest::addRow("unreadable: '%s'", text) << QJsonValue(QString::fromLatin1(text)) << MaybeTime();
        // Only strings are read, so a number, null or a missing value gives no time.
        QTest::newRow("a number") << QJsonValue(1731922937482.0) << MaybeTime();
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << MaybeTime();
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << MaybeTime();
    }
    void createdAt() {
        QFETCH(QJsonValue, value);
        QFETCH(MaybeTime, expected);
        const MaybeTime read = readCreatedAt(value);
        // Presence is compared first, then milliseconds since the epoch, so the zone the result is
        // expressed in does not matter.
        QCOMPARE(read.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(read->toMSecsSinceEpoch(), expected->toMSecsSinceEpoch());
    }

    void localTimeText_data() {
        QTest::addColumn<MaybeTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << MaybeTime() << u"-"_s;
        // 09:42:59.999 UTC is 10:42:59 in Paris winter; the seconds are dropped, not rounded up to
        // 10:43.
        QTest::newRow("winter") << utc(u"2024-11-18T09:42:59.999Z"_s) << u"18/11/2024 10:42"_s;
        // 05:03 UTC plus the summer 2h gives 07:03, with day, month and hour padded to two digits.
        QTest::newRow("summer, padded") << utc(u"2024-07-01T05:03:00Z"_s) << u"01/07/2024 07:03"_s;
        // 23:30 UTC plus 1h crosses into the next day and the next year.
        QTest::newRow("next day in local time") << utc(u"2024-12-31T23:30:00Z"_s) << u"01/01/2025 00:30"_s;
    }
    void localTimeText() {
        QFETCH(MaybeTime, time);
        QFETCH(QString, text);
        QCOMPARE(::localTimeText(time), text);
    }

    void lastUpdateIsStoredAsUtcIsoText() {
        // The empty temporary config means nothing is stored before the first record().
        QCOMPARE(lastupdate::text(), QString());
        QVERIFY(!lastupdate::instant());
        QSignalSpy recorded(&lastupdate::Notifier::instance(), &lastupdate::Notifier::recorded);
        // Whatever the zone of the instant given, UTC with milliseconds and "Z".
        const QDateTime when = QDateTime::fromString(u"2024-11-18T10:42:17.005+01:00"_s, Qt::ISODateWithMs);
        lastupdate::record(when);
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(lastupdate::text(), u"2024-11-18T09:42:17.005Z"_s);
        // 24 is the length of yyyy-MM-ddTHH:mm:ss.zzzZ: 10 for the date, 1 for T, 8 for the time,
        // 4 for the fraction with its dot, 1 for Z.
        QCOMPARE(lastupdate::text().size(), 24);
        QCOMPARE(lastupdate::instant()->toMSecsSinceEpoch(), when.toMSecsSinceEpoch());
        // In its file in the profile folder, read again by a new reader.
        QCOMPARE(lastupdate::settingsPath(), config.path() + u"/com.velqo.lumbra/settings.ini"_s);
        const QSettings file(lastupdate::settingsPath(), QSettings::IniFormat);
        QCOMPARE(file.value(u"lastUpdate"_s).toString(), u"2024-11-18T09:42:17.005Z"_s);

        // Now, to the millisecond: 24 characters even on a whole second.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        lastupdate::record();
        const QDateTime after = QDateTime::currentDateTimeUtc();
        QCOMPARE(lastupdate::text().size(), 24);
        QVERIFY(lastupdate::text().endsWith(u'Z'));
        // The lower bound is one millisecond before the earlier reading.
        QVERIFY(*lastupdate::instant() >= before.addMSecs(-1) && *lastupdate::instant() <= after);
        // A whole-second input still gets ".000", which keeps the 24 characters.
        QCOMPARE(lastupdate::format(QDateTime::fromString(u"2025-01-02T03:04:05Z"_s, Qt::ISODate)),
                 u"2025-01-02T03:04:05.000Z"_s);
    }
};

// Only QtCore is needed, so the main needs no GUI application.
QTEST_GUILESS_MAIN(TestUpdateRules)
#include "tst_update_rules.moc"
