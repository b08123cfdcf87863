#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// Puts an event filter on a widget and each of its parents up to its window, so that a card
// floating in the window can follow them: placed again when one moves or resizes, closed when
// one hides.
class AncestorWatch {
public:
    explicit AncestorWatch(QObject* filter) : m_filter(filter) {}
    ~AncestorWatch() { stop(); }
    AncestorWatch(const AncestorWatch&) = delete;
    AncestorWatch& operator=(const AncestorWatch&) = delete;

    // Watches `from` and its parents up to its window; those watched before are let go.
    void start(QWidget* from);
    void stop();
    bool watches(const QObject* object) const;

private:
    QObject* m_filter;
    QList<QPointer<QWidget>> m_watched;
};
