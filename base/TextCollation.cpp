#include "base/TextCollation.h"

QLocale collationLocale() {
    const QLocale system = QLocale::system();
    // English carries no tailoring, so its collation is the root order.
    if (system.language() == QLocale::C)
        return QLocale(QLocale::English);
    return system;
}

QCollator textCollator() {
    return QCollator(collationLocale());
}

int compareText(const QString& a, const QString& b) {
    thread_local const QCollator collator = textCollator();
    return collator.compare(a, b);
}
