#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

// The local setting "lastUpdate": the instant at which the last successful catalogue update
// ended, as ISO 8601 text in UTC with milliseconds and a final "Z" (24 characters). It lives in
// the settings file inside the application's profile folder and is never deleted.
namespace lastupdate {

// The settings file.
QString settingsPath();

// The stored text; empty when absent.
QString text();
// The stored instant; none when absent, empty or unreadable.
std::optional<QDateTime> instant();

// Stores `when` (by default now) and tells everyone who listens.
void record(const QDateTime& when = QDateTime::currentDateTimeUtc());

// The text that record() stores for an instant.
QString format(const QDateTime& when);

// Tells when "lastUpdate" was written (on the GUI thread).
class Notifier : public QObject {
    Q_OBJECT
public:
    static Notifier& instance();
Q_SIGNALS:
    void recorded();
};

} // namespace lastupdate
