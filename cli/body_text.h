// The plain text of a text attachment's body, for "search --field Body".
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace dovrel::cli {

class BodyTextSource {
public:
    virtual ~BodyTextSource() = default;
    // The plain text of the RTF document (paragraphs separated by CR LF) into
    // `text`, its storage reused; a body that is not RTF reads as plain text.
    virtual void PlainText(std::string_view data, std::u32string& text) = 0;
};

// Empty when this build has no rich-text reader.
std::unique_ptr<BodyTextSource> OpenBodyTextSource();

}  // namespace dovrel::cli
