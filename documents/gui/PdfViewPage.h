#pragma once

#include <QByteArray>
#include <QPointer>
#include <QWidget>

class QBuffer;
class QPdfDocument;
class QPdfView;
class QToolButton;

// The page of the viewer window ("/pdfview"): the document named by the address's "url"
// parameter (an object URL; "#" for none: an empty view), filling the window below a thin bar
// of controls: zoom out, zoom in, fit to width, "Enregistrer" (a copy of the bytes through the
// save dialog) and "Imprimer" (the print dialog).
class PdfViewPage : public QWidget {
    Q_OBJECT
public:
    explicit PdfViewPage(const QString& source, QWidget* parent = nullptr);
    ~PdfViewPage() override;

    QString source() const { return m_source; }
    // The document's bytes, empty when the page shows none.
    const QByteArray& bytes() const { return m_bytes; }
    QPdfView* view() const { return m_view; }
    QPdfDocument* document() const { return m_document; }
    QWidget* controls() const { return m_bar; }

    // The zoom factor shown (in fit-to-width mode, the one that fits the width).
    double zoom() const;
    void zoomIn();
    void zoomOut();
    void fitToWidth();
    // Asks where to save "bon-de-commande.pdf" (the Documents folder by default) and writes
    // the document's bytes there.
    void save();
    // Opens the print dialog; the accepted pages are printed.
    void print();

private:
    void setZoom(double factor);
    void updateControls();
    void reportFailure(const QString& error);

    QString m_source;
    QByteArray m_bytes;
    QBuffer* m_buffer = nullptr;
    QPdfDocument* m_document = nullptr;
    QPdfView* m_view = nullptr;
    QWidget* m_bar = nullptr;
    QToolButton* m_zoomOut = nullptr;
    QToolButton* m_zoomIn = nullptr;
    QToolButton* m_fit = nullptr;
    QToolButton* m_save = nullptr;
    QToolButton* m_print = nullptr;
};
