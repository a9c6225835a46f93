// Finding a window's controls by their object names, so tests do not lean on
// how a window keeps them.
#pragma once

#include <QObject>
#include <QString>

namespace dovrel::testing {

// The control named `name` below `root`; fails loudly when there is none.
template <class T>
T* Child(const QObject* root, const char* name) {
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        qFatal("no control named %s", name);
    }
    return found;
}

}  // namespace dovrel::testing
