#include "cli/cli_support.h"

#include <cstdio>
#include <exception>

namespace dovrel::cli {

std::string Escaped(std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c >= 0x7f) {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

bool LoadDiary(DiaryTable& table, const std::string& path) {
    try {
        table.ReadFromFile(path);
        return true;
    } catch (const std::exception& e) {
        std::fputs("error: bad file\n", stdout);
        std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
        return false;
    }
}

}  // namespace dovrel::cli
