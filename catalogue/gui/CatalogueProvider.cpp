#include "catalogue/gui/CatalogueProvider.h"

#include "base/Log.h"
#include "host/Channel.h"
#include "host/Memory.h"
#include "ui/gui/Notifications.h"
#include "ui/gui/Spinner.h"

#include <QGridLayout>
#include <QStackedLayout>

using namespace Qt::StringLiterals;

CatalogueProvider::CatalogueProvider(CatalogueLoader loader, ContentFactory content, QWidget* parent)
    : QWidget(parent), m_loader(std::move(loader)), m_factory(std::move(content)),
      m_context(new CatalogueContext(this)), m_stack(new QStackedLayout(this)),
      m_spinnerBox(new QWidget(this)) {
    setObjectName(u"catalogueProvider"_s);
    m_context->setRefresh([this] { refresh(); });
    // Connected before any page exists, so that the gate is settled before pages hear of a change.
    connect(m_context, &CatalogueContext::changed, this, &CatalogueProvider::updateGate);

    m_spinnerBox->setObjectName(u"catalogueSpinner"_s);
    auto* centre = new QGridLayout(m_spinnerBox);
    centre->addWidget(new Spinner(m_spinnerBox), 0, 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinnerBox);
    refresh();
}

namespace {

struct Steps {
    QString read, replaced, failed;
};

// One read of the load: on success the list replaces the one in place, on failure the failure
// is written and reported; then `next` goes on, whatever the read gave.
template <typename List, typename Set, typename Report, typename Next>
void settle(QFuture<std::expected<List, QString>> read, QObject* context, const Steps& steps, Set set,
            Report report, Next next) {
    host::whenReady(std::move(read), context,
                    [steps, set, report, next](const std::expected<List, QString>& list) {
                        if (list) {
                            qCDebug(lumbraLog).noquote() << steps.read;
                            set(*list);
                            qCDebug(lumbraLog).noquote() << steps.replaced;
                        } else {
                            qCDebug(lumbraLog).noquote() << steps.failed << list.error();
                            report(list.error());
                        }
                        next();
                    });
}

} // namespace

void CatalogueProvider::refresh() {
    if (m_busy || !m_loader.kits || !m_loader.items)
        return;
    m_busy = true;
    // Kits first, then the items whatever the kits gave; never both at once.
    qCDebug(lumbraLog).noquote() << u"#0"_s;
    settle(
        m_loader.kits(), this, {u"#1"_s, u"#2"_s, u"### ERR1"_s},
        [this](const KitList& kits) { m_context->setKits(kits); }, [this](const QString& e) { report(e); },
        [this] {
            qCDebug(lumbraLog).noquote() << u"#3"_s;
            settle(
                m_loader.items(), this, {u"#4"_s, u"#5"_s, u"### ERR2"_s},
                [this](const ItemList& items) { m_context->setItems(items); },
                [this](const QString& e) { report(e); },
                [this] {
                    m_busy = false;
                    // The lists that this load replaced, and all it made on the way, are freed.
                    host::releaseFreedMemory();
                    showFirstStartPage();
                    Q_EMIT loadFinished();
                });
        });
}

void CatalogueProvider::report(const QString& error) {
    if (Notifications* notifications = Notifications::of(this))
        notifications->error(u"Une erreur est survenue"_s, error);
}

void CatalogueProvider::updateGate() {
    const bool open = !m_context->kits().isEmpty() && !m_context->items().isEmpty();
    if (open == isOpen())
        return;
    if (open) {
        m_content = m_factory(*m_context, this);
        m_stack->addWidget(m_content);
        m_stack->setCurrentWidget(m_content);
        if (m_firstStartPage) {
            // Later: the page's own update may be what opened the gate.
            m_stack->removeWidget(m_firstStartPage);
            m_firstStartPage->hide();
            m_firstStartPage->deleteLater();
            m_firstStartPage = nullptr;
        }
    } else {
        m_stack->setCurrentWidget(m_spinnerBox);
        delete m_content;
    }
}

void CatalogueProvider::showFirstStartPage() {
    if (isOpen() || m_firstStartPage || !m_firstStartFactory)
        return;
    m_firstStartPage = m_firstStartFactory(*m_context, this);
    m_stack->addWidget(m_firstStartPage);
    m_stack->setCurrentWidget(m_firstStartPage);
}
