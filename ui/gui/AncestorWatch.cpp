/*
 * Installs the one filter object on a widget and each parent up to and including its window.
 * Guarded pointers let stop() skip widgets destroyed in the meantime.
 */
#include "ui/gui/AncestorWatch.h"

void AncestorWatch::start(QWidget* from) {
    stop();
    for (QWidget* w = from; w; w = w->parentWidget()) {
        w->installEventFilter(m_filter);
        m_watched.append(w);
        if (w->isWindow())
            break;
    }
}

void AncestorWatch::stop() {
    for (const QPointer<QWidget>& w : std::as_const(m_watched))
        if (w)
            w->removeEventFilter(m_filter);
    m_watched.clear();
}

bool AncestorWatch::watches(const QObject* object) const {
    if (!object)
        return false;
    for (const QPointer<QWidget>& w : m_watched)
        if (w.data() == object)
            return true;
    return false;
}
