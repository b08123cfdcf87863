#pragma once

// Reads a written PDF back: pages through QPdfDocument, and words with their boxes, in the
// order the pages draw them, and fonts through poppler (pdftotext, pdffonts). PNG renderings
// of first pages go under the build folder, for looking at them.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QProcess>
#include <QRectF>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace readback {

// The output of a poppler tool run over the bytes (with "-" as the output file where the tool
// takes one), or an empty text when it cannot run.
inline QString poppler(const QString& tool, const QByteArray& bytes, QStringList args = {}) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("doc.pdf")));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    file.close();
    args.append(file.fileName());
    if (tool == QStringLiteral("pdftotext"))
        args.append(QStringLiteral("-"));
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(120000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct Word {
    QString text;
    QRectF box; // in points from the page's top-left corner
};

class Pdf {
public:
    explicit Pdf(const QByteArray& bytes) : m_bytes(bytes), m_buffer(&m_bytes) {
        m_buffer.open(QIODevice::ReadOnly);
        m_document.load(&m_buffer);
        QXmlStreamReader xml(
            poppler(QStringLiteral("pdftotext"), bytes, {QStringLiteral("-raw"), QStringLiteral("-bbox")}));
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto a = xml.attributes();
            if (xml.name() == QStringLiteral("page")) {
                m_words.append(QList<Word>());
            } else if (xml.name() == QStringLiteral("word") && !m_words.isEmpty()) {
                const QRectF box(QPointF(a.value(QStringLiteral("xMin")).toDouble(),
                                         a.value(QStringLiteral("yMin")).toDouble()),
                                 QPointF(a.value(QStringLiteral("xMax")).toDouble(),
                                         a.value(QStringLiteral("yMax")).toDouble()));
                m_words.last().append(Word{xml.readElementText(), box});
            }
        }
    }
    bool ok() const { return m_document.status() == QPdfDocument::Status::Ready && !m_words.isEmpty(); }
    int pageCount() const { return m_document.pageCount(); }
    QSizeF pageSize(int page) const { return m_document.pagePointSize(page); }
    const QList<Word>& words(int page) const { return m_words[page]; }
    // The page's words joined by single blanks.
    QString pageText(int page) const {
        QStringList out;
        for (const Word& w : m_words.value(page))
            out.append(w.text);
        return out.join(u' ');
    }
    // The first word of a page that reads `text`, if any.
    const Word* find(int page, const QString& text) const {
        for (const Word& w : m_words.value(page))
            if (w.text == text)
                return &w;
        return nullptr;
    }
    // The pages on which a word occurs.
    QList<int> pagesWith(const QString& text) const {
        QList<int> out;
        for (int p = 0; p < m_words.size(); ++p)
            if (find(p, text))
                out.append(p);
        return out;
    }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    mutable QPdfDocument m_document;
    QList<QList<Word>> m_words;
};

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
