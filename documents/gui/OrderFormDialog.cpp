/*
 * Wraps one combination's order form: a trigger button, and a ModalButton whose content and footer
 * are built by callbacks each time the dialog opens. The form's state, m_dataSource and
 * m_formHeader, lives in this widget and is written back by the editor's setter callbacks, so it
 * outlasts each opening. Before either export, adopt() asks the combination source for the current
 * record and hands it the edited entries. Footer buttons are found again by the object names given
 * in makeFooter.
 */
#include "documents/gui/OrderFormDialog.h"

#include "documents/OrderCsv.h"
#include "documents/gui/OrderFormEditor.h"
#include "documents/gui/PdfDocuments.h"
#include "host/AssetKeys.h"
#include "search/gui/ResultPanels.h"
#include "ui/gui/AssetIcon.h"
#include "ui/gui/ModalButton.h"
#include "ui/gui/Overlay.h"
#include "ui/gui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A button with the dynamic property "variant" set to "primary", a 14 px white icon and a
// pointing-hand cursor.
QPushButton* primaryButton(const QString& text, QStringView icon, QWidget* parent = nullptr) {
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", u"primary"_s);
    button->setIcon(assetIcon(icon, Qt::white));
    button->setIconSize(QSize(14, 14));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

QString OrderFormDialog::triggerText() {
    return u"Bon de commande"_s;
}

OrderFormDialog::OrderFormDialog(CombinationSource combination, const Selection* query, QWidget* parent)
    : QWidget(parent), m_combination(std::move(combination)), m_query(query),
      m_trigger(primaryButton(triggerText(), host::assetkeys::fileDoneIcon)) {
    // The copy is taken only here. If there is no source, or the source returns null, m_dataSource
    // stays empty and the editor shows no rows.
    if (KitCombination* c = m_combination ? m_combination() : nullptr)
        m_dataSource = copyBuckets(c->buckets);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The content factory runs at each opening, so every opening builds a new editor from the
    // current m_formHeader and m_dataSource.
    m_modal = new ModalButton(
        m_trigger, [this] { return makeContent(); }, this);
    m_modal->setFooter([this](const ModalButton::SetOpen& setOpen) { return makeFooter(setOpen); });
    layout->addWidget(m_modal);
}

QWidget* OrderFormDialog::makeContent() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::gapLarge);
    auto* heading = new QLabel(u"Bon de commande"_s, content);
    theme::setTextSize(heading, theme::TextSize::Large);
    column->addWidget(heading);
    // The two lambdas are how the editor writes back: the header replaces m_formHeader whole, and
    // the entries replace m_dataSource.
    column->addWidget(new OrderFormEditor(
        m_formHeader, [this](const FormHeader& header) { m_formHeader = header; }, m_dataSource,
        [this](const OrderDataSource& entries) {
            m_dataSource = entries;
            // Once adopted, the combination shares the entries: edits reach it at once.
            if (KitCombination* c = m_combination ? m_combination() : nullptr)
                followOrderEntries(*c, m_dataSource);
        },
        content));
    return content;
}

// setOpen comes from the ModalButton; only the close button calls it, with false.
QWidget* OrderFormDialog::makeFooter(const std::function<void(bool)>& setOpen) {
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::gapMedium);
    row->addStretch();
    auto* csv = primaryButton(u"CSV/Excel"_s, host::assetkeys::insertRowBelowIcon, footer);
    csv->setObjectName(u"orderCsv"_s);
    auto* pdf = primaryButton(u"PDF"_s, host::assetkeys::filePdfIcon, footer);
    pdf->setObjectName(u"orderPdf"_s);
    auto* close = new QPushButton(ModalButton::closeText(), footer);
    close->setObjectName(u"dialogClose"_s);
    close->setCursor(Qt::PointingHandCursor);
    // The buttons follow the stretch, so the row sits at the right, in the order CSV, PDF, close.
    for (QPushButton* button : {csv, pdf, close})
        row->addWidget(button);
    connect(csv, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(pdf, &QPushButton::clicked, this, &OrderFormDialog::producePdf);
    connect(close, &QPushButton::clicked, this, [setOpen] { setOpen(false); });
    return footer;
}

// The editor is searched for in the current content, so this returns null whenever the modal has
// no content.
OrderFormEditor* OrderFormDialog::editor() const {
    QWidget* content = m_modal->content();
    return content ? content->findChild<OrderFormEditor*>() : nullptr;
}

// These lookups depend on the object names set in makeFooter; a renamed button is no longer found
// and null is returned.
QPushButton* OrderFormDialog::footerButton(const QString& name) const {
    OverlayDialog* dialog = m_modal->dialog();
    return dialog && dialog->footer() ? dialog->footer()->findChild<QPushButton*>(name) : nullptr;
}

QPushButton* OrderFormDialog::csvButton() const {
    return footerButton(u"orderCsv"_s);
}

QPushButton* OrderFormDialog::pdfButton() const {
    return footerButton(u"orderPdf"_s);
}

QPushButton* OrderFormDialog::closeButton() const {
    return footerButton(u"dialogClose"_s);
}

// The source is called again at each export because it may return a different record than the one
// at construction.
KitCombination* OrderFormDialog::adopt() {
    KitCombination* combination = m_combination ? m_combination() : nullptr;
    if (combination)
        adoptOrderEntries(*combination, m_dataSource);
    return combination;
}

QFuture<void> OrderFormDialog::exportCsv() {
    KitCombination* combination = adopt();
    // Without a combination, an empty default KitCombination is exported.
    return exportOrderCsv(combination ? *combination : KitCombination());
}

void OrderFormDialog::producePdf() {
    KitCombination* combination = adopt();
    // A missing title or client becomes an empty string, and a null query becomes an empty
    // Selection, so the PDF shows 0 in every "Cmdée" cell.
    buildOrderPdf(m_formHeader.title.value_or(QString()), m_formHeader.client.value_or(QString()),
                  combination ? *combination : KitCombination(), m_query ? *m_query : Selection(), this);
}

// The lambda holds body as a raw pointer and calls it at each use, so the body must outlive the
// form.
QWidget* orderFormFoot(CombinationBody* body, const Selection* selection) {
    return new OrderFormDialog([body] { return body->combination(); }, selection);
}
