/*
 * Reads and writes the lastUpdate key of settings.ini in the profile folder, opening the file on
 * each call. record() stores the instant as UTC text that readCreatedAt reads back, then emits
 * Notifier's recorded signal.
 */
#include "catalogue/LastUpdate.h"

#include "base/Log.h"
#include "catalogue/CreatedAt.h"
#include "host/Config.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace lastupdate {

namespace {

const QString kKey = u"lastUpdate"_s;

} // namespace

QString settingsPath() {
    return host::config::profileFolder() + u"/settings.ini"_s;
}

QString text() {
    const QSettings settings(settingsPath(), QSettings::IniFormat);
    return settings.value(kKey).toString();
}

std::optional<QDateTime> instant() {
    return readCreatedAt(text());
}

QString format(const QDateTime& when) {
    return when.toUTC().toString(Qt::ISODateWithMs);
}

void record(const QDateTime& when) {
    QSettings settings(settingsPath(), QSettings::IniFormat);
    settings.setValue(kKey, format(when));
    settings.sync();
    // A failed write is only logged: recorded is emitted all the same, and no error reaches the
    // caller.
    if (settings.status() != QSettings::NoError)
        qCWarning(lumbraLog).noquote() << "lastUpdate could not be written to" << settingsPath();
    Q_EMIT Notifier::instance().recorded();
}

Notifier& Notifier::instance() {
    // Created on first use and never deleted, so it lasts as long as the process.
    static Notifier* notifier = new Notifier;
    return *notifier;
}

} // namespace lastupdate
