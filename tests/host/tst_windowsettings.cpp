/*
 * Tests the window record the host reads from JSON. fromJson either gives a record or an error
 * text, toJson writes every key with its value and leaves out optional keys that are unset, and
 * address() turns the url setting into a full address. The parse rows compare toJson() of the
 * parsed record with the defaults' toJson() overlaid with the row's keys, so each row lists only
 * what differs from the defaults. Other tests check the main window that buildConfig() makes and
 * that a record with optional keys set survives a trip through toJson and back.
 */
#include "host/Config.h"
#include "host/WindowSettings.h"

#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {
// An invalid or non-object text gives an empty QJsonObject, which fromJson accepts as all
// defaults, so a typo in a literal here shows up as a failed comparison rather than as an error.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(text).object();
}
} // namespace

// QtTest runs each private slot as a test; a slot ending in _data fills the rows that the slot of
// the same name reads with QFETCH.
class TestWindowSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaults();
    void mainWindow();
    void parse_data();
    void parse();
    void roundTrip();
    void address_data();
    void address();
};

// An empty object is valid input and must equal a default-constructed record, so every key has a
// default and none is required.
void TestWindowSettings::defaults() {
    const auto parsed = host::WindowSettings::fromJson({});
    QVERIFY(parsed);
    QCOMPARE(*parsed, host::WindowSettings());
    // Every key of the record with its default; absent optional keys are not written.
    const QJsonObject expected = json(R"({
        "label": "main", "url": "index.html", "title": "Lumbra", "width": 800, "height": 600,
        "maximized": false, "resizable": true, "maximizable": true, "minimizable": true,
        "closable": true, "decorations": true, "visible": true, "focus": true, "center": false,
        "fullscreen": false, "transparent": false, "alwaysOnTop": false, "skipTaskbar": false,
        "contentProtected": false, "fileDropEnabled": true, "titleBarStyle": "Visible",
        "hiddenTitle": false, "acceptFirstMouse": false})");
    QCOMPARE(parsed->toJson(), expected);
    // Each optional member converts to false when unset, which is why these keys are absent from
    // the expected object above.
    QVERIFY(!parsed->x && !parsed->y && !parsed->minWidth && !parsed->maxHeight && !parsed->theme &&
            !parsed->userAgent && !parsed->additionalBrowserArgs && !parsed->tabbingIdentifier);
}

// The built main window differs from the defaults only in its title and in being maximized; any
// other default that changes shows up here too.
void TestWindowSettings::mainWindow() {
    const host::Config config = host::buildConfig();
    host::WindowSettings expected;
    expected.title = u"VELQO Lumbra"_s;
    expected.maximized = true;
    QCOMPARE(config.mainWindow, expected);
    QVERIFY(config.profileFolder.endsWith(u"/com.velqo.lumbra"_s));
}

void TestWindowSettings::parse_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("error");       // empty: accepted
    // Rejected rows leave this empty, since it is read only when the input is accepted.
    QTest::addColumn<QByteArray>("expected"); // toJson() of the result, keys that differ from the defaults

    QTest::newRow("viewer window") << QByteArray(R"({"label": "pdf-view", "title": "Bon de commande PDF",
                                                    "url": "/pdfview?url=blob:http://lumbra.localhost/1"})")
                                   << QString()
                                   << QByteArray(R"({"label": "pdf-view", "title": "Bon de commande PDF",
                                                    "url": "/pdfview?url=blob:http://lumbra.localhost/1"})");
    QTest::newRow("all label characters") << QByteArray(R"({"label": "Main/2:b_c-d"})") << QString()
                                          << QByteArray(R"({"label": "Main/2:b_c-d"})");
    QTest::newRow("letters beyond ASCII")
        << QByteArray(R"({"label": "fenêtre"})") << QString() << QByteArray(R"({"label": "fenêtre"})");
    QTest::newRow("letter and digit beyond the basic plane")
        << QByteArray(R"({"label": "\ud835\udc00-\ud835\udfd9"})") << QString()
        << QByteArray(R"({"label": "\ud835\udc00-\ud835\udfd9"})");
    // Sizes keep fractions (1024.5) and positions may be negative (-20); each value is written
    // back as given.
    QTest::newRow("sizes and limits")
        << QByteArray(R"({"width": 1024.5, "height": 700, "x": 10, "y": -20,
                                                       "minWidth": 300, "maxHeight": 2000})")
        << QString() << QByteArray(R"({"width": 1024.5, "height": 700, "x": 10, "y": -20,
                                                       "minWidth": 300, "maxHeight": 2000})");
    // A null value counts as the key left out, so the result is the defaults and the overlay is
    // empty.
    QTest::newRow("null is a key left out")
        << QByteArray(R"({"width": null, "theme": null})") << QString() << QByteArray("{}");
    QTest::newRow("web view and macOS keys")
        << QByteArray(R"({"userAgent": "x", "additionalBrowserArgs": "--y",
                                                   "fileDropEnabled": false, "titleBarStyle": "Overlay",
                                                   "hiddenTitle": true, "acceptFirstMouse": true,
                                                   "tabbingIdentifier": "t", "theme": "dark"})")
        << QString() << QByteArray(R"({"userAgent": "x", "additionalBrowserArgs": "--y",
                                                   "fileDropEnabled": false, "titleBarStyle": "Overlay",
                                                   "hiddenTitle": true, "acceptFirstMouse": true,
                                                   "tabbingIdentifier": "t", "theme": "dark"})");

    // Only this row gives the whole message; the later rows give its start, which is enough
    // because parse() matches with startsWith.
    QTest::newRow("label with a blank") << QByteArray(R"({"label": "pdf view"})")
                                        << u"invalid window label `pdf view`: a label holds only letters, "
                                           u"digits, \"-\", \"/\", \":\" and \"_\""_s
                                        << QByteArray();
    QTest::newRow("label with a point")
        << QByteArray(R"({"label": "a.b"})") << u"invalid window label `a.b`"_s << QByteArray();
    // A character outside the basic plane that is not a letter or digit is refused, and the
    // message quotes it as one character, not as two escapes.
    QTest::newRow("label with a symbol beyond the basic plane")
        << QByteArray(R"({"label": "pdf\ud83d\udcc4"})") << u"invalid window label `pdf\U0001F4C4`"_s
        << QByteArray();
    QTest::newRow("empty label") << QByteArray(R"({"label": ""})") << u"invalid window label ``"_s
                                 << QByteArray();
    // Values are not converted between kinds: the text "800" is no width and the number 1 is no
    // flag.
    QTest::newRow("number as text") << QByteArray(R"({"width": "800"})")
                                    << u"invalid window setting `width`: expected a number"_s << QByteArray();
    QTest::newRow("flag as number") << QByteArray(R"({"maximized": 1})")
                                    << u"invalid window setting `maximized`: expected true or false"_s
                                    << QByteArray();
    QTest::newRow("label as number") << QByteArray(R"({"label": 7})")
                                     << u"invalid window setting `label`: expected a text"_s << QByteArray();
    QTest::newRow("unknown theme") << QByteArray(R"({"theme": "blue"})")
                                   << u"invalid window setting `theme`: expected one of light, dark"_s
                                   << QByteArray();
    // A misspelled key is refused instead of being ignored, so a typo in a window's settings
    // cannot pass silently.
    QTest::newRow("unknown key") << QByteArray(R"({"lable": "x"})") << u"unknown window setting `lable`"_s
                                 << QByteArray();
}

void TestWindowSettings::parse() {
    QFETCH(QByteArray, input);
    QFETCH(QString, error);
    QFETCH(QByteArray, expected);

    // The result converts to false on failure and then carries error(); on success it is used like
    // a pointer to the record.
    const auto parsed = host::WindowSettings::fromJson(QJsonDocument::fromJson(input).object());
    if (!error.isEmpty()) {
        QVERIFY(!parsed);
        // A row's error is a prefix of the full message; the full message is printed if it does
        // not match.
        QVERIFY2(parsed.error().startsWith(error), qPrintable(parsed.error()));
        return;
    }
    // The ternary reads error() only when parsing failed, so the message is built without touching
    // the error of a good result.
    QVERIFY2(parsed, qPrintable(parsed ? QString() : parsed.error()));
    // Begins from the defaults and overwrites or adds the row's keys; for "sizes and limits" this
    // replaces width and height and adds x, y, minWidth and maxHeight, which the defaults leave
    // out.
    QJsonObject want = host::WindowSettings().toJson();
    const QJsonObject changes = QJsonDocument::fromJson(expected).object();
    for (auto it = changes.begin(); it != changes.end(); ++it)
        want.insert(it.key(), it.value());
    QCOMPARE(parsed->toJson(), want);
}

// Sets one member of most optional kinds (position, a size limit, theme, tabbing identifier)
// together with a changed flag, so each of them is written by toJson and read back by fromJson.
void TestWindowSettings::roundTrip() {
    host::WindowSettings settings;
    settings.label = u"pdf-view"_s;
    settings.x = 5;
    settings.y = 6;
    settings.maxWidth = 900;
    settings.center = true;
    settings.theme = u"light"_s;
    settings.tabbingIdentifier = u"tabs"_s;
    QCOMPARE(host::WindowSettings::fromJson(settings.toJson()).value(), settings);
}

// A relative url is resolved against the local origin; "index.html" stands for the root and a
// missing leading slash is added. An absolute address passes through unchanged.
void TestWindowSettings::address_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("address");
    QTest::newRow("the page is the root") << u"index.html"_s << u"http://lumbra.localhost/"_s;
    QTest::newRow("a path") << u"/kits"_s << u"http://lumbra.localhost/kits"_s;
    QTest::newRow("a path without its slash") << u"search"_s << u"http://lumbra.localhost/search"_s;
    QTest::newRow("viewer address")
        << u"/pdfview?url=blob:http://lumbra.localhost/0b9c-77"_s
        << u"http://lumbra.localhost/pdfview?url=blob:http://lumbra.localhost/0b9c-77"_s;
    QTest::newRow("absolute address") << u"https://example.com/a?b=c"_s << u"https://example.com/a?b=c"_s;
}

void TestWindowSettings::address() {
    QFETCH(QString, url);
    QFETCH(QString, address);
    host::WindowSettings settings;
    settings.url = url;
    QCOMPARE(settings.address().toString(), address);
    // The viewer reads its document address back from the query, unchanged.
    if (url.contains(u"?url="_s))
        QCOMPARE(QUrlQuery(settings.address()).queryItemValue(u"url"_s, QUrl::FullyDecoded),
                 url.section(u"?url="_s, 1));
}

// Runs the tests under a QCoreApplication, with no widgets.
QTEST_GUILESS_MAIN(TestWindowSettings)
#include "tst_windowsettings.moc"
