#include "cli/gui_session.h"

#include <QGuiApplication>
#include <QString>
#include <cstdio>

namespace dovrel::cli {
namespace {

void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // The offscreen platform needs no runtime folder; saying so would only
    // clutter what a script reads.
    if (type == QtDebugMsg || message.startsWith(QLatin1String("QStandardPaths:"))) return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

char name[] = "dovrel-cli";
char* arguments[] = {name, nullptr};
int argumentCount = 1;

}  // namespace

std::unique_ptr<QGuiApplication> StartGuiSession() {
    if (QCoreApplication::instance()) return nullptr;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    }
    qInstallMessageHandler(QuietMessages);
    return std::make_unique<QGuiApplication>(argumentCount, arguments);
}

}  // namespace dovrel::cli
