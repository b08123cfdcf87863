#include "ui/gui/PriceCell.h"

#include "base/FormatAmount.h"

#include <cmath>

PriceCell::PriceCell(double price, QWidget* parent) : QLabel(parent) {
    // One line where there is room; an amount wider than its place wraps at its group blanks
    // rather than pushing the page wider than the window.
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setAlignment(columnAlignment);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setPrice(price);
}

void PriceCell::setPrice(double price) {
    m_price = price;
    setText(format(price));
}

QString PriceCell::format(double price) {
    return formatAmount(price, 2);
}

QSize PriceCell::sizeHint() const {
    // A word-wrapped label would ask for a width of its own choosing; the amount asks for its line.
    const QMargins margins = contentsMargins();
    const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 2 * margin() +
                      margins.left() + margins.right() + 1;
    return {width, heightForWidth(width)};
}
