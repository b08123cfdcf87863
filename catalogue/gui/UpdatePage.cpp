/*
 * Builds the update page, whose labels and alerts showState redraws from the page's fields. The
 * button starts a CatalogueUpdate, and its applying and finished signals move the texts along. The
 * finished result is also stored per catalogue context in a process-wide table, which a FirstStart
 * page for that context reads once and then clears. The server date is fetched once per page.
 */
#include "catalogue/gui/UpdatePage.h"

#include "catalogue/CatalogueContext.h"
#include "catalogue/CatalogueService.h"
#include "catalogue/CatalogueUpdate.h"
#include "catalogue/CreatedAt.h"
#include "catalogue/LastUpdate.h"
#include "host/Channel.h"
#include "ui/gui/PageParts.h"
#include "ui/gui/Theme.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kDefaultText =
    u"Vérifiez que vous êtes bien connecte à internet et appuyez sur le bouton ci-dessous "
    u"pour effectuer une mise à jour."_s;

// "label: <b>value</b>", the value in bold.
QString boldLine(const QString& label, const QString& value) {
    // Both parts are escaped because the lines are shown as rich text, so only the added <b> tags
    // act as markup.
    return label.toHtmlEscaped() + u"<b>"_s + value.toHtmlEscaped() + u"</b>"_s;
}

// The result of each window's last update (empty: a success), until a first-start page shows it.
QHash<const CatalogueContext*, QString>& lastResults() {
    static QHash<const CatalogueContext*, QString> results;
    return results;
}

void keepResult(const CatalogueContext* catalogue, const QString& error) {
    if (!catalogue)
        return;
    // The cleanup is connected only on a context's first result, so repeated updates add no
    // further connections. It drops the entry when the context is destroyed, so a later context at
    // the same address starts with none.
    if (!lastResults().contains(catalogue))
        QObject::connect(catalogue, &QObject::destroyed, qApp,
                         [catalogue] { lastResults().remove(catalogue); });
    // Overwrites any earlier result, so only the latest is held, a success (empty text) included.
    lastResults().insert(catalogue, error);
}

} // namespace

UpdatePage::UpdatePage(const CatalogueContext& catalogue, QWidget* parent, Showing showing)
    : QWidget(parent), m_catalogue(&catalogue), m_serverDateText(u"-"_s) {
    setObjectName(u"updatePage"_s);
    QVBoxLayout* column = makePageColumn(this, u"Mise à jour"_s);

    auto* body = new QVBoxLayout;
    body->setSpacing(theme::gapLarge);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    m_lastUpdate = new QLabel(this);
    m_lastUpdate->setObjectName(u"lastUpdateLine"_s);
    m_serverDate = new QLabel(this);
    m_serverDate->setObjectName(u"serverDateLine"_s);
    for (QLabel* line : {m_lastUpdate, m_serverDate}) {
        line->setTextFormat(Qt::RichText);
        lines->addWidget(line, 0, Qt::AlignLeft);
    }
    body->addLayout(lines);
    m_progress = new Alert(Alert::Kind::Neutral, kDefaultText, this);
    m_progress->setObjectName(u"progressAlert"_s);
    body->addWidget(m_progress, 0, Qt::AlignLeft);
    m_button = new LoadingButton(u"Mettre à jour"_s, this);
    m_button->setObjectName(u"updateButton"_s);
    body->addWidget(m_button, 0, Qt::AlignLeft);
    m_error = new Alert(Alert::Kind::Error, {}, this);
    m_error->setObjectName(u"errorAlert"_s);
    body->addWidget(m_error, 0, Qt::AlignLeft);
    column->addLayout(body);
    column->addStretch(1);

    connect(m_button, &QPushButton::clicked, this, &UpdatePage::startUpdate);
    connect(&lastupdate::Notifier::instance(), &lastupdate::Notifier::recorded, this,
            &UpdatePage::showLastUpdate);
    if (showing == Showing::FirstStart) {
        // Taken out once shown, so the next FirstStart page for this window starts without it.
        if (const auto result = lastResults().find(&catalogue); result != lastResults().end()) {
            showResult(*result);
            lastResults().erase(result);
        }
    }
    // showState also writes the server-date line, showing "-" until the fetch below answers.
    showLastUpdate();
    showState();

    // Asked once for each showing of the page; a failure leaves "-".
    host::whenReady(catalogueservice::fetchLatestImport(), this,
                    [this](const std::optional<QDateTime>& latest) {
                        if (!latest)
                            return;
                        // Kept in the field as well, since every later showState rewrites this
                        // line from it.
                        m_serverDateText = localTimeText(latest);
                        m_serverDate->setText(
                            boldLine(u"Dernière mise à jour disponible sur serveur: "_s, m_serverDateText));
                    });
}

void UpdatePage::showLastUpdate() {
    m_lastUpdate->setText(
        boldLine(u"Dernière mise à jour effectuée: "_s, localTimeText(lastupdate::instant())));
}

void UpdatePage::showState() {
    m_serverDate->setText(boldLine(u"Dernière mise à jour disponible sur serveur: "_s, m_serverDateText));
    m_progress->setKind(m_progressKind);
    m_progress->setText(m_progressText.isEmpty() ? kDefaultText : m_progressText);
    // The two alerts never show together: any error text hides the progress alert.
    m_progress->setVisible(m_errorText.isEmpty());
    m_error->setText(m_errorText);
    m_error->setVisible(!m_errorText.isEmpty());
    m_button->setLoading(m_busy);
}

void UpdatePage::startUpdate() {
    // Presses while an update runs are ignored, so a page runs at most one at a time.
    if (m_busy)
        return;
    m_busy = true;
    m_errorText.clear();
    m_progressText = u"Téléchargement des données ..."_s;
    m_progressKind = Alert::Kind::Neutral;
    showState();

    // The update outlives the page; the reload goes to the window's catalogue while it is there.
    CatalogueUpdate* update = CatalogueUpdate::start([catalogue = m_catalogue] {
        if (catalogue)
            catalogue->refresh();
    });
    // With the page as context, these handlers stop running once the page is destroyed.
    connect(update, &CatalogueUpdate::applying, this, [this] {
        m_progressText = u"Application de la mise à jour ..."_s;
        showState();
    });
    connect(update, &CatalogueUpdate::finished, this, [this](const QString& error) {
        m_busy = false;
        // Stored before the page updates itself, for a FirstStart page that may take this page's
        // place.
        keepResult(m_catalogue, error);
        showResult(error);
        showState();
    });
}

void UpdatePage::showResult(const QString& error) {
    if (error.isEmpty()) {
        m_progressText = u"Mise à jour réussie"_s;
        m_progressKind = Alert::Kind::Success;
    } else {
        // The progress text stays as it was, but showState hides that alert because the error text
        // is now non-empty.
        m_errorText = error;
    }
}
