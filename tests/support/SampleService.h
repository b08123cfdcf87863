#pragma once

// Test support: the sample catalogue service (tools/sample-service) run as its own process.
//
//     testsupport::SampleService service;
//     QVERIFY2(service.start(), qPrintable(service.error()));      // a free port
//     catalogueservice::settings().baseUrl = service.url();
//
// The real program asks the address that it was built with (by default port 8765): start the
// service on that port. Tests that do so share one CTest RESOURCE_LOCK, "catalogue_service_port",
// and start() waits while another program holds the port.

#include "tests/support/Process.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QTest>

namespace testsupport {

class SampleService {
public:
    ~SampleService() { stop(); }

    // Starts the service on `port` (0: one that the system picks) with the catalogue file `data`
    // (empty: the sample catalogue of the repository); false, with error(), when it cannot.
    bool start(quint16 port = 0, const QString& data = {}, int patienceMs = 120000) {
        stop();
        QStringList arguments{QStringLiteral("--port"), QString::number(port)};
        if (!data.isEmpty())
            arguments << QStringLiteral("--data") << data;
        const QDeadlineTimer patience(patienceMs);
        for (;;) {
            m_process.setProcessChannelMode(QProcess::SeparateChannels);
            m_process.start(QStringLiteral(LUMBRA_SAMPLE_SERVICE), arguments);
            if (!m_process.waitForStarted(5000)) {
                m_error = m_process.errorString();
                return false;
            }
            (void)QTest::qWaitFor(
                [this] { return m_process.canReadLine() || m_process.state() != QProcess::Running; }, 20000);
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("listening on ")) {
                m_url = QString::fromUtf8(line.mid(int(qstrlen("listening on "))));
                return true;
            }
            m_process.waitForFinished(5000);
            m_error = QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed();
            // Status 2: the port is taken; another test or program holds it for a while.
            if (m_process.exitCode() != 2 || port == 0 || patience.hasExpired())
                return false;
            QTest::qWait(250);
        }
    }

    void stop() { stopProcess(m_process); }

    // "http://127.0.0.1:<port>"
    QString url() const { return m_url; }
    QString error() const { return m_error; }

private:
    QProcess m_process;
    QString m_url;
    QString m_error;
};

} // namespace testsupport
