#include "documents/gui/PdfDocuments.h"

#include "base/Log.h"
#include "documents/ObjectUrls.h"
#include "documents/PdfDefinitions.h"
#include "documents/gui/PdfWriter.h"
#include "host/Services.h"
#include "host/gui/Windows.h"

#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The window of the object that asks, whose closing ends the document's address.
const QObject* ownerWindow(const QObject* from) {
    if (!from)
        return QApplication::activeWindow();
    if (const auto* widget = qobject_cast<const QWidget*>(from))
        return widget->window();
    return from;
}

void reportFailure(const QString& error) {
    qCWarning(lumbraLog).noquote() << "PDF document not produced:" << error;
}

// Writes the definition from the event loop, after the builder has returned, and shows it.
void writeLater(std::shared_ptr<const pdf::Document> document, const QObject* from, const QString& fileName) {
    const QObject* owner = ownerWindow(from);
    QPointer<const QObject> ownerAlive(owner);
    QTimer::singleShot(0, QCoreApplication::instance(), [document, owner, ownerAlive, fileName] {
        if (owner && !ownerAlive)
            return; // the window that asked is gone, and its documents with it
        try {
            const auto written = pdf::writePdf(*document);
            if (!written) {
                reportFailure(written.error());
                return;
            }
            openPdfWindow(written->bytes, owner, fileName);
        } catch (const std::exception& e) {
            reportFailure(QString::fromUtf8(e.what()));
        }
    });
}

// A viewer asked for and not yet answered counts as open.
bool& viewerOpening() {
    static bool opening = false;
    return opening;
}

} // namespace

QString pdfViewerAddress(const QString& objectUrl) {
    return u"/pdfview?url="_s + objectUrl;
}

void buildOrderPdf(const QString& title, const QString& client, const KitCombination& combination,
                   const Selection& selection, const QObject* from) {
    try {
        writeLater(std::make_shared<const pdf::Document>(orderPdfDefinition(
                       title, client, combination, selection, QDateTime::currentDateTimeUtc())),
                   from, orderPdfFileName.toString());
    } catch (const std::exception& e) {
        reportFailure(QString::fromUtf8(e.what()));
    }
}

void buildKitListPdf(const KitList& kits, const QObject* from) {
    try {
        writeLater(std::make_shared<const pdf::Document>(
                       kitListPdfDefinition(kits, QDateTime::currentDateTimeUtc())),
                   from, kitListPdfFileName.toString());
    } catch (const std::exception& e) {
        reportFailure(QString::fromUtf8(e.what()));
    }
}

void openPdfWindow(const QByteArray& document, const QObject* from, const QString& fileName) {
    const QString url = objecturls::create(document, ownerWindow(from), fileName);
    qCDebug(lumbraLog).noquote() << url;
    const QString label = pdfViewerLabel.toString();
    const QString address = pdfViewerAddress(url);
    if (host::WindowTable::instance().find(label) || viewerOpening()) {
        // The open viewer loads the new address and starts again with a fresh interface; it
        // keeps the place and size the user gave it.
        host::navigateWindow(label, address);
    } else {
        host::WindowSettings settings;
        settings.label = label;
        settings.title = pdfViewerTitle.toString();
        settings.url = address;
        viewerOpening() = true;
        host::whenReady(host::openWindow(settings), QCoreApplication::instance(),
                        [](const host::Reply&) { viewerOpening() = false; });
    }
    host::whenReady(host::showWindow(label), QCoreApplication::instance(), [](const host::Reply& reply) {
        if (!reply)
            qCDebug(lumbraLog).noquote() << "Uncaught (in promise)" << reply.error();
    });
}
