/*
 * Sets the dynamic properties the style sheet selects on, then re-polishes the widget so the
 * change applies even after it is shown.
 */
#include "ui/gui/Theme.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace theme {

void restyle(QWidget* widget) {
    // Unpolish then polish makes the style re-evaluate property selectors; update repaints with
    // the result.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void setTextSize(QWidget* widget, TextSize size) {
    static const char* const names[] = {"", "small", "medium", "large", "xl", "title"};
    const char* name = names[int(size)];
    widget->setProperty("textSize", *name ? QVariant(QString::fromLatin1(name)) : QVariant());
    restyle(widget);
}

void setWeight(QWidget* widget, Weight weight) {
    // Normal, and any other value, clears the property rather than setting one.
    widget->setProperty("weight", weight == Weight::Semibold ? QVariant(u"semibold"_s)
                                  : weight == Weight::Bold   ? QVariant(u"bold"_s)
                                                             : QVariant());
    restyle(widget);
}

} // namespace theme
