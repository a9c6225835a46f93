// libFuzzer target for the search's plain-text pass: besides crashes and
// hangs, every body it reads must give exactly the editor reader's text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "query/body_text.h"
#include "richtext/rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::u32string text;
    if (!dovrel::query::PlainBodyText(bytes, text)) return 0;
    if (dovrel::richtext::RtfToPlainText(bytes).toStdU32String() != text) std::abort();
    return 0;
}
