#include "richtext/code_page.h"

#include <array>
#include <string>

namespace dovrel::richtext {
namespace {

constexpr std::array<char16_t, 32> kHighControls = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char16_t Cp1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
    return byte;
}

int UnicodeToCp1252(char16_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return character;
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == character) return static_cast<int>(0x80 + i);
    }
    return -1;
}

int CodePageOfCharset(int charset) {
    switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 0;
    }
}

QStringDecoder* CodePageDecoder::DecoderFor(int codePage) {
    auto found = decoders_.find(codePage);
    if (found != decoders_.end()) return found->second.get();
    std::string name;
    switch (codePage) {
    case 932: name = "Shift_JIS"; break;
    case 936: name = "GBK"; break;
    case 949: name = "windows-949"; break;
    case 950: name = "Big5"; break;
    case 437: name = "IBM437"; break;
    case 10000: name = "macintosh"; break;
    case 65001: name = "UTF-8"; break;
    default: name = "windows-" + std::to_string(codePage); break;
    }
    auto decoder = std::make_unique<QStringDecoder>(name.c_str(), QStringDecoder::Flag::Stateless);
    if (!decoder->isValid()) decoder.reset();
    return decoders_.emplace(codePage, std::move(decoder)).first->second.get();
}

void CodePageDecoder::Append(int codePage, std::string_view bytes, QString& out) {
    if (bytes.empty()) return;
    QStringDecoder* decoder = codePage == 1252 || codePage <= 0 ? nullptr : DecoderFor(codePage);
    if (decoder == nullptr) {
        const qsizetype start = out.size();
        out.resize(start + static_cast<qsizetype>(bytes.size()));
        QChar* data = out.data() + start;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            data[i] = QChar(Cp1252ToUnicode(static_cast<unsigned char>(bytes[i])));
        }
        return;
    }
    decoder->resetState();
    out += decoder->decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace dovrel::richtext
