// Page templates: HTML text with tags written "<#NAME params>". A template is
// read and cut into text and tags once, then produces any number of pages.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dovrel::site {

struct TemplateTag {
    std::string name;       // as written in the template
    std::string upperName;  // ASCII letters in upper case: the name handlers compare
    // Name=Value pairs after the name, in order; a value may be quoted with
    // double quotes (the quotes are not kept). Collected, used by no handler.
    std::vector<std::pair<std::string, std::string>> params;
};

// Appends the replacement of `tag` to `out`. A handler that does not know the
// tag appends nothing, which removes it from the page.
using TagHandler = std::function<void(const TemplateTag& tag, std::string& out)>;

class PageTemplate {
public:
    // Cuts `text` into text and tags. A tag is "<#" directly followed by a
    // name of ASCII letters, digits and underscores, then optional
    // parameters, closed by the next ">" outside double quotes. "<#" not
    // followed by a name, or a tag that is never closed, is plain text.
    explicit PageTemplate(std::string text);

    // The page: text outside tags copied unchanged, each tag replaced by what
    // `handler` appends for it, in the order the tags stand.
    std::string Produce(const TagHandler& handler) const;

    // The tags in the order they stand.
    std::vector<const TemplateTag*> Tags() const;

private:
    struct Piece {
        std::size_t offset = 0;  // text pieces: a range of text_
        std::size_t length = 0;
        int tag = -1;  // tag pieces: index into tags_
    };
    std::string text_;
    std::vector<TemplateTag> tags_;
    std::vector<Piece> pieces_;
};

}  // namespace dovrel::site
