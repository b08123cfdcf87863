#pragma once

#include <QFrame>

// A floating card for menus and lists that open above the page: white, rounded, a light border
// and a soft edge drawn in the Shadow px around it (keep the content that far inside).
class PopupCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int Shadow = 3;
    static constexpr int Radius = 8;

    explicit PopupCard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
