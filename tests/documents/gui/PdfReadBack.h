#pragma once

// Reads a written PDF back: page texts and text positions through QPdfDocument, fonts through
// pdffonts, and PNG renderings through pdftoppm, for looking at them.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace readback {

class Pdf {
public:
    explicit Pdf(const QByteArray& bytes) : m_bytes(bytes), m_buffer(&m_bytes) {
        m_buffer.open(QIODevice::ReadOnly);
        m_document.load(&m_buffer);
    }
    bool ok() const { return m_document.status() == QPdfDocument::Status::Ready; }
    int pageCount() const { return m_document.pageCount(); }
    QString pageText(int page) const { return m_document.getAllText(page).text(); }
    QStringList pageTexts() const {
        QStringList out;
        for (int i = 0; i < pageCount(); ++i)
            out.append(pageText(i));
        return out;
    }
    QSizeF pageSize(int page) const { return m_document.pagePointSize(page); }
    QPdfDocument& document() { return m_document; }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    mutable QPdfDocument m_document;
};

// The output of a poppler tool run over the bytes, or an empty text when it cannot run.
inline QString poppler(const QString& tool, const QByteArray& bytes, QStringList args = {}) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("doc.pdf")));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    file.close();
    QProcess process;
    args.append(file.fileName());
    if (tool == QStringLiteral("pdftotext"))
        args.append(QStringLiteral("-"));
    process.start(tool, args);
    if (!process.waitForFinished(60000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Renders the first page to <build>/documents/<name>.png and keeps the PDF beside it.
inline void keepForLooking(const QByteArray& bytes, const QString& name) {
    const QString dir = QStringLiteral(LUMBRA_BUILD_DIR "/documents");
    QDir().mkpath(dir);
    QFile file(dir + u'/' + name + QStringLiteral(".pdf"));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(bytes);
    file.close();
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                       QStringLiteral("-singlefile"), file.fileName(), dir + u'/' + name});
}

} // namespace readback
