// Finding a window's controls by their object names, so tests do not lean on
// how a window keeps them.
#pragma once

#include <QObject>
#include <QString>
#include <QTest>
#include <QWidget>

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

// Types `text` into `widget` one key at a time, any character included
// (QTest::keyClicks knows only ASCII).
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        const Qt::Key key = ch.unicode() < 0x80 && ch.isLetterOrNumber()
                                ? static_cast<Qt::Key>(ch.toUpper().unicode())
                                : (ch == u' ' ? Qt::Key_Space : Qt::Key_unknown);
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(ch), Qt::NoModifier);
    }
}

}  // namespace dovrel::testing
