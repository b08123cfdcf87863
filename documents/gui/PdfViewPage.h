#pragma once

#include <QByteArray>
#include <QPointer>
#include <QWidget>

class QBuffer;
class QLabel;
class QPdfDocument;
class QPdfView;
class QToolButton;

// The page of the viewer window ("/pdfview"): the document named by the address's "url"
// parameter (an object URL; "#" for none: an empty view), filling the window below a thin bar
// of controls: zoom out, zoom in, fit to width, the zoom as a percentage, the page in view as
// "page N / M", "Enregistrer" (a copy of the bytes through the save dialog, under the name
// given with the document) and "Imprimer" (the print dialog).
//
// Keys: Ctrl+S saves, Ctrl+P prints, Ctrl+plus (or Ctrl+=) and Ctrl+minus zoom, Ctrl+0 fits to
// width; Ctrl with the wheel zooms, the wheel alone scrolls.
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
    // Asks where to save the document under its file name (the Documents folder by default)
    // and writes its bytes there.
    void save();
    // The name proposed for a copy: the one given with the document, "bon-de-commande.pdf"
    // when none was.
    QString fileName() const { return m_fileName; }
    // The figures of the bar: the zoom ("125 %") and the page in view ("page 1 / 2"); empty
    // without a document.
    QString zoomText() const;
    QString pageText() const;
    // The page in view, from 0; -1 without a document.
    int currentPage() const;
    // Opens the print dialog; the accepted pages are printed.
    void print();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setZoom(double factor);
    void updateControls();
    void updateFigures();
    void reportFailure(const QString& error);

    QString m_source;
    QString m_fileName;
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
    QLabel* m_zoomLabel = nullptr;
    QLabel* m_pageLabel = nullptr;
    int m_wheelAngle = 0; // Ctrl+wheel turns not yet a whole step
};
