/*
 * Logs once per process when an item view first paints with rows. A PaintWatch, owned by the view,
 * filters the viewport's events. On the first paint that finds a model with rows, it sets the
 * file-wide flag, queues the log line and removes itself.
 */
#include "app/gui/FirstDrawnRows.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(startupLog, "lumbra.startup", QtInfoMsg)

namespace {

bool logged = false;

class PaintWatch : public QObject {
public:
    explicit PaintWatch(QAbstractItemView* view) : QObject(view), m_view(view) {
        view->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        // Paints before a model is set, or while it is empty, are let through and keep the watch
        // waiting.
        if (event->type() != QEvent::Paint || logged || !m_view->model() || m_view->model()->rowCount() == 0)
            return false;
        logged = true;
        // Queued: the line comes once this paint and the window's flush are done.
        QTimer::singleShot(0, m_view, [view = QPointer(m_view)] {
            // The view may be deleted before the queued call runs; the QPointer then reads null
            // and nothing is logged.
            if (view)
                qCDebug(startupLog).noquote() << "rows drawn:" << view->model()->rowCount();
        });
        // Deleted later rather than at once, since this call is running inside the watch's own
        // event filter.
        deleteLater();
        return false;
    }

private:
    QAbstractItemView* m_view;
};

} // namespace

void logFirstDrawnRows(QAbstractItemView* view) {
    // With the category's debug level off, no watch is installed, so views pay nothing.
    if (!logged && startupLog().isDebugEnabled())
        new PaintWatch(view);
}
