// libFuzzer target for the RTF reader of the editor. Besides crashes, hangs
// and unbounded memory it checks that what the writer makes of the document
// reads back to the same plain text, and saving that again changes nothing.
#include <QGuiApplication>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "richtext/rtf.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    QTextDocument document;
    dovrel::richtext::LoadRtf(bytes, document);
    const QString text = dovrel::richtext::PlainText(document);
    if (dovrel::richtext::RtfToPlainText(bytes) != text) std::abort();
    const std::string rtf = dovrel::richtext::WriteRtf(document);
    for (const char c : rtf) {
        if (static_cast<unsigned char>(c) >= 0x80) std::abort();
    }
    if (dovrel::richtext::RtfToPlainText(rtf) != text) std::abort();
    // From the first save on, a save writes what the one before wrote.
    QTextDocument again;
    dovrel::richtext::LoadRtf(rtf, again);
    if (dovrel::richtext::WriteRtf(again) != rtf) std::abort();
    return 0;
}
