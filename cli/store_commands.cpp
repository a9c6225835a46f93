// dovrel-cli dump and resave.
#include <openssl/evp.h>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "store/date_time.h"
#include "store/diary_table.h"
#include "store/file_identity.h"
#include "store/text_util.h"

namespace dovrel::cli {
namespace {

// The columns printed for each record, in this order; FieldText matches them against the table's
// column names regardless of case.
constexpr const char* kFields[] = {"Key", "eKey", "Date", "Type", "Title", "Description", "Data"};

// Each digest byte becomes two lowercase hex digits, high nibble first, so 0xA5 gives "a5". Throws
// DiaryError when the digest cannot be computed.
std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw DiaryError("SHA-256 is not available");
    }
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

std::string FormatStamp(Timestamp stamp) {
    const auto civil = TimestampToCivil(stamp);
    // A stamp with no civil form prints as "invalid(N)" with its raw number, so a bad date does
    // not stop the dump.
    if (!civil) return "invalid(" + std::to_string(stamp) + ")";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", civil->year, civil->month, civil->day,
                  civil->hour, civil->minute, civil->second, civil->millisecond);
    return buffer;
}

// One field of the current record, read from the stored row so that a
// value that is not a valid date still prints.
std::string FieldText(const DiaryTable& table, std::uint32_t slot, std::string_view name) {
    const TableData& data = table.Data();
    // Columns are searched by name; a column the table lacks prints "null", just as a null value
    // does.
    for (std::size_t c = 0; c < data.columns.size(); ++c) {
        const Column& column = data.columns[c];
        if (!EqualsIgnoringCase(column.name, name)) continue;
        if (data.IsNull(slot, c)) return "null";
        // Byte data prints as its length and digest, such as "3:" followed by 64 hex digits for
        // three bytes; empty data prints "null", the same as a null value.
        if (column.IsBytes()) {
            const std::string_view bytes = data.Bytes(slot, c);
            if (bytes.empty()) return "null";
            return std::to_string(bytes.size()) + ":" + Sha256Hex(bytes);
        }
        if (column.IsText()) return Escaped(data.Bytes(slot, c));
        return column.IsDateTime() ? FormatStamp(data.Int(slot, c)) : std::to_string(data.Int(slot, c));
    }
    return "null";
}

}  // namespace

int RunDump(int argc, char** argv) {
    std::string filter;
    bool filtered = false;
    std::string path;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A "--filter" with nothing after it, a second path or any other "--" argument ends in the
        // usage message.
        if (arg == "--filter" && i + 1 < argc) {
            filter = argv[++i];
            filtered = true;
        } else if (path.empty() && !arg.starts_with("--")) {
            path = argv[i];
        } else {
            std::fputs("usage: dovrel-cli dump [--filter EXPR] FILE\n", stderr);
            return 2;
        }
    }
    if (path.empty()) {
        std::fputs("usage: dovrel-cli dump [--filter EXPR] FILE\n", stderr);
        return 2;
    }
    DiaryTable table;
    if (!LoadDiary(table, path)) return 1;
    // A filter that cannot be applied counts as a usage error and returns 2.
    if (filtered && !ApplyFilter(table, filter)) return 2;
    std::string out;
    const std::vector<std::uint32_t>& versions = table.SelectedSlots();
    for (std::uint32_t slot : versions) {
        for (std::size_t f = 0; f < std::size(kFields); ++f) {
            if (f) out += '\t';
            out += FieldText(table, slot, kFields[f]);
        }
        out += '\n';
        // Output is flushed whenever it exceeds 64 KiB, so a large diary is never held in memory
        // as text all at once.
        if (out.size() > (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    // The last line gives the table's pending change count.
    out += "pending " + std::to_string(table.PendingChangeCount()) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int RunResave(int argc, char** argv) {
    std::string in;
    std::string out;
    bool merge = false;
    int paths = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // "--merge" may appear anywhere. The first other argument is IN and the second is OUT; a
        // third raises the count to 3 and is caught by the check below.
        if (arg == "--merge") merge = true;
        else if (paths++ == 0) in = argv[i];
        else out = argv[i];
    }
    if (paths != 2 || in.empty() || out.empty()) {
        std::fputs("usage: dovrel-cli resave IN OUT [--merge]\n", stderr);
        return 2;
    }
    // A diary open in Dovrel is not written behind its back.
    WriteLock lock;
    // The lock on OUT is taken before IN is read, so nothing is loaded when OUT is open in Dovrel.
    if (!lock.Acquire(out, "resave")) return 1;
    // The file written over must be what it was when the command started.
    const FileStamp before = FileStamp::Of(out);
    DiaryTable table;
    if (!LoadDiary(table, in)) return 1;
    try {
        if (merge) table.MergeChanges();
        if (!(FileStamp::Of(out) == before)) {
            std::fprintf(stderr, "dovrel-cli resave: %s: %s\n", out.c_str(), kChangedElsewhere);
            return 1;
        }
        table.WriteToFile(out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace dovrel::cli
