// Tells when the user has left the program alone for a while: any key,
// click, wheel or pointer movement in any of its windows starts the wait
// anew.
#pragma once

#include <QObject>

class QTimer;

namespace dovrel {

class IdleWatch : public QObject {
    Q_OBJECT

public:
    explicit IdleWatch(QObject* parent = nullptr);
    ~IdleWatch() override;

    // Minutes without input before Idle; 0 never.
    void SetMinutes(int minutes);
    int Minutes() const { return minutes_; }
    // While paused, input is not watched and Idle does not come.
    void Pause();
    void Resume();

Q_SIGNALS:
    void Idle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Restart();
    QTimer* timer_ = nullptr;
    int minutes_ = 0;
    bool paused_ = false;
};

}  // namespace dovrel
