// dovrel-cli add-image: image attachments from picture files, as the
// workspace's "Add Image", "Import Image" and "Save" make them. Built
// without Qt, it reads JPEG files only.
#include <charconv>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "imaging/jpeg.h"
#include "rtf/code_pages.h"
#include "store/diary_records.h"
#include "store/diary_table.h"
#include "store/file_identity.h"

#ifdef DOVREL_CLI_PICTURES
#include <QGuiApplication>
#include <QString>
#include <memory>

#include "cli/gui_session.h"
#include "imaging/picture_file.h"
#endif

namespace dovrel::cli {
namespace {

constexpr char kUsage[] = "usage: dovrel-cli add-image DIARY ENTRY_KEY FILE...\n";
// The title box holds at most this many characters.
constexpr std::size_t kMaxTitle = 100;

// A C1 control in a file's name is no text: it has no byte here, although
// record text read from a diary keeps its unassigned bytes as those controls.
char Cp1252Byte(char32_t c) {
    const int byte = rtf::Cp1252ByteOf(c, rtf::Cp1252Unassigned::kNone);
    return byte < 0 ? '?' : static_cast<char>(byte);
}

// A UTF-8 file name as record text (Windows-1252): a character the code
// page lacks, or a byte that is not UTF-8, becomes "?"; at most kMaxTitle
// characters.
std::string TitleFromFileName(std::string_view name) {
    std::string out;
    std::size_t i = 0;
    while (i < name.size() && out.size() < kMaxTitle) {
        const auto lead = static_cast<unsigned char>(name[i]);
        int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length > 0 && i + std::size_t(length) <= name.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(name[i + std::size_t(k)]);
            valid = (next >> 6) == 2;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        out += Cp1252Byte(c);
        i += std::size_t(length);
    }
    return out;
}

// The file's name without its folder and its last extension.
std::string BaseName(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// What "Import Image" stores from the file's bytes.
std::string ImportedJpeg(const std::string& path, const std::string& bytes, int quality) {
#ifdef DOVREL_CLI_PICTURES
    const QString name = QString::fromLocal8Bit(path);
    const std::size_t slash = path.find_last_of('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.find_last_of('.');
    const QString suffix = dot == std::string::npos ? QString() : QString::fromLocal8Bit(file.substr(dot + 1));
    return imaging::ImportPicture(bytes, name, suffix, quality);
#else
    const bool jpeg = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                      static_cast<unsigned char>(bytes[1]) == 0xD8;
    if (!jpeg) throw std::runtime_error("'" + path + "' is not a picture Dovrel can read.");
    return imaging::ReencodeUpright(bytes, quality);
#endif
}

struct Picture {
    std::string title;
    std::string jpeg;
};

}  // namespace

int RunAddImage(int argc, char** argv) {
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string diary = argv[0];
    const std::string_view keyText = argv[1];
    std::int64_t entryKey = 0;
    const auto parsed = std::from_chars(keyText.data(), keyText.data() + keyText.size(), entryKey);
    if (parsed.ec != std::errc() || parsed.ptr != keyText.data() + keyText.size()) {
        std::fprintf(stderr, "dovrel-cli add-image: ENTRY_KEY must be a record's Key, not '%s'\n%s", argv[1], kUsage);
        return 2;
    }

#ifdef DOVREL_CLI_PICTURES
    // Qt's picture readers and painting want an application.
    const std::unique_ptr<QGuiApplication> session = StartGuiSession();
#endif
    // A diary open in Dovrel is not written behind its back.
    WriteLock lock;
    if (!lock.Acquire(diary, "add-image")) return 1;
    // The diary must still be what was read when the pictures are in.
    const FileStamp before = FileStamp::Of(diary);
    DiaryTable table;
    if (!LoadDiary(table, diary)) return 1;
    try {
        const auto entry = ReadRecord(table, entryKey);
        if (!entry || entry->kind != rkEntry) {
            std::fprintf(stderr, "dovrel-cli add-image: %s holds no entry with Key %lld\n", diary.c_str(),
                         static_cast<long long>(entryKey));
            return 1;
        }
        const int quality = ReadJpegQuality(table);
        // Every picture is read and encoded before the table changes, so a
        // bad file leaves the diary as it was.
        std::vector<Picture> pictures;
        for (int i = 2; i < argc; ++i) {
            const std::string path = argv[i];
            const auto bytes = ReadWholeFile(path);
            if (!bytes) {
                std::fprintf(stderr, "dovrel-cli add-image: %s: cannot be read\n", path.c_str());
                return 1;
            }
            try {
                pictures.push_back({TitleFromFileName(BaseName(path)), ImportedJpeg(path, *bytes, quality)});
            } catch (const imaging::JpegError& error) {
                std::fprintf(stderr, "dovrel-cli add-image: %s: %s\n", path.c_str(), error.what());
                return 1;
            } catch (const std::runtime_error& error) {
                std::fprintf(stderr, "dovrel-cli add-image: %s\n", error.what());
                return 1;
            }
        }
        for (const Picture& picture : pictures) {
            const auto added = AddAttachmentRecord(table, entry->entryNumber, rkImage);
            if (!added || !StoreImageAttachment(table, added->key, picture.title, kNewImageDescription, picture.jpeg)) {
                std::fprintf(stderr, "dovrel-cli add-image: the entry with Key %lld cannot take attachments\n",
                             static_cast<long long>(entryKey));
                return 1;
            }
        }
        table.MergeChanges();
        if (!(FileStamp::Of(diary) == before)) {
            std::fprintf(stderr, "dovrel-cli add-image: %s: %s\n", diary.c_str(), kChangedElsewhere);
            return 1;
        }
        table.WriteToFile(diary);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dovrel-cli add-image: %s: %s\n", diary.c_str(), error.what());
        return 1;
    }
    return 0;
}

}  // namespace dovrel::cli
