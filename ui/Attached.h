#pragma once

#include <QObject>

// Window-wide services (the router, the catalogue, the notifications) are attached to a widget
// of the window as its direct QObject child. A page finds the one nearest to it by walking up
// from itself through its parents.
template <typename T> T* nearestAttached(const QObject* object) {
    for (const QObject* o = object; o; o = o->parent()) {
        if (auto* found = o->findChild<T*>(QString(), Qt::FindDirectChildrenOnly))
            return found;
    }
    return nullptr;
}
