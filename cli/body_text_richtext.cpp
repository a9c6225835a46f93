// Text bodies read by the rich-text reader. It lays text out in a Qt
// document, which needs a GUI application; without a display the offscreen
// platform serves.
#include <QByteArray>
#include <QGuiApplication>

#include "cli/body_text.h"
#include "richtext/rtf.h"

namespace dovrel::cli {
namespace {

class RichTextBodies : public BodyTextSource {
public:
    RichTextBodies() {
        if (QCoreApplication::instance()) return;
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
        }
        application_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }

    std::u32string PlainText(std::string_view data) override {
        return richtext::RtfToPlainText(data).toStdU32String();
    }

private:
    static inline char name_[] = "dovrel-cli";
    static inline char* argv_[] = {name_, nullptr};
    static inline int argc_ = 1;
    std::unique_ptr<QGuiApplication> application_;
};

}  // namespace

std::unique_ptr<BodyTextSource> OpenBodyTextSource() {
    return std::make_unique<RichTextBodies>();
}

}  // namespace dovrel::cli
