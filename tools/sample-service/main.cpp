// The sample catalogue service: the two read-only resources of a catalogue service, served on
// loopback from a JSON file. A tool for the demo (tools/run) and a server for tests; not part
// of Lumbra.
//
//     sample-service [--port N] [--data FILE]
//
// --port: the port on 127.0.0.1 (default 8765, the port of the build's default service address;
// 0 picks a free one). --data: a JSON file {"kits": [...], "kitimports": [...]} (default: the
// sample catalogue beside this file). Once it listens it prints one line to standard output:
// "listening on http://127.0.0.1:<port>". It ends with status 1 when the data cannot be read and
// 2 when the port cannot be taken.
//
// GET /api/v1/kits/?limit=N   {"meta": {...}, "objects": the first N kits (all without N or with 0)}
// GET /api/v1/kitimports/     {"meta": {...}, "objects": the kit imports, the latest first}

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QByteArray listBody(const QJsonArray& objects, qsizetype limit, qsizetype total) {
    const QJsonObject meta{{u"limit"_s, limit},
                           {u"next"_s, QJsonValue::Null},
                           {u"offset"_s, 0},
                           {u"previous"_s, QJsonValue::Null},
                           {u"total_count"_s, total}};
    return QJsonDocument(QJsonObject{{u"meta"_s, meta}, {u"objects"_s, objects}})
        .toJson(QJsonDocument::Compact);
}

void fail(const QString& message) {
    std::fprintf(stderr, "sample-service: %s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"sample-service"_s);

    QCommandLineParser options;
    options.setApplicationDescription(u"The sample catalogue service, on 127.0.0.1."_s);
    options.addHelpOption();
    const QCommandLineOption portOption(u"port"_s, u"Port to listen on (0: any free port)."_s, u"N"_s,
                                        u"8765"_s);
    const QCommandLineOption dataOption(u"data"_s,
                                        u"Catalogue file: {\"kits\": [...], \"kitimports\": [...]}."_s,
                                        u"FILE"_s, QStringLiteral(LUMBRA_SAMPLE_DATA));
    options.addOption(portOption);
    options.addOption(dataOption);
    options.process(app);

    bool portOk = false;
    const uint port = options.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        fail(u"--port takes a number from 0 to 65535"_s);
        return 1;
    }

    QFile file(options.value(dataOption));
    if (!file.open(QIODevice::ReadOnly)) {
        fail(u"cannot read %1: %2"_s.arg(file.fileName(), file.errorString()));
        return 1;
    }
    QJsonParseError parse;
    const QJsonDocument data = QJsonDocument::fromJson(file.readAll(), &parse);
    const QJsonObject root = data.object();
    if (parse.error != QJsonParseError::NoError || !root.value(u"kits"_s).isArray() ||
        !root.value(u"kitimports"_s).isArray()) {
        fail(u"%1 is not a catalogue file with the lists \"kits\" and \"kitimports\" (%2)"_s.arg(
            file.fileName(),
            parse.error != QJsonParseError::NoError ? parse.errorString() : u"lists missing"_s));
        return 1;
    }
    const QJsonArray kits = root.value(u"kits"_s).toArray();
    const QJsonArray imports = root.value(u"kitimports"_s).toArray();
    // Written once: the whole list is what Lumbra asks for.
    const QByteArray allKits = listBody(kits, 0, kits.size());
    const QByteArray allImports = listBody(imports, 0, imports.size());
    const QByteArray json = "application/json";

    QHttpServer server;
    server.route(u"/api/v1/kits/"_s, QHttpServerRequest::Method::Get, [&](const QHttpServerRequest& request) {
        const qsizetype limit = QUrlQuery(request.url()).queryItemValue(u"limit"_s).toLongLong();
        if (limit <= 0 || limit >= kits.size())
            return QHttpServerResponse(json, allKits);
        QJsonArray first;
        for (qsizetype i = 0; i < limit; ++i)
            first.append(kits.at(i));
        return QHttpServerResponse(json, listBody(first, limit, kits.size()));
    });
    server.route(u"/api/v1/kitimports/"_s, QHttpServerRequest::Method::Get,
                 [&] { return QHttpServerResponse(json, allImports); });

    const quint16 bound = server.listen(QHostAddress::LocalHost, quint16(port));
    if (bound == 0) {
        fail(u"cannot listen on 127.0.0.1:%1"_s.arg(port));
        return 2;
    }
    std::printf("listening on http://127.0.0.1:%u\n", unsigned(bound));
    std::fflush(stdout);
    return app.exec();
}
