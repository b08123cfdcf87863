#pragma once

#include "catalogue/CatalogueContext.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <expected>
#include <functional>

class QStackedLayout;

// Where the provider reads its two lists from: the local database in the program, others in tests.
struct CatalogueLoader {
    std::function<QFuture<std::expected<KitList, QString>>()> kits;
    std::function<QFuture<std::expected<ItemList, QString>>()> items;
};

// Owns one window's catalogue and gates the window: until both lists hold at least one
// element it shows a spinner in place of its content. The content is made when the gate
// opens and deleted, with all its state, when it closes again. A window given a first-start
// page shows it in place of the spinner once a load has ended with the gate still closed, so
// that the user can bring a catalogue in; it stays, with its state, until the gate opens.
class CatalogueProvider : public QWidget {
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget*(const CatalogueContext& catalogue, QWidget* parent)>;

    CatalogueProvider(CatalogueLoader loader, ContentFactory content, QWidget* parent = nullptr);

    // The page shown once a load has ended with the gate closed (none: the spinner stays).
    void setFirstStartPage(ContentFactory page) { m_firstStartFactory = std::move(page); }

    const CatalogueContext& catalogue() const { return *m_context; }
    // Starts a load unless one runs; returns at once.
    void refresh();

    bool isOpen() const { return m_content != nullptr; }
    // Whether a load runs (pages have no use for it).
    bool isBusy() const { return m_busy; }
    QWidget* content() const { return m_content; }
    QWidget* spinner() const { return m_spinnerBox; }
    // The first-start page while it shows, else null.
    QWidget* firstStartPage() const { return m_firstStartPage; }

Q_SIGNALS:
    void loadFinished();

private:
    void updateGate();
    void showFirstStartPage();
    void report(const QString& error);

    CatalogueLoader m_loader;
    ContentFactory m_factory;
    CatalogueContext* m_context;
    QStackedLayout* m_stack;
    QWidget* m_spinnerBox;
    QPointer<QWidget> m_content;
    ContentFactory m_firstStartFactory;
    QPointer<QWidget> m_firstStartPage;
    bool m_busy = false;
};
