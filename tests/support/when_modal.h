// Answering a modal window from a widget test: the action runs on the next
// modal window as soon as the window's own event loop shows it.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace dovrel::testing {

// Runs `action` on the next modal window as soon as it is shown. The watch
// belongs to `owner` (the application when none is given) and gives up after
// `timeoutMs`, so a window that never comes leaves nothing running.
inline void WhenModal(std::function<void(QWidget*)> action, QObject* owner = nullptr, int timeoutMs = 10000) {
    auto* timer = new QTimer(owner ? owner : QCoreApplication::instance());
    timer->setInterval(5);
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action, deadline, timeoutMs] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
            return;
        }
        if (deadline.hasExpired()) {
            qWarning("WhenModal: no modal window appeared within %d ms", timeoutMs);
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

}  // namespace dovrel::testing
