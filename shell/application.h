// The program's application object: an error that escapes an event handler
// is shown in the standard error box and the program goes on.
#pragma once

#include <QApplication>

namespace dovrel {

class DialogService;

class DovrelApplication : public QApplication {
public:
    DovrelApplication(int& argc, char** argv);

    void SetErrorReport(DialogService* dialogs) { dialogs_ = dialogs; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    DialogService* dialogs_ = nullptr;
};

}  // namespace dovrel
