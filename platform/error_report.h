// Errors that no handler deals with end the event that raised them and are
// shown in a standard error box; the program goes on.
#pragma once

#include <QString>
#include <exception>
#include <utility>

#include "platform/dialog_service.h"

class QWidget;

namespace dovrel {

// Raised by a step the user cancelled (a question answered with Cancel):
// the handler's work stops there and nothing is reported.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "Cancelled by the user."; }
};

// The text an error shows: its own message.
QString ErrorText(const std::exception& error);

// Runs an event handler's work and reports any error it raises, so that no
// error crosses the event loop. Returns false when an error was reported.
template <class Work>
bool RunReported(DialogService& dialogs, QWidget* parent, Work&& work) {
    try {
        std::forward<Work>(work)();
        return true;
    } catch (const Cancelled&) {
    } catch (const std::exception& error) {
        dialogs.ReportError(parent, ErrorText(error));
    } catch (...) {
        dialogs.ReportError(parent, QStringLiteral("An unexpected error occurred."));
    }
    return false;
}

}  // namespace dovrel
