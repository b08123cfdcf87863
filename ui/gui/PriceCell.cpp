#include "ui/gui/PriceCell.h"

#include "base/FormatAmount.h"

PriceCell::PriceCell(double price, QWidget* parent) : QLabel(parent) {
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    setAlignment(columnAlignment);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    setPrice(price);
}

void PriceCell::setPrice(double price) {
    m_price = price;
    setText(format(price));
}

QString PriceCell::format(double price) {
    return formatAmount(price, 2);
}
