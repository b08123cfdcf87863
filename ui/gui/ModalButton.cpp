/*
 * Wraps a trigger widget so that clicking it, or the wrapper itself, opens an overlay dialog.
 * Caller factories build its body and footer afresh at each opening. Closing drops the references
 * to the dialog before dismissing it, so a closeRequested from an old dialog, or a second close,
 * does nothing.
 */
#include "ui/gui/ModalButton.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>

using namespace Qt::StringLiterals;

ModalButton::ModalButton(QWidget* trigger, Content content, QWidget* parent)
    : QWidget(parent), m_trigger(trigger), m_makeContent(std::move(content)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(trigger, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Only a button trigger is connected; any other trigger opens through the wrapper's own mouse
    // handlers.
    if (auto* button = qobject_cast<QAbstractButton*>(trigger))
        connect(button, &QAbstractButton::clicked, this, [this] { setOpen(true); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

ModalButton::~ModalButton() {
    // A dialog still open is deleted along with the wrapper.
    delete m_dialog.data();
}

QString ModalButton::closeText() {
    return u"Fermer"_s;
}

void ModalButton::setFooter(Footer footer) {
    m_makeFooter = std::move(footer);
}

void ModalButton::setDialogWidth(int px) {
    m_width = px;
    if (m_dialog)
        m_dialog->setCardWidth(px);
}

void ModalButton::setOpen(bool open) {
    if (open == isOpen())
        return;
    if (!open) {
        // The members are cleared before dismiss, so a closeRequested sent during the dismissal
        // fails the dialog check in the lambda below.
        OverlayDialog* dialog = m_dialog;
        m_dialog = nullptr;
        m_content = nullptr;
        dialog->dismiss();
        Q_EMIT openChanged(false);
        return;
    }

    auto* dialog = new OverlayDialog(this);
    dialog->setCardWidth(m_width);
    m_dialog = dialog;
    connect(dialog, &OverlayDialog::closeRequested, this, [this, dialog] {
        if (m_dialog == dialog)
            setOpen(false);
    });
    QWidget* content = m_makeContent ? m_makeContent() : nullptr;
    m_content = content;
    dialog->setBody(content);

    // The footer's callback holds a guarded pointer, so calling it after the wrapper is gone does
    // nothing.
    const QPointer<ModalButton> self(this);
    const SetOpen setOpenFn = [self](bool value) {
        if (self)
            self->setOpen(value);
    };
    QWidget* footer = nullptr;
    if (m_makeFooter) {
        footer = m_makeFooter(setOpenFn);
    } else {
        // Without a footer factory, the footer is a single right-aligned close button.
        footer = new QWidget;
        auto* row = new QHBoxLayout(footer);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch();
        auto* close = new QPushButton(closeText(), footer);
        close->setObjectName(u"dialogClose"_s);
        row->addWidget(close);
        connect(close, &QPushButton::clicked, this, [setOpenFn] { setOpenFn(false); });
    }
    dialog->setFooter(footer);
    dialog->open();
    Q_EMIT openChanged(true);
}

void ModalButton::mousePressEvent(QMouseEvent* event) {
    // Only a left press arms the click that the release completes inside the widget.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ModalButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        setOpen(true);
}
