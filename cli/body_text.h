// The plain text of a text attachment's body, for "search --field Body".
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace dovrel::cli {

class BodyTextSource {
public:
    virtual ~BodyTextSource() = default;
    // The plain text of the RTF document (paragraphs separated by CR LF); a
    // body that is not RTF reads as plain text.
    virtual std::u32string PlainText(std::string_view data) = 0;
};

// Empty when this build has no rich-text reader.
std::unique_ptr<BodyTextSource> OpenBodyTextSource();

}  // namespace dovrel::cli
