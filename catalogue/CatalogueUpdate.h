#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The update-available check, run once when the main window's layout first shows: `notice` is
// called at once when no update has been recorded (no request is made); otherwise once the
// service has answered, when its latest catalogue import is strictly later than the recorded
// update, to the millisecond. A failure shows nothing. Dropped when `context` is gone.
void checkCatalogueUpdate(QObject* context, std::function<void()> notice);

// One run of the catalogue update: the kit list is downloaded and replaces the stored catalogue;
// then, success or not, the window's catalogue is reloaded and, after a success, the time of the
// update recorded. It runs to its end whatever becomes of the page that started it, and deletes
// itself after.
class CatalogueUpdate : public QObject {
    Q_OBJECT
public:
    // Starts an update; `refresh` starts the reload of the window's catalogue and returns at once.
    static CatalogueUpdate* start(std::function<void()> refresh);

Q_SIGNALS:
    // The kit list is there and is being stored.
    void applying();
    // Before the reload is asked for: success (empty `error`) or the failure's text.
    void finished(const QString& error);

private:
    explicit CatalogueUpdate(std::function<void()> refresh);
    void run();
    void end(const QString& error);

    std::function<void()> m_refresh;
};
