/*
 * Converts a QTextDocument into CommonMark, along with the names of features the output cannot
 * hold. MarkdownWriter first surveys every block to find the most common text size, to give larger
 * bold one-line paragraphs heading levels, and to note dropped features. It then walks the frame
 * tree, writing paragraphs, list items and pipe tables into one output string. Paragraph text is
 * split into styled runs and grouped by link address. Each group is written with emphasis
 * delimiters where CommonMark's flanking rules allow them, and with HTML tags otherwise. List
 * state carried from block to block decides nesting, markers and blank lines.
 */
#include "richtext/markdown/document_markdown.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "export/markdown/markdown_text.h"
#include "richtext/document_properties.h"
#include "richtext/rtf.h"

namespace dovrel::richtext {
namespace {

// Longer paragraphs are text set large, not headings.
constexpr int kMaxHeadingCharacters = 120;

// Character styles that have a Markdown or HTML form; equality decides whether neighbouring runs
// merge.
struct Style {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int vertical = 0;  // 1 superscript, -1 subscript
    QString href;

    bool Emphasis() const { return bold || italic; }
    bool Plain() const { return !bold && !italic && !underline && !strike && vertical == 0; }
    bool operator==(const Style&) const = default;
};

// A stretch of text in one style, or, with lineBreak set, a hard line break with no text.
struct Run {
    QString text;
    Style style;
    bool lineBreak = false;
};

// Unicode symbols count as punctuation here too.
bool IsPunctuation(QChar c) { return c.isPunct() || c.isSymbol(); }

// CommonMark's flanking rules: may `**` or `*` open before `first` with
// `before` on its left, and close after `last` with `after` on its right?
bool DelimitersFit(QChar before, QChar first, QChar last, QChar after) {
    // A neighbour that lets a punctuation-edged run take delimiters: nothing, white space or
    // punctuation. For example, bold "(x)" right after a letter fails this test.
    const auto open = [](QChar c) { return c.isNull() || c.isSpace() || IsPunctuation(c); };
    // Delimiters against white space cannot open or close, so such runs fall back to HTML tags.
    if (first.isSpace() || last.isSpace()) return false;
    if (IsPunctuation(first) && !open(before)) return false;
    if (IsPunctuation(last) && !open(after)) return false;
    return true;
}

std::string Utf8(const QString& text) { return text.toStdString(); }

// Percent-codes <, > and backslash so the address fits between the angle brackets of the
// destination. Control bytes are dropped; UTF-8 bytes of 0x80 and above pass unchanged.
std::string LinkDestination(const QString& href) {
    std::string out;
    for (const char c : Utf8(href)) {
        if (c == '<') out += "%3C";
        else if (c == '>') out += "%3E";
        else if (c == '\\') out += "%5C";
        else if (static_cast<unsigned char>(c) < 0x20) continue;
        else out += c;
    }
    return out;
}

class MarkdownWriter {
public:
    MarkdownWriter(const QTextDocument& document, int firstHeadingLevel)
        : document_(document),
          firstHeadingLevel_(firstHeadingLevel) {}

    // Survey has to run first: it sets bodySize_ and headingLevels_, which HeadingSize and
    // WriteBlock read.
    markdown::ConvertedText Convert() {
        Survey();
        WriteFrame(document_.rootFrame());
        markdown::ConvertedText result;
        result.markdown = std::move(out_);
        // dropped_ is a set, so each name appears once, in sorted order.
        result.dropped.assign(dropped_.begin(), dropped_.end());
        return result;
    }

private:
    static double PointSize(const QTextCharFormat& format) {
        const double size = format.fontPointSize();
        // A format with no size of its own falls back to its font's size.
        return size > 0 ? size : format.font().pointSizeF();
    }

    static bool HasColour(const QTextCharFormat& format) {
        if (format.hasProperty(QTextFormat::ForegroundBrush)) {
            const QBrush brush = format.foreground();
            // Black text, and white or transparent backgrounds, count as no colour.
            if (brush.style() != Qt::NoBrush && brush.color() != QColor(Qt::black)) return true;
        }
        if (format.hasProperty(QTextFormat::BackgroundBrush)) {
            const QBrush brush = format.background();
            if (brush.style() != Qt::NoBrush && brush.color().alpha() != 0 && brush.color() != QColor(Qt::white)) {
                return true;
            }
        }
        return false;
    }

    // The size most of the text has, the heading sizes and what is left out.
    void Survey() {
        std::map<double, qsizetype> characters;
        std::set<QString> families;
        for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const QTextCharFormat format = fragment.charFormat();
                if (format.isImageFormat()) {
                    dropped_.insert("pictures inside the text");
                    continue;
                }
                if (fragment.text().trimmed().isEmpty()) continue;
                // Sizes are rounded to half points, so 11.9 and 12.1 both count as 12. The count
                // is weighted by characters, and blank fragments are not counted.
                characters[std::round(PointSize(format) * 2) / 2] += fragment.length();
                const QStringList named = format.fontFamilies().toStringList();
                families.insert(named.isEmpty() ? format.font().family() : named.front());
                // Coloured links are not counted.
                if (HasColour(format) && !format.isAnchor()) dropped_.insert("colours");
            }
            const Qt::Alignment alignment = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
            // Centred, right and justified paragraphs count, unless they are blank or inside a
            // table.
            if (alignment != Qt::AlignLeft && alignment != Qt::AlignLeading && alignment != 0 &&
                !block.text().trimmed().isEmpty() && !InTable(block)) {
                dropped_.insert("alignment");
            }
        }
        // Picks the size with the most characters. On a tie the smaller size wins, since sizes
        // ascend and only a strictly larger count replaces the pick. A document with no text
        // leaves bodySize_ at 0.
        qsizetype most = -1;
        for (const auto& [size, count] : characters) {
            if (count > most) {
                most = count;
                bodySize_ = size;
            }
        }
        if (families.size() > 1) dropped_.insert("fonts");
        // Sorted largest first, so the largest size gets firstHeadingLevel_ and each smaller one
        // the next level, capped at 6. For example, sizes 20, 16 and 14 from level 3 become ###,
        // #### and #####.
        std::set<double, std::greater<>> headingSizes;
        for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
            if (const auto size = HeadingSize(block)) headingSizes.insert(*size);
        }
        int level = firstHeadingLevel_;
        for (const double size : headingSizes) headingLevels_[size] = std::min(level++, 6);
        // Sizes other than the text's and the headings' are a font's look.
        for (const auto& [size, count] : characters) {
            if (size != bodySize_ && !headingLevels_.contains(size)) dropped_.insert("fonts");
        }
    }

    bool InTable(const QTextBlock& block) const {
        return qobject_cast<QTextTable*>(QTextCursor(block).currentFrame()) != nullptr;
    }

    // A heading: one line of bold text larger than the body, alone in its
    // paragraph, not in a list or table.
    std::optional<double> HeadingSize(const QTextBlock& block) const {
        if (block.textList() != nullptr || InTable(block)) return std::nullopt;
        const QString text = block.text();
        // A paragraph of more than kMaxHeadingCharacters characters, or with a hard line break, is
        // never a heading.
        if (text.trimmed().isEmpty() || text.size() > kMaxHeadingCharacters || text.contains(QChar::LineSeparator)) {
            return std::nullopt;
        }
        std::optional<double> size;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) return std::nullopt;
            if (it.fragment().text().trimmed().isEmpty()) continue;
            const double own = std::round(PointSize(format) * 2) / 2;
            // Every non-blank fragment must be bold and of the same rounded size; one lighter or
            // differently sized fragment rules the heading out.
            if (format.fontWeight() < QFont::Bold || (size && *size != own)) return std::nullopt;
            size = own;
        }
        // The size must be strictly above the body size. bodySize_ does not change after Survey,
        // so WriteBlock gets the same answer and headingLevels_.at finds the size.
        if (!size || *size <= bodySize_) return std::nullopt;
        return size;
    }

    void WriteFrame(QTextFrame* frame) {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            // Tables become pipe tables; any other frame is written through as its blocks.
            if (QTextFrame* child = it.currentFrame()) {
                if (auto* table = qobject_cast<QTextTable*>(child)) WriteTable(*table);
                else WriteFrame(child);
            } else {
                WriteBlock(it.currentBlock());
            }
        }
    }

    void StartBlock(bool listItem) {
        if (out_.empty()) return;
        // A list item right after another list item gets one newline, so both stay in one list.
        // Everything else gets a blank line, and nothing comes before the first block.
        out_ += listItem && lastWasListItem_ ? "\n" : "\n\n";
    }

    void WriteBlock(const QTextBlock& block) {
        // Blank paragraphs write nothing and leave list state untouched, so an empty line between
        // items does not end the list.
        if (block.text().trimmed().isEmpty()) return;
        QTextList* list = block.textList();
        if (list == nullptr) {
            StartBlock(false);
            lastWasListItem_ = false;
            levels_.clear();
            if (const auto size = HeadingSize(block)) {
                // Bold is left out of the heading's text, as the heading already shows it.
                out_ += std::string(static_cast<std::size_t>(headingLevels_.at(*size)), '#') + " ";
                out_ += Inline(block, /*skipBold=*/true, 0);
            } else {
                out_ += Inline(block, false, 0);
            }
            return;
        }
        // levels_ is the stack of open nesting levels; a paragraph or table in between clears it,
        // so the next item starts at the top.
        if (!lastWasListItem_) levels_.clear();
        const QTextListFormat format = list->format();
        const int indent = std::max(1, format.indent());
        while (!levels_.empty() && levels_.back().indent >= indent) levels_.pop_back();
        const QTextListFormat::Style style = format.style();
        const bool ordered = style == QTextListFormat::ListDecimal || style == QTextListFormat::ListLowerAlpha ||
                             style == QTextListFormat::ListUpperAlpha || style == QTextListFormat::ListLowerRoman ||
                             style == QTextListFormat::ListUpperRoman;
        bool newList = false;
        // A new top-level list begins only when no level is open and the list is neither the last
        // top list nor chained to it.
        if (levels_.empty() && list != lastTopList_ && (lastTopList_ == nullptr || !SameChain(list, lastTopList_))) {
            // Two lists of one kind in a row would read as one: the second
            // takes the other marker.
            newList = lastWasListItem_;
            // Directly after a list of the same kind, the marker flips between '.' and ')' or
            // between '-' and '*'. After a non-list block it resets; after a list of the other
            // kind it stays.
            if (newList && ordered == lastTopOrdered_) otherMarker_ = !otherMarker_;
            else if (!lastWasListItem_) otherMarker_ = false;
            lastTopList_ = list;
            lastTopOrdered_ = ordered;
        }
        // A new list right after another list gets a blank line; a continuing item gets a single
        // newline.
        StartBlock(!newList);
        // A nested item starts at its parent's text column, which CommonMark needs to nest it.
        const std::size_t prefix = levels_.empty() ? 0 : levels_.back().column;
        std::string marker;
        // Only top-level markers alternate; nested items keep '.' or '-'.
        const bool other = otherMarker_ && levels_.empty();
        if (ordered) {
            if (style != QTextListFormat::ListDecimal) dropped_.insert("list numbering styles");
            marker = std::to_string(ItemNumber(*list, block)) + (other ? ")" : ".");
        } else {
            marker = other ? "*" : "-";
        }
        // column is where this item's text starts. For example, prefix 0 and marker "12." give 4,
        // so a child is indented by four spaces.
        levels_.push_back({indent, prefix + marker.size() + 1});
        out_ += std::string(prefix, ' ') + marker + " ";
        out_ += Inline(block, false, levels_.back().column);
        lastWasListItem_ = true;
    }

    static bool SameChain(QTextList* a, QTextList* b) {
        const QVariant chain = a->format().property(kListChainProperty);
        // A list without the chain property is in no chain, not even with another such list.
        return chain.isValid() && chain == b->format().property(kListChainProperty);
    }

    // The number the editor shows, lists held in pieces numbered on.
    int ItemNumber(QTextList& list, const QTextBlock& block) {
        const QTextListFormat format = list.format();
        const QVariant chain = format.property(kListChainProperty);
        const int start = format.hasProperty(kListStartProperty) ? format.intProperty(kListStartProperty) : 1;
        // Unchained lists number by the block's place in the list, plus the start.
        if (!chain.isValid()) return start + list.itemNumber(block);
        // Pieces of one chain share a counter keyed by chain number, seeded with the start of the
        // first piece met. Each call takes the next number, so items must be asked for once each,
        // in document order.
        auto [at, added] = chainNext_.try_emplace(chain.toInt(), start);
        return at->second++;
    }

    void WriteTable(QTextTable& table) {
        StartBlock(false);
        lastWasListItem_ = false;
        levels_.clear();
        const int rows = table.rows(), columns = table.columns();
        for (int row = 0; row < rows; ++row) {
            std::string line = "|";
            for (int column = 0; column < columns; ++column) {
                const QTextTableCell cell = table.cellAt(row, column);
                std::string text;
                // A merged cell is returned at each position it covers; only its top-left position
                // writes the text, and the others stay empty.
                if (cell.row() == row && cell.column() == column) {
                    for (QTextBlock block = cell.firstCursorPosition().block();
                         block.isValid() && block.position() <= cell.lastCursorPosition().position();
                         block = block.next()) {
                        if (block.text().trimmed().isEmpty()) continue;
                        if (!text.empty()) text += "<br>";
                        text += Inline(block, false, 0, /*inCell=*/true);
                    }
                }
                line += " " + text + " |";
            }
            out_ += line + "\n";
            // The first row is the header, followed by the --- delimiter row a pipe table
            // requires.
            if (row == 0) {
                out_ += "|";
                for (int column = 0; column < columns; ++column) out_ += " --- |";
                out_ += "\n";
            }
        }
        // Drops the last newline; the next StartBlock supplies the separation.
        out_.pop_back();
    }

    // The paragraph's text with its character styles. Hard line breaks are
    // continued at `indent`; in a table cell they become <br>.
    std::string Inline(const QTextBlock& block, bool skipBold, std::size_t indent, bool inCell = false) {
        std::vector<richtext::Run> runs;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) continue;
            Style style;
            style.bold = !skipBold && format.fontWeight() >= QFont::Bold;
            style.italic = format.fontItalic();
            style.underline = format.fontUnderline();
            style.strike = format.fontStrikeOut();
            style.vertical = format.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 1
                             : format.verticalAlignment() == QTextCharFormat::AlignSubScript ? -1
                                                                                             : 0;
            if (format.isAnchor()) {
                // A link's underline and colour are its own look.
                style.href = format.anchorHref();
                style.underline = false;
            }
            QString text = fragment.text();
            qsizetype start = 0;
            // i runs up to text.size() so the text after the last split is flushed too. Line
            // separators become break runs, and object replacement characters are dropped.
            for (qsizetype i = 0; i <= text.size(); ++i) {
                const bool end = i == text.size();
                if (!end && text[i] != QChar::LineSeparator && text[i] != QChar::ObjectReplacementCharacter) continue;
                if (i > start) AddRun(runs, {text.mid(start, i - start), style, false});
                if (!end && text[i] == QChar::LineSeparator) runs.push_back({QString(), Style(), true});
                start = i + 1;
            }
        }
        std::string line;
        std::string result;
        std::vector<richtext::Run> piece;
        auto flush = [&] {
            result += WriteLine(piece);
            piece.clear();
        };
        for (const richtext::Run& run : runs) {
            if (!run.lineBreak) {
                piece.push_back(run);
                continue;
            }
            flush();
            // Outside a cell, a backslash before the newline keeps a hard break; the indent keeps
            // the continuation inside its list item.
            result += inCell ? "<br>" : "\\\n" + std::string(indent, ' ');
        }
        flush();
        while (result.ends_with("\\\n" + std::string(indent, ' '))) result.erase(result.size() - 2 - indent);
        return result;
    }

    // Splits a run into its leading and trailing white space (plain, but
    // still part of a link) and the styled text between.
    static void AddRun(std::vector<richtext::Run>& runs, richtext::Run run) {
        // Plain runs keep their white space as it is.
        if (run.style.Plain()) {
            Append(runs, std::move(run));
            return;
        }
        // White space moves out of the styled part, since delimiters cannot touch it. For example,
        // bold " hi " gives plain " ", bold "hi" and plain " ".
        qsizetype first = 0, last = run.text.size();
        while (first < last && run.text[first].isSpace()) ++first;
        while (last > first && run.text[last - 1].isSpace()) --last;
        Style plain;
        plain.href = run.style.href;
        if (first > 0) Append(runs, {run.text.left(first), plain, false});
        if (last > first) Append(runs, {run.text.mid(first, last - first), run.style, false});
        if (last < run.text.size() && last > 0) Append(runs, {run.text.mid(last), plain, false});
    }

    static void Append(std::vector<richtext::Run>& runs, richtext::Run run) {
        // Runs with equal style and link merge, so text split over fragments gets one pair of
        // delimiters.
        if (!runs.empty() && runs.back().style == run.style && !runs.back().lineBreak) {
            runs.back().text += run.text;
        } else {
            runs.push_back(std::move(run));
        }
    }

    // One line of runs: links around the runs that share an address.
    std::string WriteLine(const std::vector<richtext::Run>& runs) {
        std::string out;
        std::size_t i = 0;
        while (i < runs.size()) {
            std::size_t end = i + 1;
            while (end < runs.size() && runs[end].style.href == runs[i].style.href) ++end;
            const std::vector<richtext::Run> group(runs.begin() + static_cast<std::ptrdiff_t>(i),
                                                   runs.begin() + static_cast<std::ptrdiff_t>(end));
            if (runs[i].style.href.isEmpty()) {
                // Only the line's first group can begin the line, and EscapeInline is told so.
                out += WriteStyled(group, out.empty());
            } else {
                // Link text follows '[' and so never begins a line.
                out += "[" + WriteStyled(group, false) + "](<" + LinkDestination(runs[i].style.href) + ">)";
            }
            i = end;
        }
        return out;
    }

    static std::string WriteStyled(const std::vector<richtext::Run>& runs, bool atLineStart) {
        std::string out;
        bool previousUsedDelimiters = false;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const richtext::Run& run = runs[i];
            const Style& style = run.style;
            const bool lineStart = atLineStart && out.empty();
            if (style.Plain()) {
                out += markdown::EscapeInline(Utf8(run.text), lineStart);
                previousUsedDelimiters = false;
                continue;
            }
            // What opens is closed in the reverse order.
            std::string open;
            std::vector<std::string> closers;
            auto mark = [&](const std::string& opening, const std::string& closing) {
                open += opening;
                closers.push_back(closing);
            };
            const std::pair<bool, const char*> tags[] = {
                {style.underline, "u"}, {style.strike, "s"}, {style.vertical > 0, "sup"}, {style.vertical < 0, "sub"}};
            for (const auto& [on, name] : tags) {
                if (on) mark(std::string("<").append(name).append(">"), std::string("</").append(name).append(">"));
            }
            // Tags put '>' before the emphasis and '<' after it, and both pass the flanking test
            // as punctuation.
            const bool tagged = !open.empty();
            bool delimiters = false;
            if (style.Emphasis()) {
                // Inside a group, the neighbours are the last and first characters of the adjacent
                // runs. At a group edge there is none, which counts as open.
                const QChar before = tagged ? QChar('>') : (i > 0 ? runs[i - 1].text.back() : QChar());
                const QChar after = tagged ? QChar('<') : (i + 1 < runs.size() ? runs[i + 1].text.front() : QChar());
                const bool nextEmphasis = i + 1 < runs.size() && runs[i + 1].style.Emphasis();
                // Emphasis next to another emphasised run, or right after one written with
                // delimiters, uses <strong> and <em>, so that delimiter runs such as ** and *
                // never meet.
                delimiters = !previousUsedDelimiters && !nextEmphasis &&
                             DelimitersFit(before, run.text.front(), run.text.back(), after);
                // Bold opens outside italic and closes after it, giving ***text*** or
                // <strong><em>text</em></strong>.
                if (style.bold) mark(delimiters ? "**" : "<strong>", delimiters ? "**" : "</strong>");
                if (style.italic) mark(delimiters ? "*" : "<em>", delimiters ? "*" : "</em>");
            }
            out += open;
            // The text is treated as at line start only when nothing was opened before it.
            out += markdown::EscapeInline(Utf8(run.text), lineStart && open.empty());
            while (!closers.empty()) {
                out += closers.back();
                closers.pop_back();
            }
            previousUsedDelimiters = delimiters;
        }
        return out;
    }

    struct Level {
        int indent = 0;
        std::size_t column = 0;
    };

    const QTextDocument& document_;
    const int firstHeadingLevel_;
    double bodySize_ = 0;
    std::map<double, int> headingLevels_;
    std::set<std::string> dropped_;
    std::string out_;
    bool lastWasListItem_ = false;
    std::vector<Level> levels_;
    // The list that opened the current top-level list; with lastTopOrdered_ and otherMarker_ it
    // picks the next top list's marker.
    QTextList* lastTopList_ = nullptr;
    bool lastTopOrdered_ = false;
    bool otherMarker_ = false;
    // The next number of each chain, shared by all its pieces.
    std::map<int, int> chainNext_;
};

}  // namespace

markdown::ConvertedText DocumentToMarkdown(const QTextDocument& document, int firstHeadingLevel) {
    return MarkdownWriter(document, firstHeadingLevel).Convert();
}

// The body is first loaded into a scratch document with LoadRtf, since the writer works only on
// documents.
markdown::ConvertedText BodyToMarkdown(std::string_view body, int firstHeadingLevel) {
    QTextDocument document;
    LoadRtf(body, document);
    return DocumentToMarkdown(document, firstHeadingLevel);
}

}  // namespace dovrel::richtext
