// Text bodies read by the rich-text reader. It lays text out in a Qt
// document, which needs a GUI application; without a display the offscreen
// platform serves.
#include <QGuiApplication>

#include "cli/body_text.h"
#include "cli/gui_session.h"
#include "richtext/rtf.h"

namespace dovrel::cli {
namespace {

class RichTextBodies : public BodyTextSource {
public:
    RichTextBodies() : application_(StartGuiSession()) {}

    void PlainText(std::string_view data, std::u32string& text) override { richtext::BodyPlainText(data, text); }

private:
    std::unique_ptr<QGuiApplication> application_;
};

}  // namespace

std::unique_ptr<BodyTextSource> OpenBodyTextSource() { return std::make_unique<RichTextBodies>(); }

}  // namespace dovrel::cli
