#pragma once

#include "ui/gui/Overlay.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// A trigger in a block of its own that opens a modal in-window dialog (OverlayDialog): a click
// anywhere on the block (or on a button trigger, or setOpen(true)) opens it; ×, Escape, a
// click on the backdrop, "Fermer" or setOpen(false) close it. The content is built by the
// factory each time the dialog opens and deleted when it closes, so state kept inside it
// starts afresh; keep lasting state with the caller. The footer is one "Fermer" button at the
// right, or what the caller's footer factory builds; it gets setOpen to close (or open) the
// dialog. Each ModalButton has its own open flag and starts closed.
//
//     auto* button = new ModalButton(new QPushButton(u"Voir"_s), [] { return new QLabel(u"..."_s); });
//     button->setFooter([](const ModalButton::SetOpen& setOpen) {
//         auto* close = new QPushButton(u"Fermer"_s);
//         QObject::connect(close, &QPushButton::clicked, close, [setOpen] { setOpen(false); });
//         return close;
//     });
class ModalButton : public QWidget {
    Q_OBJECT
public:
    using Content = std::function<QWidget*()>;
    using SetOpen = std::function<void(bool open)>;
    using Footer = std::function<QWidget*(const SetOpen& setOpen)>;

    // Takes `trigger` over (a button or any widget, such as an icon label).
    ModalButton(QWidget* trigger, Content content, QWidget* parent = nullptr);
    ~ModalButton() override;

    // Replaces the "Fermer" footer with the caller's (nullptr factory: "Fermer" again).
    void setFooter(Footer footer);
    // The dialog's width in px (OverlayDialog::DefaultWidth unless set).
    void setDialogWidth(int px);
    int dialogWidth() const { return m_width; }

    bool isOpen() const { return m_dialog != nullptr; }
    void setOpen(bool open);

    QWidget* trigger() const { return m_trigger; }
    // While open: the dialog and the content built for it; nullptr while closed.
    OverlayDialog* dialog() const { return m_dialog; }
    QWidget* content() const { return m_content; }

    static QString closeText();

Q_SIGNALS:
    void openChanged(bool open);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_trigger;
    Content m_makeContent;
    Footer m_makeFooter;
    int m_width = OverlayDialog::DefaultWidth;
    QPointer<OverlayDialog> m_dialog;
    QPointer<QWidget> m_content;
    bool m_pressed = false;
};
