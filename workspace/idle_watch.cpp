/*
 * Emits Idle once after a set number of minutes without user input. A single-shot timer holds the
 * wait, and an event filter on the whole application restarts it on every key, click, move, wheel
 * or touch. Pausing, or setting 0 minutes, stops the timer.
 */
#include "workspace/idle_watch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>

namespace dovrel {

IdleWatch::IdleWatch(QObject* parent) : QObject(parent) {
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &IdleWatch::Idle);
    // An application-wide filter sees events sent to every object, so input in any window counts.
    QCoreApplication::instance()->installEventFilter(this);
}

IdleWatch::~IdleWatch() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

void IdleWatch::SetMinutes(int minutes) {
    minutes_ = std::max(0, minutes);
    Restart();
}

void IdleWatch::Pause() {
    paused_ = true;
    timer_->stop();
}

void IdleWatch::Resume() {
    paused_ = false;
    Restart();
}

void IdleWatch::Restart() {
    if (paused_ || minutes_ <= 0) {
        timer_->stop();
        return;
    }
    // For 5 minutes the timer runs 5 × 60 × 1000 = 300000 ms.
    timer_->start(minutes_ * 60 * 1000);
}

bool IdleWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        // Only a running timer is restarted, so after Idle has fired, input does not arm it again
        // until SetMinutes or Resume does.
        if (!paused_ && timer_->isActive()) timer_->start(minutes_ * 60 * 1000);
        break;
    default: break;
    }
    // Never consumes the event; it only observes input.
    return QObject::eventFilter(watched, event);
}

}  // namespace dovrel
