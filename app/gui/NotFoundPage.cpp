/*
 * Shows the label "404", named notFound, at the top left, with a stretch below that takes the
 * remaining height.
 */
#include "app/gui/NotFoundPage.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

NotFoundPage::NotFoundPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(u"404"_s, this);
    text->setObjectName(u"notFound"_s);
    layout->addWidget(text, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch();
}
