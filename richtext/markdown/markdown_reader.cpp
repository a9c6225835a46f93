/*
 * Reads Markdown and plain-text files into import entries. DocumentBuilder walks the cmark tree of
 * a Markdown text and writes it through one QTextCursor into a QTextDocument. It keeps running
 * counters of open formats, a stack of open lists and the source lines, so it can rebuild pipe
 * tables, which core cmark leaves as paragraphs, as QTextTables. Pictures are collected in a list
 * instead of being written into the text. EntryReader reads a file's bytes, decodes them and picks
 * a reader by file kind; for Markdown it splits the body into attachment sections, renders each to
 * RTF through DocumentBuilder and loads the local pictures through the given PictureReader. Titles
 * and picture text go into records as Windows-1252 bytes.
 */
#include "richtext/markdown/markdown_reader.h"

#include <cmark.h>
#include <sys/stat.h>

#include <QFont>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "export/markdown/markdown_text.h"
#include "import/journal_files.h"
#include "richtext/code_page.h"
#include "richtext/document_properties.h"
#include "richtext/rtf.h"
#include "store/date_time.h"

namespace dovrel::richtext {
namespace {

namespace fs = std::filesystem;

// The editor's own font for new text, and heading sizes by level.
constexpr double kBodyPoints = 8;
// Indexed by heading level minus one: a level-3 heading is 12 points and a level-6 heading is 9.
constexpr double kHeadingPoints[] = {16, 14, 12, 11, 10, 9};
// The longest title the title boxes hold.
constexpr qsizetype kMaxTitle = 100;
// A title made of a journal day's first line is cut at a word near this.
constexpr qsizetype kMaxJournalTitle = 60;

// Lets unique_ptr free a cmark tree; freeing the root frees every node under it.
struct NodeDeleter {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};
// Frees an iterator; the nodes it walked stay owned by their tree.
struct IterDeleter {
    void operator()(cmark_iter* iter) const { cmark_iter_free(iter); }
};
using Node = std::unique_ptr<cmark_node, NodeDeleter>;

// Core CommonMark only, with no table extension, so a pipe table arrives as an ordinary paragraph
// and TryTable has to rebuild it from the source lines.
Node Parse(std::string_view text) { return Node(cmark_parse_document(text.data(), text.size(), CMARK_OPT_DEFAULT)); }

QString Literal(cmark_node* node) { return QString::fromUtf8(cmark_node_get_literal(node)); }

// Splits at '\n' and drops one trailing '\r', so index i holds cmark's line i + 1. The <= lets a
// final newline yield a last empty line: "a\nb\n" gives "a", "b" and "". Empty text gives one
// empty line.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

// "| --- | :-: |": the line under a pipe table's header.
bool IsDelimiterRow(std::string_view line) {
    // Every character must be a dash, pipe, colon or blank, and at least one dash and one pipe
    // must appear. "| --- |" passes, but a plain "---" rule does not.
    bool dash = false;
    for (const char c : line) {
        if (c == '-') dash = true;
        else if (c != '|' && c != ':' && c != ' ' && c != '\t') return false;
    }
    return dash && line.find('|') != std::string_view::npos;
}

// A pipe table row's cells, "\|" kept inside a cell.
std::vector<std::string> Cells(std::string_view line) {
    // Splits at each unescaped pipe without trimming. "| a | b\|c |" gives "", " a ", " b|c " and
    // "" before the outer blanks are dropped. cmark later drops the spaces when the cell is
    // parsed.
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (line[i] == '|') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    cells.push_back(cell);
    auto blank = [](const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; };
    // At most one blank cell is dropped at each end, the one an outer pipe makes. A row written
    // without outer pipes keeps its first and last cells.
    if (!cells.empty() && blank(cells.front())) cells.erase(cells.begin());
    if (!cells.empty() && blank(cells.back())) cells.pop_back();
    return cells;
}

// Writes one Markdown text into a QTextDocument through a single cursor. Walk changes counters and
// flags on enter and exit events, and CharFormat reads them at each insert. All block creation
// goes through NewBlock, so the document's initial empty block and the block after a table are
// filled instead of being followed by new ones.
class DocumentBuilder {
public:
    // Sets Verdana at kBodyPoints as the default font. Writing starts from the cursor at the
    // document's start, and pictures are appended to the caller's vector.
    DocumentBuilder(QTextDocument& document, std::vector<LinkedPicture>& pictures)
        : document_(document),
          pictures_(pictures),
          cursor_(&document) {
        QFont font(QStringLiteral("Verdana"));
        font.setPointSizeF(kBodyPoints);
        document_.setDefaultFont(font);
    }

    // source_ holds views into markdown, so they are valid only while Build runs; TryTable is
    // their only reader.
    void Build(std::string_view markdown) {
        source_ = Lines(markdown);
        const Node root = Parse(markdown);
        Walk(root.get());
    }

private:
    // Container nodes give an enter and an exit event; leaves such as text and code blocks give
    // only an enter. Format nodes raise a counter on enter and lower it on exit, so nested spans
    // of one kind close correctly: in "**a <b>b</b> c**" bold_ goes 1, 2, 1 and "c" stays bold.
    void Walk(cmark_node* root) {
        std::unique_ptr<cmark_iter, IterDeleter> iter(cmark_iter_new(root));
        for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
            cmark_node* node = cmark_iter_get_node(iter.get());
            const bool enter = event == CMARK_EVENT_ENTER;
            switch (cmark_node_get_type(node)) {
            case CMARK_NODE_PARAGRAPH:
                // When TryTable writes the paragraph as a table, resetting the iterator to the
                // paragraph's exit skips its inline children.
                if (enter && TryTable(node)) {
                    cmark_iter_reset(iter.get(), node, CMARK_EVENT_EXIT);
                } else if (enter) {
                    StartParagraph();
                }
                break;
            case CMARK_NODE_HEADING:
                if (enter) {
                    StartParagraph();
                    // Clamping keeps the size table from being indexed out of range.
                    const int level = std::clamp(cmark_node_get_heading_level(node), 1, 6);
                    heading_ = kHeadingPoints[level - 1];
                } else {
                    // Zero returns CharFormat to body size and weight for what follows.
                    heading_ = 0;
                }
                break;
            case CMARK_NODE_CODE_BLOCK:
            case CMARK_NODE_HTML_BLOCK: {
                // Each non-empty line becomes its own paragraph in the current format; blank lines
                // inside the block are dropped.
                const QString text = Literal(node);
                for (const QString& line : text.split(QLatin1Char('\n'))) {
                    if (line.isEmpty()) continue;
                    StartParagraph();
                    Insert(line);
                }
                break;
            }
            case CMARK_NODE_LIST:
                // Each list gets a slot whose QTextList is made by its first item paragraph.
                // Popping on exit lets the next item of an outer list join the outer QTextList
                // again.
                if (enter) lists_.push_back({node, nullptr});
                else lists_.pop_back();
                break;
            case CMARK_NODE_ITEM:
                // The next StartParagraph consumes this flag, so only an item's first paragraph
                // joins the list; later paragraphs of the same item are plain blocks.
                if (enter) itemStarts_ = true;
                break;
            case CMARK_NODE_TEXT:
            case CMARK_NODE_CODE: Insert(Literal(node)); break;
            case CMARK_NODE_SOFTBREAK: Insert(QStringLiteral(" ")); break;
            case CMARK_NODE_LINEBREAK: Insert(QString(QChar::LineSeparator)); break;
            case CMARK_NODE_EMPH: italic_ += enter ? 1 : -1; break;
            case CMARK_NODE_STRONG: bold_ += enter ? 1 : -1; break;
            // Links don't nest in CommonMark, so one href is enough; clearing it on exit ends the
            // anchor.
            case CMARK_NODE_LINK: href_ = enter ? QString::fromUtf8(cmark_node_get_url(node)) : QString(); break;
            case CMARK_NODE_HTML_INLINE:
                // Raw inline HTML comes as one node per tag, so <u>text</u> arrives as two nodes
                // around the text.
                Tag(QString::fromUtf8(cmark_node_get_literal(node)).trimmed().toLower());
                break;
            case CMARK_NODE_IMAGE:
                if (enter) {
                    // Only the picture's data is kept. Resetting to the image's exit skips its
                    // alt-text children, so "Before ![x](p.png) after" is written as "Before
                    // after".
                    pictures_.push_back({cmark_node_get_url(node), AltText(node), cmark_node_get_title(node)});
                    cmark_iter_reset(iter.get(), node, CMARK_EVENT_EXIT);
                }
                break;
            default: break;
            }
        }
    }

    // The alt text as written, hard breaks as CR LF.
    static std::string AltText(cmark_node* image) {
        // Walks only the image's subtree. Emphasis marks drop out and a hard break becomes CR LF:
        // alt text "A *dot*", a backslash break and "below" give "A dot", CR LF, "below".
        std::string text;
        std::unique_ptr<cmark_iter, IterDeleter> iter(cmark_iter_new(image));
        for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
            cmark_node* node = cmark_iter_get_node(iter.get());
            if (event != CMARK_EVENT_ENTER) continue;
            const auto type = cmark_node_get_type(node);
            if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE) text += cmark_node_get_literal(node);
            else if (type == CMARK_NODE_LINEBREAK) text += "\r\n";
            else if (type == CMARK_NODE_SOFTBREAK) text += " ";
        }
        return text;
    }

    // Takes a trimmed, lower-cased tag. The name runs from after "<" or "</" to the first ">" or
    // space, so "<br />" gives "br" and "<br/>" gives "br/". Known names move the same counters as
    // Markdown emphasis, so a closing tag undoes its opening one; unknown tags are ignored.
    void Tag(const QString& tag) {
        const bool closing = tag.startsWith(QLatin1String("</"));
        const QString name = tag.mid(closing ? 2 : 1).section(QLatin1Char('>'), 0, 0).section(QLatin1Char(' '), 0, 0);
        const int step = closing ? -1 : 1;
        if (name == QLatin1String("u")) underline_ += step;
        else if (name == QLatin1String("s") || name == QLatin1String("del")) strike_ += step;
        else if (name == QLatin1String("sup")) super_ += step;
        else if (name == QLatin1String("sub")) sub_ += step;
        else if (name == QLatin1String("strong") || name == QLatin1String("b")) bold_ += step;
        else if (name == QLatin1String("em") || name == QLatin1String("i")) italic_ += step;
        else if (name == QLatin1String("br") || name == QLatin1String("br/")) Insert(QString(QChar::LineSeparator));
    }

    // Built fresh from the current state for every insert. Headings are always bold at their
    // level's size, and superscript wins when both super and sub are open.
    QTextCharFormat CharFormat() const {
        QTextCharFormat format;
        format.setFontPointSize(heading_ > 0 ? heading_ : kBodyPoints);
        format.setFontWeight(bold_ > 0 || heading_ > 0 ? QFont::Bold : QFont::Normal);
        format.setFontItalic(italic_ > 0);
        format.setFontUnderline(underline_ > 0);
        format.setFontStrikeOut(strike_ > 0);
        if (super_ > 0) format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (sub_ > 0) format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        if (!href_.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(href_);
        }
        return format;
    }

    // If no block has been started yet, this opens one first, so text always lands in a block.
    void Insert(const QString& text) {
        if (!started_) StartParagraph();
        cursor_.insertText(text, CharFormat());
    }

    // While started_ is false, the document's initial empty block is taken instead of inserting a
    // new one; reuseBlock_ does the same for the block after a table. Each block then gets a
    // default block format, so the previous block's settings do not carry over.
    void NewBlock() {
        if (!started_) {
            started_ = true;
        } else if (reuseBlock_) {
            reuseBlock_ = false;
        } else {
            cursor_.insertBlock(QTextBlockFormat(), CharFormat());
        }
        cursor_.setBlockFormat(QTextBlockFormat());
    }

    // Opens a block and, right after an item starts, makes it a list item. The first item creates
    // the QTextList: ordered lists are decimal, and bullet lists use disc at odd depth and circle
    // at even depth, with the depth as the indent. "- one" then "  - inner" gives disc at indent 1
    // and circle at indent 2. A start other than 1, as in "3. three", goes into
    // kListStartProperty.
    void StartParagraph() {
        NewBlock();
        if (lists_.empty() || !itemStarts_) return;
        itemStarts_ = false;
        OpenList& open = lists_.back();
        if (open.list == nullptr) {
            QTextListFormat format;
            const bool ordered = cmark_node_get_list_type(open.node) == CMARK_ORDERED_LIST;
            format.setStyle(ordered ? QTextListFormat::ListDecimal
                                    : (lists_.size() % 2 ? QTextListFormat::ListDisc : QTextListFormat::ListCircle));
            format.setIndent(static_cast<int>(lists_.size()));
            const int start = ordered ? cmark_node_get_list_start(open.node) : 1;
            if (start != 1) format.setProperty(kListStartProperty, start);
            open.list = cursor_.createList(format);
        } else {
            // Later items join the list already made for this node.
            open.list->add(cursor_.block());
        }
    }

    // A paragraph that is a pipe table: a header row, the delimiter row and
    // the body rows, each cell read as Markdown of its own.
    bool TryTable(cmark_node* paragraph) {
        // cmark line numbers are 1-based and inclusive, so the rows are source_[first - 1] to
        // source_[last - 1]. A one-line paragraph, or one whose lines fall outside source_, is not
        // a table.
        const int first = cmark_node_get_start_line(paragraph), last = cmark_node_get_end_line(paragraph);
        if (first < 1 || last - first < 1 || static_cast<std::size_t>(last) > source_.size()) return false;
        std::vector<std::string_view> rows(source_.begin() + first - 1, source_.begin() + last);
        // The header needs a pipe and the second line must be a delimiter row. That row only marks
        // the table and is removed before cells are read.
        if (!IsDelimiterRow(rows[1]) || rows[0].find('|') == std::string_view::npos) return false;
        rows.erase(rows.begin() + 1);
        std::vector<std::vector<std::string>> cells;
        std::size_t columns = 0;
        for (const std::string_view row : rows) {
            cells.push_back(Cells(row));
            // The widest row sets the column count, and shorter rows leave their last cells empty.
            // "| h\|1 | **h2** |", a delimiter row and "| c<br>d | e |" give a table of 2 rows and
            // 2 columns.
            columns = std::max(columns, cells.back().size());
        }
        // With no cells at all, the paragraph is written as ordinary text instead.
        if (columns == 0) return false;
        // Goes through NewBlock like any paragraph, so a table at the start uses the document's
        // initial block and one after another table uses that table's trailing block.
        NewBlock();
        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setCellPadding(2);
        format.setCellSpacing(0);
        QTextTable* table = cursor_.insertTable(static_cast<int>(cells.size()), static_cast<int>(columns), format);
        for (std::size_t row = 0; row < cells.size(); ++row) {
            for (std::size_t column = 0; column < cells[row].size(); ++column) {
                // Each cell is parsed as its own Markdown and written from the cell's first
                // position. lists_ and started_ are set aside during the walk and restored after
                // it, so the cell sees no open list and the outer state is left as it was.
                cursor_ = table->cellAt(static_cast<int>(row), static_cast<int>(column)).firstCursorPosition();
                const Node cell = Parse(cells[row][column]);
                const bool wasStarted = started_;
                started_ = true;
                std::vector<OpenList> lists;
                lists.swap(lists_);
                WalkInline(cell.get());
                lists.swap(lists_);
                started_ = wasStarted;
            }
        }
        // Qt keeps a block after a table. The cursor moves into it, and reuseBlock_ makes the next
        // paragraph fill that block instead of leaving an empty line before it.
        cursor_.setPosition(table->lastPosition() + 1);
        reuseBlock_ = true;
        return true;
    }

    // A cell's content on one line: its paragraphs' inlines one after the other.
    void WalkInline(cmark_node* root) {
        // Writes straight through the cursor and never through NewBlock, so a cell stays one
        // block. Only the text and inline formats handled here are kept; breaks between a cell's
        // paragraphs are not written.
        std::unique_ptr<cmark_iter, IterDeleter> iter(cmark_iter_new(root));
        for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
            cmark_node* node = cmark_iter_get_node(iter.get());
            const bool enter = event == CMARK_EVENT_ENTER;
            switch (cmark_node_get_type(node)) {
            case CMARK_NODE_TEXT:
            case CMARK_NODE_CODE: cursor_.insertText(Literal(node), CharFormat()); break;
            case CMARK_NODE_SOFTBREAK: cursor_.insertText(QStringLiteral(" "), CharFormat()); break;
            case CMARK_NODE_EMPH: italic_ += enter ? 1 : -1; break;
            case CMARK_NODE_STRONG: bold_ += enter ? 1 : -1; break;
            case CMARK_NODE_LINK: href_ = enter ? QString::fromUtf8(cmark_node_get_url(node)) : QString(); break;
            case CMARK_NODE_HTML_INLINE: {
                const QString tag = Literal(node).trimmed().toLower();
                // Any tag starting with "<br" becomes a line separator, so "c<br>d" gives two
                // lines in one cell; other tags go to Tag for their counters.
                if (tag.startsWith(QLatin1String("<br")))
                    cursor_.insertText(QString(QChar::LineSeparator), CharFormat());
                else Tag(tag);
                break;
            }
            default: break;
            }
        }
    }

    // One open Markdown list and the QTextList made for it; list stays null until the list's first
    // item paragraph is written.
    struct OpenList {
        cmark_node* node = nullptr;
        QTextList* list = nullptr;
    };

    QTextDocument& document_;
    std::vector<LinkedPicture>& pictures_;
    QTextCursor cursor_;
    std::vector<std::string_view> source_;
    std::vector<OpenList> lists_;
    bool itemStarts_ = false;
    bool started_ = false;
    bool reuseBlock_ = false;
    // Point size of the heading being written, or 0 outside headings.
    double heading_ = 0;
    // Counts of open spans; a format is on while its count is above zero.
    int bold_ = 0, italic_ = 0, underline_ = 0, strike_ = 0, super_ = 0, sub_ = 0;
    QString href_;
};

// Decodes the whole text as strict UTF-8. On any invalid sequence it starts over and maps every
// byte through Windows-1252, so no text mixes the two.
QString DecodeText(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError()) return text;
    // Not UTF-8: older files are Windows-1252.
    text.clear();
    for (const char c : bytes) text += QChar(Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return text;
}

// UTF-8 as record text: a character Windows-1252 lacks becomes "?".
std::string RecordText(const QString& text, qsizetype limit = -1) {
    // Each UTF-16 unit becomes one Windows-1252 byte, or '?' when it has none: "café" gives four
    // bytes. The limit cuts in UTF-16 units before mapping, so a limit of 100 gives at most 100
    // bytes.
    std::string out;
    for (const QChar c : limit < 0 ? text : text.left(limit)) {
        const int byte = UnicodeToCp1252(c.unicode());
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}
std::string RecordText(const std::string& utf8, qsizetype limit = -1) {
    // Takes UTF-8, as front matter, headings and picture text hold it.
    return RecordText(QString::fromStdString(utf8), limit);
}

// Reads the file whole in binary, so encoding and line endings reach DecodeText unchanged. Failure
// to open and a stream error each become an ImportError naming the file.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw importer::ImportError("\"" + file.string() + "\" cannot be read.");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw importer::ImportError("\"" + file.string() + "\" cannot be read.");
    return bytes.str();
}

// Converts the modification time to local time; tm counts years from 1900 and months from 0, hence
// the corrections. Returns nullopt when stat or the conversion fails, and callers then use the
// current time.
std::optional<double> ModificationDate(const fs::path& file) {
    struct stat status {};
    if (stat(file.c_str(), &status) != 0) return std::nullopt;
    const std::time_t seconds = status.st_mtime;
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
    return DateTimeOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

// The text of the first heading, if any.
std::optional<std::string> FirstHeading(std::string_view markdown) {
    // Returns at the exit of the first heading of any level, joining its text and code spans
    // without emphasis marks: "# A *b*" gives "A b". A heading with no text gives an empty string,
    // not nullopt.
    const Node root = Parse(markdown);
    std::unique_ptr<cmark_iter, IterDeleter> iter(cmark_iter_new(root.get()));
    cmark_node* heading = nullptr;
    std::string text;
    for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iter.get());
        const auto type = cmark_node_get_type(node);
        if (type == CMARK_NODE_HEADING) {
            if (event == CMARK_EVENT_EXIT) return text;
            heading = node;
        } else if (heading && event == CMARK_EVENT_ENTER && (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE)) {
            text += cmark_node_get_literal(node);
        }
    }
    return std::nullopt;
}

// One part of a file: its attachment title, and a view into the body that is valid only while the
// body string lives.
struct Section {
    std::string title;  // UTF-8; empty for the text before the first one
    std::string_view text;
};

// Splits a file the export wrote at the "## <title>" lines of its
// attachments, in the order its front matter lists them.
std::vector<Section> SplitAttachments(std::string_view body, const std::vector<std::string>& titles) {
    // Starts with one untitled section covering the whole body. Each match ends the current
    // section just before the heading line and starts a new one just after it. With titles Notes
    // and Photo, "intro\n## Notes\nabc\n## Photo\nx" gives "intro\n", "abc\n" and "x". Titles are
    // matched only in order, so if Notes is missing, Photo is never looked for.
    std::vector<Section> sections{{std::string(), body}};
    std::size_t next = 0, offset = 0;
    while (offset < body.size() && next < titles.size()) {
        std::size_t end = body.find('\n', offset);
        if (end == std::string_view::npos) end = body.size();
        std::string_view line = body.substr(offset, end - offset);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The title is compared in the escaped form EscapeInline gives, so titles with Markdown
        // characters still match their heading line.
        if (line == "## " + markdown::EscapeInline(titles[next])) {
            const char* start = sections.back().text.data();
            sections.back().text = std::string_view(start, static_cast<std::size_t>(body.data() + offset - start));
            // min keeps the start in range when the heading is the last line with no newline after
            // it, which gives an empty section.
            sections.push_back({titles[next++], body.substr(std::min(end + 1, body.size()))});
        }
        offset = end + 1;
    }
    return sections;
}

// True for empty text too.
bool Blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Holds references to the path and the picture reader, so it must not outlive them; ReadImportFile
// makes one and calls Read at once.
class EntryReader {
public:
    EntryReader(const fs::path& file, const PictureReader& readPicture) : file_(file), readPicture_(readPicture) {}

    // The size limit is checked on the raw bytes before decoding. The kind is chosen from the path
    // and the first 64 bytes of the decoded UTF-8 text; Markdown, and any kind not listed, is read
    // as Markdown.
    std::vector<importer::ImportedEntry> Read() {
        const std::string bytes = ReadBytes(file_);
        if (bytes.size() > kMaxDocumentBytes) {
            throw importer::ImportError("\"" + file_.string() + "\" is larger than " +
                                        MaxDocumentSizeText().toStdString() + ", the largest text Dovrel reads.");
        }
        const std::string text = DecodeText(bytes).toStdString();
        switch (importer::KindOfFile(file_, std::string_view(text).substr(0, 64))) {
        case importer::FileKind::kRedNotebookMonth: return ReadMonth(text);
        case importer::FileKind::kZimPage: return {FromJournal(importer::ReadZimPage(text, file_))};
        case importer::FileKind::kPlainText: return {ReadText(text, true)};
        case importer::FileKind::kMarkdown: break;
        }
        return {ReadText(text, false)};
    }

private:
    // Front matter title first, then the first heading (plain text skips this, since its '#' lines
    // are not headings), then the file name without extension.
    std::string ChooseTitle(const markdown::FrontMatter& matter, std::string_view body, bool plain) const {
        if (matter.title) {
            return *matter.title;
        }
        if (!plain) {
            if (const std::optional<std::string> heading = FirstHeading(body)) {
                return *heading;
            }
        }
        return file_.stem().string();
    }

    // A front matter date that does not parse stops the file's import instead of falling back.
    // Without one, the order is a date in the file name, then the modification time, then now.
    double ChooseDate(const markdown::FrontMatter& matter) const {
        if (matter.date) {
            const std::optional<double> date = markdown::ParseIsoDateTime(*matter.date);
            if (!date) {
                throw importer::ImportError("\"" + file_.string() + "\": the date \"" + *matter.date +
                                            "\" is not a date.");
            }
            return *date;
        }
        if (const std::optional<double> named = markdown::DateInFileName(file_.stem().string())) {
            return *named;
        }
        return ModificationDate(file_).value_or(NowDateTime());
    }

    // Plain text is not searched for front matter, so its body is the whole text and it yields a
    // single section. The first section receives the uncut title and cuts it again for its own
    // record.
    importer::ImportedEntry ReadText(const std::string& text, bool plain) {
        markdown::SplitFile split;
        split.body = text;
        if (!plain) {
            split = markdown::ReadFrontMatter(text);
        }
        importer::ImportedEntry entry;
        entry.source = file_;
        entry.date = ChooseDate(split.matter);
        const std::string title = ChooseTitle(split.matter, split.body, plain);
        entry.title = RecordText(title, kMaxTitle);
        for (const Section& section : SplitAttachments(split.body, split.matter.attachments)) {
            // Text before the first attachment heading is skipped only when blank, so an exported
            // file whose body starts at a heading yields no empty attachment.
            if (section.title.empty() && Blank(section.text)) {
                continue;
            }
            AddSection(entry, section.title.empty() ? title : section.title, section.text, plain);
        }
        return entry;
    }

    // The days of a RedNotebook month, "2019-03.txt".
    std::vector<importer::ImportedEntry> ReadMonth(const std::string& text) {
        // Year and month come from fixed places in the stem: "2019-03" gives 2019 and 3.
        const std::string name = file_.stem().string();
        std::vector<importer::ImportedEntry> entries;
        try {
            for (const importer::JournalEntry& day :
                 importer::ReadRedNotebookMonth(text, std::stoi(name.substr(0, 4)), std::stoi(name.substr(5, 2)))) {
                entries.push_back(FromJournal(day));
            }
        } catch (const importer::ImportError& e) {
            // Reader errors are rethrown with the file name in front.
            throw importer::ImportError("\"" + file_.string() + "\": " + e.what());
        }
        return entries;
    }

    // An entry of another journal program: its text, titled by its heading
    // or else by its first line.
    importer::ImportedEntry FromJournal(const importer::JournalEntry& journal) {
        importer::ImportedEntry entry;
        entry.source = file_;
        entry.date = journal.date ? *journal.date : ModificationDate(file_).value_or(NowDateTime());
        std::string title = journal.title.value_or(std::string());
        // Without a journal title, the Markdown is rendered and the first non-blank line of its
        // plain text is taken, so "# Day" gives "Day".
        if (title.empty()) {
            QTextDocument document;
            std::vector<LinkedPicture> pictures;
            MarkdownToDocument(journal.markdown, document, pictures);
            QString first = document.toPlainText().trimmed().section(QLatin1Char('\n'), 0, 0);
            // Over 60 characters, the line is cut at 60 and the text after its last space is
            // dropped, so the title ends on a whole word.
            if (first.size() > kMaxJournalTitle) {
                first = first.left(kMaxJournalTitle).section(QLatin1Char(' '), 0, -2);
            }
            title = first.toStdString();
        }
        entry.title = RecordText(title, kMaxTitle);
        AddSection(entry, title, journal.markdown, false);
        return entry;
    }

    // Plain text is set as it is in the editor's default font, and Markdown goes through
    // DocumentBuilder. A text attachment holding the document's RTF is added only when the text is
    // not blank. Each linked local picture is then read into an image attachment; plain text never
    // lists pictures.
    void AddSection(importer::ImportedEntry& entry, const std::string& title, std::string_view text, bool plain) {
        QTextDocument document;
        std::vector<LinkedPicture> pictures;
        if (plain) {
            QFont font(QStringLiteral("Verdana"));
            font.setPointSizeF(kBodyPoints);
            document.setDefaultFont(font);
            document.setPlainText(QString::fromStdString(std::string(text)));
        } else {
            DocumentBuilder(document, pictures).Build(text);
        }
        const bool hasText = !document.toPlainText().trimmed().isEmpty();
        if (hasText) {
            entry.attachments.push_back({rkText, RecordText(title, kMaxTitle), WriteRtf(document), {}, {}});
        }
        // A section that is one picture is that picture's attachment.
        const bool sectionIsPicture = !hasText && pictures.size() == 1;
        for (const LinkedPicture& picture : pictures) {
            if (picture.destination.find("://") != std::string::npos) {
                continue;  // not a local file
            }
            // The destination is percent-decoded, so "my%20dot.png" names "my dot.png", and a
            // relative path is taken from the Markdown file's folder.
            const QString decoded = QUrl::fromPercentEncoding(QByteArray::fromStdString(picture.destination));
            fs::path path(decoded.toStdString());
            if (path.is_relative()) {
                path = file_.parent_path() / path;
            }
            std::string jpeg;
            try {
                // Any exception from the reader ends the file's import as an ImportError naming
                // the file and the destination as written.
                jpeg = readPicture_(path);
            } catch (const std::exception& e) {
                throw importer::ImportError("\"" + file_.string() + "\": the picture \"" + picture.destination +
                                            "\" cannot be read: " + e.what());
            }
            // A lone picture takes the section's title; otherwise it takes its Markdown title,
            // else its file name without extension.
            const std::string pictureTitle =
                sectionIsPicture ? title : (!picture.title.empty() ? picture.title : path.stem().string());
            entry.attachments.push_back(
                {rkImage, RecordText(pictureTitle, kMaxTitle), {}, std::move(jpeg), RecordText(picture.description)});
        }
    }

    const fs::path& file_;
    const PictureReader& readPicture_;
};

}  // namespace

// Writes from the document's start and appends to pictures.
void MarkdownToDocument(std::string_view markdown, QTextDocument& document, std::vector<LinkedPicture>& pictures) {
    DocumentBuilder(document, pictures).Build(markdown);
}

std::vector<importer::ImportedEntry> ReadImportFile(const fs::path& file, const PictureReader& readPicture) {
    return EntryReader(file, readPicture).Read();
}

}  // namespace dovrel::richtext
