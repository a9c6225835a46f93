/*
 * Text helpers for the Markdown export and for reading its files back: escaping inline text so it
 * reads literally, quoting YAML strings, writing and parsing ISO 8601 date-times in the machine's
 * zone, finding a date in a file name, and making file names safe and unique. Dates pass between
 * civil times, timestamps and the diary's date-time doubles through the store's conversion
 * functions. WriteFrontMatter writes a YAML block that ReadFrontMatter reads back, the reader also
 * taking plain and single-quoted scalars, comments and flow lists.
 */
#include "export/markdown/markdown_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "rtf/code_pages.h"
#include "store/date_time.h"

namespace dovrel::markdown {
namespace {

// The unsigned char casts keep bytes above 0x7F from reaching isalnum and isalpha as negative
// values.
bool IsAsciiAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// Characters with a meaning anywhere in a line, for CommonMark or for the
// extensions readers commonly enable (strike-out, sub- and superscript,
// math, attributes, pipe tables).
bool AlwaysEscaped(char c) {
    switch (c) {
    case '\\':
    case '`':
    case '*':
    case '_':
    case '[':
    case ']':
    case '<':
    case '>':
    case '&':
    case '~':
    case '^':
    case '$':
    case '|':
    case '{':
    case '}': return true;
    default: return false;
    }
}

// What starts a block when it opens a line.
bool EscapedAtLineStart(char c) { return c == '#' || c == '-' || c == '+' || c == '=' || c == ':' || c == '%'; }

std::string TwoDigits(int value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

// The machine's zone offset in seconds east of UTC for a local civil time.
std::optional<long> LocalOffset(const CivilDateTime& civil) {
    std::tm local{};
    local.tm_year = civil.year - 1900;
    local.tm_mon = civil.month - 1;
    local.tm_mday = civil.day;
    local.tm_hour = civil.hour;
    local.tm_min = civil.minute;
    local.tm_sec = civil.second;
    local.tm_isdst = -1;
    // -1 is also the valid result one second before the epoch, so it counts as failure only
    // outside 1969; tm_gmtoff, filled in by mktime, is a POSIX extension of struct tm.
    if (std::mktime(&local) == static_cast<std::time_t>(-1) && local.tm_year != 69) return std::nullopt;
    return local.tm_gmtoff;
}

std::optional<double> ToDateTime(const CivilDateTime& civil) {
    const auto stamp = CivilToTimestamp(civil);
    if (!stamp) return std::nullopt;
    return TimestampToDateTime(*stamp);
}

// Reads `count` digits at `pos`.
std::optional<int> Digits(std::string_view text, std::size_t pos, int count) {
    // Fails when the text is too short or any character is not a digit; Digits("2020-05", 5, 2)
    // gives 5.
    if (pos + static_cast<std::size_t>(count) > text.size()) return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[pos + static_cast<std::size_t>(i)];
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

std::string DoubleQuotedValue(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A lone backslash at the end is kept as it is.
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char e = text[++i];
        int hexDigits = 0;
        switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '0': out += '\0'; break;
        // YAML's \_ and \N stand for U+00A0 and U+0085, appended as UTF-8.
        case '_': rtf::AppendUtf8(out, 0xA0); break;
        case 'N': rtf::AppendUtf8(out, 0x85); break;
        case 'x': hexDigits = 2; break;
        case 'u': hexDigits = 4; break;
        case 'U': hexDigits = 8; break;
        // Any other escaped character, such as a quote or a backslash, stands for itself.
        default: out += e;
        }
        if (hexDigits > 0 && i + static_cast<std::size_t>(hexDigits) < text.size() + 1) {
            const std::string hex(text.substr(i + 1, static_cast<std::size_t>(hexDigits)));
            rtf::AppendUtf8(out, static_cast<char32_t>(std::strtoul(hex.c_str(), nullptr, 16)));
            i += static_cast<std::size_t>(hexDigits);
        }
    }
    return out;
}

// One YAML scalar as written on a line: quoted or plain.
std::string ScalarValue(std::string_view text) {
    text = Trimmed(text);
    // The value runs to the last double quote, so a comment after the closing quote is ignored:
    // "\"a\" # note" gives a.
    if (text.size() >= 2 && text.front() == '"') {
        const std::size_t end = text.rfind('"');
        return DoubleQuotedValue(text.substr(1, end > 0 ? end - 1 : 0));
    }
    if (text.size() >= 2 && text.front() == '\'') {
        std::string out;
        const std::size_t end = text.rfind('\'');
        const std::string_view inner = text.substr(1, end > 0 ? end - 1 : 0);
        for (std::size_t i = 0; i < inner.size(); ++i) {
            out += inner[i];
            // Two single quotes inside a single-quoted value stand for one.
            if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
        }
        return out;
    }
    // A plain value ends before " #", where a YAML comment starts: "draft # later" gives draft.
    if (const std::size_t comment = text.find(" #"); comment != std::string_view::npos) {
        text = Trimmed(text.substr(0, comment));
    }
    return std::string(text);
}

// "[a, "b, c"]": the items of a flow list, quotes respected.
std::vector<std::string> FlowList(std::string_view text) {
    std::vector<std::string> items;
    text = Trimmed(text);
    // Drops the first and last characters as the brackets without checking them; ReadFrontMatter
    // passes only values that start with '['.
    text = text.substr(1, text.size() >= 2 ? text.size() - 2 : 0);
    std::size_t start = 0;
    char quote = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // A comma taken to stand after the end closes the last item.
        const char c = i < text.size() ? text[i] : ',';
        if (quote) {
            // Inside double quotes a backslash skips the next character, so an escaped quote does
            // not end the item.
            if (c == '\\' && quote == '"') ++i;
            else if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ',') {
            const std::string_view item = Trimmed(text.substr(start, i - start));
            // Empty items, such as after a trailing comma, are skipped.
            if (!item.empty()) items.push_back(ScalarValue(item));
            start = i + 1;
        }
    }
    return items;
}

}  // namespace

std::string EscapeInline(std::string_view text, bool atLineStart) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The line start lasts only until the first character is kept, as out is empty until then.
        const bool lineStart = atLineStart && out.empty();
        if (lineStart && (c == ' ' || c == '\t')) continue;  // would indent the block
        // Control characters other than tab, and DEL, are dropped.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') continue;
        if (c == 0x7f) continue;
        // "@name" is a citation to readers that know them; "1.", "1)", "a."
        // or "iv)" opening a line starts an ordered list, and "(a)" one too.
        const bool citation = c == '@' && i + 1 < text.size() && (IsAsciiAlnum(text[i + 1]) || text[i + 1] == '_') &&
                              (i == 0 || !IsAsciiAlnum(text[i - 1]));
        // A '.' or ')' is escaped when all that was kept before it is one to nine digits, or one
        // to nine letters: "12." becomes "12\." and "iv)" becomes "iv\)". A '(' is escaped only as
        // the first character kept.
        const bool listMarker =
            atLineStart && ((c == '(' && lineStart) || ((c == '.' || c == ')') && !out.empty() && out.size() <= 9 &&
                                                        (std::all_of(out.begin(), out.end(), IsDigit) ||
                                                         std::all_of(out.begin(), out.end(), IsAsciiAlpha))));
        // The backslash goes before the character: "#Tag" at a line start becomes "\#Tag", and
        // "a*b" anywhere becomes "a\*b".
        if (AlwaysEscaped(c) || (lineStart && EscapedAtLineStart(c)) || citation || listMarker) out += '\\';
        out += c;
    }
    return out;
}

std::string YamlQuoted(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // The C1 controls are not printable in YAML.
            const auto code = static_cast<unsigned char>(text[++i]);
            out += "\\x";
            out += kHex[code >> 4];
            out += kHex[code & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

std::string IsoDateTime(double dateTime) {
    // Empty when the value has no timestamp or civil time; the export then leaves the date out of
    // the front matter.
    const auto stamp = DateTimeToTimestamp(dateTime);
    if (!stamp) return {};
    const auto civil = TimestampToCivil(*stamp);
    if (!civil) return {};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", civil->year, civil->month, civil->day,
                  civil->hour, civil->minute, civil->second);
    std::string out = buffer;
    // Milliseconds are written only when non-zero, as three digits.
    if (civil->millisecond != 0) {
        std::snprintf(buffer, sizeof buffer, ".%03d", civil->millisecond);
        out += buffer;
    }
    // The offset is the machine zone's at that local time, so summer and winter dates can differ;
    // an unknown offset counts as zero and is written as Z.
    const long offset = LocalOffset(*civil).value_or(0);
    if (offset == 0) return out + "Z";
    // Seconds east become whole minutes: 7200 gives "+02:00" and -16200 gives "-04:30".
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    out += offset < 0 ? '-' : '+';
    out += TwoDigits(static_cast<int>(minutes / 60)) + ":" + TwoDigits(static_cast<int>(minutes % 60));
    return out;
}

std::optional<double> ParseIsoDateTime(std::string_view text) {
    text = Trimmed(text);
    // A value still wrapped in matching single or double quotes is unwrapped.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
        text = text.substr(1, text.size() - 2);
    }
    const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    // Digits succeeding at offset 8 means at least ten characters, so indexes 4 and 7 are in
    // range.
    if (!year || !month || !day || text[4] != '-' || text[7] != '-') return std::nullopt;
    CivilDateTime civil{*year, *month, *day, 0, 0, 0, 0};
    std::size_t pos = 10;
    // A T, t or space after the date opens the time; hours and minutes are then required, and
    // seconds and a fraction are optional.
    if (pos < text.size() && (text[pos] == 'T' || text[pos] == 't' || text[pos] == ' ')) {
        const auto hour = Digits(text, pos + 1, 2), minute = Digits(text, pos + 4, 2);
        if (!hour || !minute || text[pos + 3] != ':') return std::nullopt;
        civil.hour = *hour;
        civil.minute = *minute;
        pos += 6;
        if (pos < text.size() && text[pos] == ':') {
            const auto second = Digits(text, pos + 1, 2);
            if (!second) return std::nullopt;
            civil.second = *second;
            pos += 3;
            if (pos < text.size() && text[pos] == '.') {
                std::size_t end = pos + 1;
                int scale = 100;
                // Fraction digits add 100, 10 and 1 times their value; digits after the third add
                // zero, as scale reaches 0, so ".12345" gives 123 milliseconds.
                while (end < text.size() && IsDigit(text[end])) {
                    civil.millisecond += (text[end] - '0') * scale;
                    scale /= 10;
                    ++end;
                }
                pos = end;
            }
        }
    }
    while (pos < text.size() && text[pos] == ' ') ++pos;
    // A time with no zone is taken as already local.
    if (pos == text.size()) return ToDateTime(civil);
    long offset = 0;
    if (text[pos] == 'Z' || text[pos] == 'z') {
        ++pos;
    } else if (text[pos] == '+' || text[pos] == '-') {
        const auto hours = Digits(text, pos + 1, 2);
        if (!hours) return std::nullopt;
        std::size_t after = pos + 3;
        if (after < text.size() && text[after] == ':') ++after;
        const auto minutes = Digits(text, after, 2);
        // The minutes and their colon are optional, so "+02", "+0200" and "+02:00" all give 7200
        // seconds; a '-' makes the offset negative.
        offset = (*hours * 60L + minutes.value_or(0)) * 60L * (text[pos] == '-' ? -1 : 1);
        pos = minutes ? after + 2 : after;
    } else {
        return std::nullopt;
    }
    // Anything left after the zone, or a civil time the store rejects, fails the parse.
    if (pos != text.size() || !CivilToTimestamp(civil)) return std::nullopt;
    // Into the machine's zone, as the diary keeps local times.
    std::tm utc{};
    utc.tm_year = civil.year - 1900;
    utc.tm_mon = civil.month - 1;
    utc.tm_mday = civil.day;
    utc.tm_hour = civil.hour;
    utc.tm_min = civil.minute;
    utc.tm_sec = civil.second;
    // timegm reads the fields as UTC, and subtracting the offset gives the instant: 10:00+02:00
    // becomes 08:00 UTC, which localtime_r turns into machine-local fields. The milliseconds carry
    // over unchanged.
    const std::time_t instant = timegm(&utc) - offset;
    std::tm local{};
    if (localtime_r(&instant, &local) == nullptr) return std::nullopt;
    return ToDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                       civil.millisecond});
}

std::optional<double> DateInFileName(std::string_view name) {
    for (std::size_t i = 0; i + 8 <= name.size(); ++i) {
        // A candidate starts only at a digit that follows no digit, so no date is read from inside
        // a longer number.
        if (!IsDigit(name[i]) || (i > 0 && IsDigit(name[i - 1]))) continue;
        CivilDateTime civil{};
        std::size_t pos = 0;
        const auto year = Digits(name, i, 4);
        if (!year) continue;
        const char separator = i + 4 < name.size() ? name[i + 4] : '\0';
        // With a separator the date is YYYY-MM-DD with the same separator twice, as in
        // "2020_05_01"; otherwise it is YYYYMMDD.
        if (separator == '-' || separator == '_' || separator == '.') {
            const auto month = Digits(name, i + 5, 2), day = Digits(name, i + 8, 2);
            if (!month || !day || name[i + 7] != separator) continue;
            civil = {*year, *month, *day, 0, 0, 0, 0};
            pos = i + 10;
        } else {
            const auto month = Digits(name, i + 4, 2), day = Digits(name, i + 6, 2);
            if (!month || !day) continue;
            civil = {*year, *month, *day, 0, 0, 0, 0};
            pos = i + 8;
        }
        // A digit right after the date means a longer number, so the search moves on.
        if (pos < name.size() && IsDigit(name[pos])) continue;
        // Years below 1000, and dates the store cannot convert, are rejected.
        if (*year < 1000 || !CivilToTimestamp(civil)) continue;
        // An optional time: "08.15", "08:15", "0815", seconds after it.
        if (pos < name.size() && (name[pos] == ' ' || name[pos] == 'T' || name[pos] == '_' || name[pos] == '-')) {
            const std::size_t at = pos + 1;
            CivilDateTime timed = civil;
            const auto hour = Digits(name, at, 2);
            std::size_t next = at + 2;
            std::optional<int> minute;
            char timeSeparator = 0;
            if (hour && next < name.size() && (name[next] == '.' || name[next] == ':' || name[next] == '-')) {
                timeSeparator = name[next];
                minute = Digits(name, next + 1, 2);
                next += 3;
            } else if (hour) {
                minute = Digits(name, next, 2);
                next += 2;
            }
            // A time counts only if no digit follows the minutes; seconds are read only after the
            // same separator again, as in "08.15.30".
            if (hour && minute && (next >= name.size() || !IsDigit(name[next]))) {
                timed.hour = *hour;
                timed.minute = *minute;
                if (timeSeparator && next < name.size() && name[next] == timeSeparator) {
                    if (const auto second = Digits(name, next + 1, 2)) timed.second = *second;
                }
                // A time the store rejects leaves the plain date.
                if (CivilToTimestamp(timed)) civil = timed;
            } else if (hour && minute && !timeSeparator) {
                if (const auto second = Digits(name, next, 2);
                    second && (next + 2 >= name.size() || !IsDigit(name[next + 2]))) {
                    timed.hour = *hour;
                    timed.minute = *minute;
                    timed.second = *second;
                    if (CivilToTimestamp(timed)) civil = timed;
                }
            }
        }
        // The first date found is returned.
        return ToDateTime(civil);
    }
    return std::nullopt;
}

std::string SafeFileStem(std::string_view text, std::size_t maxBytes) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool refused = u < 0x20 || u == 0x7f || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
                             c == '"' || c == '<' || c == '>' || c == '|';
        // Control characters become spaces and other refused characters underscores; leading and
        // repeated spaces are dropped, so "a:b  c" gives "a_b c".
        const char kept = refused ? (u < 0x20 ? ' ' : '_') : c;
        if (kept == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += kept;
    }
    if (out.size() > maxBytes) {
        std::size_t cut = maxBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.erase(cut);
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
    // A leading dot hides the file.
    if (!out.empty() && out.front() == '.') out.front() = '_';
    // A name that ends up empty, such as "..." or all spaces, becomes "Untitled".
    return out.empty() ? std::string("Untitled") : out;
}

// Tries the stem, then "stem (2)", "stem (3)" and so on, until the lower-cased name is new to this
// object; "Walk.md" and "walk.md" count as the same, and the name returned keeps its case.
std::string UniqueNames::Take(const std::string& stem, const std::string& extension) {
    for (int number = 1;; ++number) {
        std::string name = stem;
        if (number > 1) name.append(" (").append(std::to_string(number)).append(")");
        name += extension;
        std::string folded = name;
        std::transform(folded.begin(), folded.end(), folded.begin(),
                       [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        if (taken_.insert(folded).second) return name;
    }
}

std::string WriteFrontMatter(const FrontMatter& matter) {
    std::string out = "---\n";
    if (matter.title) out += "title: " + YamlQuoted(*matter.title) + "\n";
    // The date goes in unquoted, as IsoDateTime writes it.
    if (matter.date) out += "date: " + *matter.date + "\n";
    auto list = [&out](const char* key, const std::vector<std::string>& items) {
        // An empty list writes no key at all.
        if (items.empty()) return;
        out += key;
        out += ":\n";
        for (const std::string& item : items) out += "  - " + YamlQuoted(item) + "\n";
    };
    list("attachments", matter.attachments);
    list("dropped", matter.dropped);
    out += "---\n";
    return out;
}

SplitFile ReadFrontMatter(std::string_view text) {
    // Until front matter is found, the body is the whole text, any byte order mark included, and
    // the matter is empty.
    SplitFile split{{}, text};
    std::string_view rest = text;
    // A UTF-8 byte order mark before the opening --- is skipped.
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    auto takeLine = [&rest]() {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    };
    if (Trimmed(takeLine()) != "---") return split;
    std::vector<std::string_view> lines;
    for (;;) {
        // Text that ends before a closing --- or ... leaves the whole text as the body.
        if (rest.empty()) return split;  // never closed: not front matter
        const std::string_view line = takeLine();
        const std::string_view trimmed = Trimmed(line);
        if (trimmed == "---" || trimmed == "...") break;
        lines.push_back(line);
    }
    FrontMatter& matter = split.matter;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // Only top-level keys are read here: indented lines, comments and list items are skipped,
        // the items being taken by the key above them.
        if (line.empty() || line.front() == ' ' || line.front() == '#' || line.front() == '-') continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = Trimmed(line.substr(0, colon));
        const std::string_view value = Trimmed(line.substr(colon + 1));
        std::vector<std::string> items;
        if (value.empty()) {
            // An empty value takes the "- " lines after it as a block list; a bare "-" gives an
            // empty item.
            while (i + 1 < lines.size()) {
                const std::string_view item = Trimmed(lines[i + 1]);
                if (!item.starts_with("- ") && item != "-") break;
                items.push_back(ScalarValue(item.substr(1)));
                ++i;
            }
        } else if (value.front() == '[') {
            items = FlowList(value);
        }
        // Unknown keys are ignored, a repeated key keeps its last value, and title and date need a
        // value on the same line.
        if (key == "title" && !value.empty()) matter.title = ScalarValue(value);
        else if (key == "date" && !value.empty()) matter.date = ScalarValue(value);
        else if (key == "attachments") matter.attachments = std::move(items);
        else if (key == "dropped") matter.dropped = std::move(items);
    }
    // The body starts after the closing line.
    split.body = rest;
    return split;
}

}  // namespace dovrel::markdown
