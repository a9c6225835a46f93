// The Qt Gui application that the commands reading rich text need: the
// rich-text document lays text out with fonts.
#pragma once

#include <memory>

class QGuiApplication;

namespace dovrel::cli {

// Starts the application unless one runs already (then returns null).
// Without a display the offscreen platform serves, and Qt's notes about a
// missing runtime folder stay off the command's standard error.
std::unique_ptr<QGuiApplication> StartGuiSession();

}  // namespace dovrel::cli
