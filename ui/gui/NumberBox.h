#pragma once

#include <QLineEdit>

// A box for a number, its text right-aligned, that asks for the width at which it shows its text
// whole (at least its least width): a table sizes the box's column from it.
class NumberBox : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberBox(int leastWidth = 0, QWidget* parent = nullptr);

    // The width at which this box shows the text whole (at least the least width).
    int widthFor(const QString& text) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int m_leastWidth;
};
