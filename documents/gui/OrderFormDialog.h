#pragma once

#include "catalogue/Selection.h"
#include "documents/OrderForm.h"
#include "search/KitCombination.h"

#include <QFuture>
#include <QWidget>

#include <functional>

class CombinationBody;
class ModalButton;
class OrderFormEditor;
class QPushButton;

// The order form of one combination: the trigger "Bon de commande", which opens the dialog (900
// px: the heading "Bon de commande" over an OrderFormEditor, and the footer "CSV/Excel", "PDF",
// "Fermer"), and the form's state: `dataSource`, a deep copy of the combination's kits taken
// once, when the form is made, and `formHeader`. The state lasts while the form does, across
// closing and reopening; the dialog's content is made afresh at each opening.
//
// "CSV/Excel" and "PDF" first make the edited copy the combination's kits (adoptOrderEntries),
// then export the CSV file or produce the PDF order form; only "Fermer" (×, Escape, a click
// beside the dialog) closes it.
class OrderFormDialog : public QWidget {
    Q_OBJECT
public:
    // The combination the form stands for now (a new search may give its panel a new record).
    using CombinationSource = std::function<KitCombination*()>;

    // `query`: the search page's current selection, read when "PDF" is pressed.
    OrderFormDialog(CombinationSource combination, const Selection* query, QWidget* parent = nullptr);

    QPushButton* trigger() const { return m_trigger; }
    ModalButton* modalButton() const { return m_modal; }
    const OrderDataSource& dataSource() const { return m_dataSource; }
    const FormHeader& formHeader() const { return m_formHeader; }

    // While the dialog is open, else null.
    OrderFormEditor* editor() const;
    QPushButton* csvButton() const;
    QPushButton* pdfButton() const;
    QPushButton* closeButton() const;

    // What the footer's buttons do.
    QFuture<void> exportCsv();
    void producePdf();

    static QString triggerText();

private:
    QWidget* makeContent();
    QWidget* makeFooter(const std::function<void(bool)>& setOpen);
    KitCombination* adopt();
    QPushButton* footerButton(const QString& name) const;

    CombinationSource m_combination;
    const Selection* m_query;
    OrderDataSource m_dataSource;
    FormHeader m_formHeader;
    QPushButton* m_trigger;
    ModalButton* m_modal;
};

// The order form at the foot of a qualitative panel's body (SearchResults::FootFactory), for the
// body's current combination.
QWidget* orderFormFoot(CombinationBody* body, const Selection* selection);
