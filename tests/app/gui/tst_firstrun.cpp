// The real program's first run on a virtual X display: a Documents folder prepared as tools/run
// prepares it, the sample catalogue service on the build's address, the update page in place
// of the empty catalogue, a click on its button, and the layout with the catalogue.

#include "tests/support/SampleService.h"
#include "tests/support/Screenshots.h"
#include "tests/support/XClient.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using testsupport::XClient;

namespace {

constexpr QRgb primary = 0xFF00A900; // the primary button
constexpr QRgb white = 0xFFFFFFFF;
constexpr QRgb layoutGrey = 0xFFF5F5F5;

// What the window shows.
QImage windowImage(XClient& x, xcb_window_t w) {
    const QSize s = x.size(w);
    xcb_connection_t* c = x.connection();
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> r(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, uint16_t(s.width()),
                                          uint16_t(s.height()), ~0u),
                            nullptr),
        &std::free);
    if (!r || xcb_get_image_data_length(r.get()) < s.width() * s.height() * 4)
        return {};
    return QImage(xcb_get_image_data(r.get()), s.width(), s.height(), QImage::Format_RGB32).copy();
}

// The box of the primary colour's pixels: the update page's button.
QRect primaryBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == primary)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The page alone stands on the grey area; the layout has its white side menu at the left.
bool showsPageAlone(const QImage& image) {
    return !image.isNull() && image.pixel(10, 300) == layoutGrey;
}
bool showsLayout(const QImage& image) {
    return !image.isNull() && image.pixel(10, 300) == white && image.pixel(90, 300) == layoutGrey;
}

int kitRows(const QString& path) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM kits", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

void save(const QImage& image, const QString& name) {
    QVERIFY(image.save(testsupport::screenshotPath(name)));
}

} // namespace

class TestFirstRun : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    QProcess xvfb;
    QByteArray display;
    testsupport::SampleService service;

private Q_SLOTS:
    void initTestCase() {
        const QUrl address(QStringLiteral(LUMBRA_CATALOGUE_SERVICE_URL));
        if (address.scheme() != u"http"_s ||
            (address.host() != u"127.0.0.1"_s && address.host() != u"localhost"_s))
            QSKIP("this build asks a catalogue service that is not on loopback");
        QVERIFY(home.isValid());
        display = testsupport::startVirtualDisplay(xvfb);
        QVERIFY2(!display.isEmpty(), xvfb.readAllStandardError().constData());
        QVERIFY2(service.start(quint16(address.port(80))), qPrintable(service.error()));
    }
    void cleanupTestCase() {
        service.stop();
        testsupport::stopProcess(xvfb);
    }

    void firstRunThroughTheUpdatePage() {
        // The Documents folder, as tools/run prepares it.
        const QString documents = home.filePath(u"Documents"_s);
        QProcess prepare;
        prepare.start(u"bash"_s, {QStringLiteral(LUMBRA_SOURCE_DIR "/tools/prepare-demo"), documents});
        QVERIFY(prepare.waitForFinished(30000));
        QVERIFY2(prepare.exitCode() == 0, prepare.readAllStandardError().constData());
        const QString database = documents + u"/velqo-ouest/velqo.db"_s;
        QCOMPARE(kitRows(database), 0);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : {u"WAYLAND_DISPLAY"_s, u"XDG_DATA_HOME"_s, u"XDG_CONFIG_HOME"_s,
                                    u"XAUTHORITY"_s, u"QT_QPA_PLATFORMTHEME"_s})
            env.remove(name);
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_RUNTIME_DIR"_s, home.path());
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.insert(u"DISPLAY"_s, QString::fromLatin1(display));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(LUMBRA_BINARY), {});
        QVERIFY(program.waitForStarted(5000));

        XClient x(display);
        QVERIFY(x.ok());
        std::vector<xcb_window_t> windows;
        QTRY_VERIFY_WITH_TIMEOUT(!(windows = x.windowsTitled(u"VELQO Lumbra"_s)).empty(), 20000);
        const xcb_window_t window = windows.front();

        // The empty catalogue gives way to the update page, with its button.
        QImage shown;
        QRect button;
        QTRY_VERIFY_WITH_TIMEOUT(showsPageAlone(shown = windowImage(x, window)) &&
                                     (button = primaryBox(shown)).width() > 60,
                                 20000);
        save(shown, u"first-run-update-page.png"_s);

        QProcess click;
        click.setProcessEnvironment(env);
        click.start(u"xdotool"_s, {u"mousemove"_s, u"--window"_s, QString::number(window),
                                   QString::number(button.center().x()), QString::number(button.center().y()),
                                   u"click"_s, u"1"_s});
        QVERIFY2(click.waitForFinished(10000) && click.exitCode() == 0,
                 click.readAllStandardError().constData());

        // The catalogue comes in and the window goes on to the layout with the kits.
        QTRY_VERIFY_WITH_TIMEOUT(kitRows(database) == 280, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(showsLayout(shown = windowImage(x, window)), 30000);
        save(shown, u"first-run-kits.png"_s);
        const QSettings settings(home.filePath(u".config/com.velqo.lumbra/settings.ini"_s),
                                 QSettings::IniFormat);
        QVERIFY(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"_s)
                    .match(settings.value(u"lastUpdate"_s).toString())
                    .hasMatch());

        x.close(window);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 0);
        const QString log = QString::fromLocal8Bit(program.readAllStandardError());
        // Two loads: at the start, and the reload after the update.
        QCOMPARE(log.count(u"#5"_s), 2);
    }
};

QTEST_MAIN(TestFirstRun)
#include "tst_firstrun.moc"
