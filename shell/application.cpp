#include "shell/application.h"

#include <exception>

#include "platform/dialog_service.h"
#include "platform/error_report.h"

namespace dovrel {

DovrelApplication::DovrelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool DovrelApplication::notify(QObject* receiver, QEvent* event) {
    // Handlers report their own errors; this is the last line for any that
    // get past them.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        if (dialogs_) {
            dialogs_->ReportError(activeWindow(), ErrorText(error));
        }
    } catch (...) {
        if (dialogs_) {
            dialogs_->ReportError(activeWindow(), QStringLiteral("An unexpected error occurred."));
        }
    }
    return false;
}

}  // namespace dovrel
