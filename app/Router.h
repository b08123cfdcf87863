#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// The window's address and its history. An address is a path of the interface, optionally
// followed by a query ("/kits", "/pdfview?url=blob:..."); one under the interface's origin
// is taken without the origin.
class Router : public QObject {
    Q_OBJECT
public:
    explicit Router(const QString& address, QObject* parent = nullptr);

    QString address() const { return m_entries[m_index]; }
    // The address without its query and fragment.
    QString path() const;
    // The value of a query parameter of the current address, decoded as a query is
    // ("+" is a blank, then percent-decoding); the first one when it occurs several times.
    std::optional<QString> queryParameter(const QString& name) const;

    // Goes to an address, adding a history entry.
    void push(const QString& address);
    // Goes to an address in place of the current history entry.
    void replace(const QString& address);

    QStringList history() const { return m_entries; }
    qsizetype historyIndex() const { return m_index; }

    // Whether a path names the route pattern: percent-decoded, without regard to letter case,
    // with or without final "/". A further segment makes another path.
    static bool matches(const QString& path, const QString& pattern);

    // The router attached to this object or its nearest ancestor.
    static Router* of(const QObject* object);

Q_SIGNALS:
    // The current address changed (by push or replace).
    void changed();

private:
    static QString relative(const QString& address);

    QStringList m_entries;
    qsizetype m_index = 0;
};
