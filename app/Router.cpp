/*
 * Keeps one window's history as a list of addresses relative to the interface's origin, with an
 * index on the current one. The constructor seeds a single entry, and only push and replace change
 * the list, each emitting changed afterwards. path, queryParameter and matches read address text
 * directly, so a path and a pattern are compared without building URLs.
 */
#include "app/Router.h"

#include "host/Config.h"
#include "ui/Attached.h"

#include <QUrl>

using namespace Qt::StringLiterals;

Router::Router(const QString& address, QObject* parent) : QObject(parent), m_entries{relative(address)} {}

// Trims the origin without regard to case, then makes sure of a leading slash: "kits" becomes
// "/kits", and an empty address becomes "/".
QString Router::relative(const QString& address) {
    QString a = address;
    const QString origin = host::config::origin();
    if (a.startsWith(origin, Qt::CaseInsensitive))
        a = a.mid(origin.size());
    if (!a.startsWith(u'/'))
        a.prepend(u'/');
    return a;
}

QString Router::path() const {
    const QString& a = address();
    // Cuts at the first '?' or '#', whichever comes first: "/pdfview?url=a#b" gives "/pdfview".
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] == u'?' || a[i] == u'#')
            return a.left(i);
    }
    return a;
}

std::optional<QString> Router::queryParameter(const QString& name) const {
    const QString& a = address();
    const qsizetype start = a.indexOf(u'?');
    if (start < 0)
        return std::nullopt;
    // The query runs from after '?' up to the first '#' after it, or to the end.
    qsizetype end = a.indexOf(u'#', start);
    if (end < 0)
        end = a.size();
    const auto decode = [](QStringView part) {
        QString text = part.toString();
        text.replace(u'+', u' ');
        return QUrl::fromPercentEncoding(text.toUtf8());
    };
    for (QStringView pair : QStringView(a).sliced(start + 1, end - start - 1).split(u'&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf(u'=');
        const QStringView key = eq < 0 ? pair : pair.left(eq);
        // Keys are decoded too, so "a%20b" matches the name "a b". For "?a=1&b", asking for "b"
        // gives an empty string, while asking for "c" gives nullopt.
        if (decode(key) == name)
            return eq < 0 ? QString() : decode(pair.sliced(eq + 1));
    }
    return std::nullopt;
}

void Router::push(const QString& address) {
    // Drops every entry after the current one before appending: with [/a,/b,/c] at index 1,
    // push("/d") gives [/a,/b,/d] at index 2.
    m_entries.resize(m_index + 1);
    m_entries.append(relative(address));
    ++m_index;
    Q_EMIT changed();
}

void Router::replace(const QString& address) {
    m_entries[m_index] = relative(address);
    Q_EMIT changed();
}

bool Router::matches(const QString& path, const QString& pattern) {
    const QString decoded = path.contains(u'%') ? QUrl::fromPercentEncoding(path.toUtf8()) : path;
    QStringView p(decoded);
    QStringView q(pattern);
    // Trailing slashes are chopped but one character is kept, so "/" stays "/". "/Kits/" matches
    // "/kits", but "/kits/x" does not.
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    while (q.size() > 1 && q.endsWith(u'/'))
        q.chop(1);
    return p.compare(q, Qt::CaseInsensitive) == 0;
}

Router* Router::of(const QObject* object) {
    return nearestAttached<Router>(object);
}
