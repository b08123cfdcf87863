/*
 * Parses the service's created_at text and the stored update time into UTC instants, and formats
 * an instant for display in local time.
 */
#include "catalogue/CreatedAt.h"

#include <QRegularExpression>
#include <QTimeZone>

using namespace Qt::StringLiterals;

std::optional<QDateTime> readCreatedAt(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    return readCreatedAt(value.toString());
}

std::optional<QDateTime> readCreatedAt(const QString& text) {
    // Groups: 1–3 date, 4–5 hour and minute, 6 seconds, 7 fraction, 8 Z, 9 offset sign, 10–11
    // offset hours and minutes.
    static const QRegularExpression form(
        uR"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?)"
        uR"((?:([Zz])|([+-])(\d{2})(?::?(\d{2}))?)?$)"_s);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // A group that did not match reads as 0, so missing seconds or offset minutes count as zero.
    auto number = [&m](int group) { return m.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    // Digits past the millisecond are dropped, not rounded.
    const int ms = m.capturedView(7).isEmpty() ? 0 : m.captured(7).left(3).leftJustified(3, u'0').toInt();
    const QTime time(number(4), number(5), number(6), ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    if (m.hasCaptured(8))
        return QDateTime(date, time, QTimeZone::utc());
    if (m.hasCaptured(9)) {
        const int hours = number(10);
        const int minutes = number(11);
        // The pattern lets both fields reach 99, so an offset such as "+24:00" is refused here.
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // For example, "-03:30" gives -(3·3600 + 30·60) = -12600 seconds.
        const int offset = (hours * 3600 + minutes * 60) * (m.capturedView(9) == u"-" ? -1 : 1);
        return QDateTime(date, time, QTimeZone(offset)).toUTC();
    }
    const QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    return local.toUTC();
}

QString localTimeText(const std::optional<QDateTime>& time) {
    if (!time || !time->isValid())
        return u"-"_s;
    return time->toLocalTime().toString(u"dd/MM/yyyy HH:mm"_s);
}
