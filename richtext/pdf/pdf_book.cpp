#include "richtext/pdf/pdf_book.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextObjectInterface>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "export/pdf/book_plan.h"
#include "export/pdf/pdf_outline.h"
#include "export/site/page_text.h"
#include "imaging/jpeg.h"
#include "richtext/code_page.h"
#include "richtext/rtf.h"
#include "store/date_time.h"
#include "store/record_view.h"

namespace dovrel::richtext {
namespace {

// The writer's units: pixels at 96 per inch, as the editor lays text out.
constexpr int kResolution = 96;
// Turns the writer's pixels into PDF points: 96 pixels make 72 points, so each pixel is 0.75 of a
// point.
constexpr double kPointsPerPixel = 72.0 / kResolution;
// The margin on all four sides; Write and FillPageNumbers build the same margins and must stay in
// step, or bookmark heights drift from the drawn text.
constexpr double kMarginMillimetres = 20;
// The object type of the pictures' placeholders and the type under which PictureObject is
// registered as handler.
constexpr int kPictureObject = QTextFormat::UserObject + 0x7044;
// The format property carrying a placeholder's place in PictureObject::pictures.
constexpr int kPictureIndex = QTextFormat::UserProperty + 0x7044;

// Decodes record bytes as Windows-1252 and drops every CR, so CR LF becomes a lone LF, which the
// title page's split on '\n' then breaks at.
QString RecordString(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        if (c == '\r') continue;
        text += QChar(Cp1252ToUnicode(static_cast<unsigned char>(c)));
    }
    return text;
}

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// Draws a stand-in for each picture of the book, which the finished file
// then gets its JPEG stream in the place of: a picture is neither decoded
// nor compressed again.
class PictureObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    // Filled by WritePicture in document order; a placeholder's kPictureIndex is its index here,
    // and the whole list goes to pdf::AddOutline.
    std::vector<pdf::EmbeddedJpeg> pictures;

    // The size WritePicture set on the format, in document pixels, so the layout reserves exactly
    // that room.
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
        const QTextImageFormat image = format.toImageFormat();
        return {image.width(), image.height()};
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override {
        const auto index = static_cast<std::size_t>(format.intProperty(kPictureIndex));
        // An index past the list draws nothing.
        if (index >= pictures.size()) return;
        // One image per picture, so a picture drawn twice is written once.
        auto [at, added] = standIns_.try_emplace(index);
        if (added) {
            const pdf::StandInSize size = pdf::PictureStandInSize(index);
            at->second = QImage(size.width, size.height, QImage::Format_RGB32);
            at->second.fill(Qt::lightGray);
        }
        painter->drawImage(rect, at->second);
    }

private:
    std::map<std::size_t, QImage> standIns_;
};

// A bookmark: the heading paragraph it points to, its outline item (page and height filled by
// FillPageNumbers) and the contents line that receives its page number.
struct Target {
    QTextBlock block;
    pdf::OutlineItem item;
    QTextBlock contentsLine;  // the line of the contents that gives its page
};

// Writes one book and is used once by WritePdfBook; its methods run in Write's order and share the
// document, the cursor and the line and target lists they fill.
class BookWriter {
public:
    BookWriter(DiaryTable& table, const PdfBookOptions& options)
        : table_(table),
          options_(options),
          fields_(DiaryFields::Of(table.Data())),
          plan_(pdf::PlanBook(table)) {}

    PdfBookResult Write() {
        // The PDF is built in memory; nothing reaches options_.path until the final commit, so a
        // cancel or a throw leaves no file.
        QBuffer output;
        output.open(QIODevice::WriteOnly);
        QPdfWriter writer(&output);
        writer.setResolution(kResolution);
        writer.setPageSize(options_.pageSize);
        writer.setPageMargins(QMarginsF(kMarginMillimetres, kMarginMillimetres, kMarginMillimetres, kMarginMillimetres),
                              QPageLayout::Millimeter);
        writer.setTitle(RecordString(plan_.title));
        writer.setCreator(QStringLiteral("Dovrel"));
        // The page's printable rectangle in writer pixels; the document's page size matches it, so
        // one document page is one PDF page.
        const QRect body = writer.pageLayout().paintRectPixels(kResolution);
        pageSize_ = QSizeF(body.size());

        // Laying out against the writer measures fonts at its resolution, so the page breaks found
        // in layout are the ones drawn.
        document_.documentLayout()->setPaintDevice(&writer);
        document_.setPageSize(pageSize_);
        // The writer's margins already frame the page; a document margin would add to them.
        document_.setDocumentMargin(0);
        QFont font(QStringLiteral("Verdana"));
        font.setPointSizeF(10);
        document_.setDefaultFont(font);
        // The handler must stay alive while the document is laid out and drawn; pictures_ keeps a
        // plain pointer for WritePicture and the outline.
        auto pictures = std::make_unique<PictureObject>();
        pictures_ = pictures.get();
        document_.documentLayout()->registerHandler(kPictureObject, pictures.get());
        document_.setUndoRedoEnabled(false);
        cursor_ = QTextCursor(&document_);

        // Before layout the page count is unknown, so twice the entries stands for entries plus
        // pages. Example: 5 entries give 10 steps at first.
        total_ = plan_.entries * 2;
        // One edit for the whole book: the document is laid out once, not
        // after every paragraph.
        cursor_.beginEditBlock();
        WriteTitlePage();
        WriteContents();
        const bool written = WriteEntries();
        cursor_.endEditBlock();
        // The edit block is closed before returning, so the document is not left mid-edit.
        if (!written) return Cancelled();
        // Asking for the page count lays the whole document out.
        const int pages = document_.pageCount();
        // Example: 5 entries and 12 pages make 17 steps, of which 5 are already done.
        total_ = plan_.entries + static_cast<std::size_t>(pages);
        FillPageNumbers();
        // Records bounding rectangles, so it runs after the last edit to the document, the page
        // numbers.
        FindSplitParagraphs();

        QPainter painter;
        if (!painter.begin(&writer)) throw PdfBookError("The PDF file cannot be started.");
        for (int page = 0; page < pages; ++page) {
            // The writer starts with its first page open; each later page needs newPage first.
            if (page > 0) writer.newPage();
            DrawPage(painter, page, body);
            if (!Step()) {
                painter.end();
                return Cancelled();
            }
        }
        painter.end();
        output.close();

        // Bookmarks in document order: each year, then its months and their entries, as
        // WriteEntries met them.
        std::vector<pdf::OutlineItem> outline;
        for (const Target& target : targets_) outline.push_back(target.item);
        std::string bytes;
        try {
            bytes =
                pdf::AddOutline(std::string_view(output.data().constData(), static_cast<std::size_t>(output.size())),
                                outline, pictures_->pictures);
        } catch (const pdf::PdfOutlineError& e) {
            throw PdfBookError(std::string("The bookmarks cannot be added: ") + e.what());
        }
        // QSaveFile replaces the target only on commit; a short write counts as failure too.
        QSaveFile file(options_.path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
            !file.commit()) {
            throw PdfBookError("Cannot write the file \"" + options_.path.toStdString() +
                               "\": " + file.errorString().toStdString());
        }
        return {pages, plan_.entries, plan_.pictures, false};
    }

private:
    // A cancel reports no pages and no pictures, with the steps done so far in the entries count.
    PdfBookResult Cancelled() const { return {0, done_, 0, true}; }

    // Counts one step (an entry written or a page drawn) and asks the callback whether to go on;
    // without a callback the book goes on.
    bool Step() {
        ++done_;
        return !options_.progress || options_.progress(done_, total_);
    }

    QTextCharFormat Chars(double points, bool bold, bool italic = false) const {
        QTextCharFormat format;
        format.setFontPointSize(points);
        format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(italic);
        return format;
    }

    // Starts a paragraph of its own (the document's first one is there).
    void Paragraph(const QTextBlockFormat& format, const QTextCharFormat& chars) {
        // The empty document already holds one block, which the first call formats instead of
        // leaving an empty line above the title.
        if (started_) cursor_.insertBlock(format, chars);
        else cursor_.setBlockFormat(format);
        // Both the block's character format and the cursor's are set, so an empty paragraph and
        // the text inserted next share one font.
        cursor_.setBlockCharFormat(chars);
        cursor_.setCharFormat(chars);
        started_ = true;
    }

    // One paragraph with 4 pixels below it; pageBreak starts it on a new page, as the contents and
    // each year heading do.
    void Line(const QString& text, const QTextCharFormat& chars, Qt::Alignment alignment = Qt::AlignLeft,
              double spaceBefore = 0, bool pageBreak = false) {
        QTextBlockFormat format;
        format.setAlignment(alignment);
        format.setTopMargin(spaceBefore);
        format.setBottomMargin(4);
        if (pageBreak) format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        Paragraph(format, chars);
        cursor_.insertText(text, chars);
    }

    // A date that does not convert to a timestamp is shown as timestamp 0.
    QString LongDate(double date) const {
        return Utf8(site::LongDate(DateTimeToTimestamp(date).value_or(0), options_.locale));
    }

    void WriteTitlePage() {
        // The title stands a quarter of the page height down the title page.
        Line(RecordString(plan_.title), Chars(26, true), Qt::AlignHCenter, pageSize_.height() / 4);
        const QString notes = RecordString(plan_.notes).trimmed();
        // Each non-blank line of the notes becomes a centred italic paragraph.
        for (const QString& line : notes.split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty()) Line(line, Chars(12, false, true), Qt::AlignHCenter, 6);
        }
        Line(QStringLiteral("Created on ") + LongDate(plan_.created), Chars(11, false), Qt::AlignHCenter, 40);
        // lastDate is read whenever firstDate is set, so the plan must give both or neither.
        if (plan_.firstDate) {
            Line(QStringLiteral("Entries from %1 to %2").arg(LongDate(*plan_.firstDate), LongDate(*plan_.lastDate)),
                 Chars(11, false), Qt::AlignHCenter, 6);
        } else {
            Line(QStringLiteral("No entries"), Chars(11, false), Qt::AlignHCenter, 6);
        }
    }

    // A line of the contents with its page number after a tab at the right
    // edge; the number is written once the pages are known.
    QTextBlock ContentsLine(const QString& text, const QTextCharFormat& chars, double indent, double spaceBefore) {
        QTextBlockFormat format;
        format.setLeftMargin(indent);
        format.setTopMargin(spaceBefore);
        // The indent is taken off so the right tab lands at the page's right edge less one pixel.
        // Example: width 680 and indent 32 give a stop at 647.
        format.setTabPositions({QTextOption::Tab(pageSize_.width() - indent - 1, QTextOption::RightTab)});
        Paragraph(format, chars);
        cursor_.insertText(text + QLatin1Char('\t'), chars);
        // Returned so FillPageNumbers can append the number at the block's end.
        return cursor_.block();
    }

    void WriteContents() {
        Line(QStringLiteral("Contents"), Chars(18, true), Qt::AlignLeft, 0, true);
        int year = 0;
        // A year line is written when the year changes, so a year's months must lie next to each
        // other in the plan.
        for (const pdf::BookMonth& month : plan_.months) {
            if (month.year != year) {
                year = month.year;
                yearLines_.push_back(ContentsLine(QString::number(year), Chars(13, true), 0, 10));
            }
            monthLines_.push_back(
                ContentsLine(Utf8(options_.locale.longMonthNames[static_cast<std::size_t>(month.month - 1)]),
                             Chars(11, true), 16, 4));
            for (const pdf::BookEntry& entry : month.entries) {
                const RecordView record(table_.Data(), fields_, entry.slot);
                const auto civil = TimestampToCivil(record.DateStamp()).value_or(CivilDateTime{});
                // An entry line is its day of the month, two spaces and the record's title.
                entryLines_.push_back(
                    ContentsLine(QString::number(civil.day) + QStringLiteral("  ") + RecordString(record.Title()),
                                 Chars(10, false), 32, 0));
            }
        }
    }

    // Walks the months exactly as WriteContents did, so the three counters pair each heading with
    // the contents line written for it; any other order would put page numbers on the wrong lines.
    bool WriteEntries() {
        int year = 0;
        std::size_t yearIndex = 0, monthIndex = 0, entryIndex = 0;
        for (const pdf::BookMonth& month : plan_.months) {
            const QString monthName = Utf8(options_.locale.longMonthNames[static_cast<std::size_t>(month.month - 1)]);
            if (month.year != year) {
                year = month.year;
                Line(QString::number(year), Chars(22, true), Qt::AlignLeft, 0, true);
                // Called after the heading's Line, so the target's block is the heading paragraph.
                AddTarget(0, QString::number(year), "year-" + std::to_string(year), yearLines_[yearIndex++]);
            }
            Line(monthName + QLatin1Char(' ') + QString::number(month.year), Chars(15, true), Qt::AlignLeft, 14);
            // Bookmark names are built from kind and date, such as "month-2020-1" for January
            // 2020.
            AddTarget(1, monthName, "month-" + std::to_string(month.year) + "-" + std::to_string(month.month),
                      monthLines_[monthIndex++]);
            for (const pdf::BookEntry& entry : month.entries) {
                WriteEntry(entry, entryLines_[entryIndex++]);
                // Stops at the first step the callback refuses; the remaining entries are not
                // written.
                if (!Step()) return false;
            }
        }
        return true;
    }

    // Level 0 is a year, 1 a month, 2 an entry.
    void AddTarget(int level, const QString& title, const std::string& name, const QTextBlock& contentsLine) {
        Target target;
        target.block = cursor_.block();
        target.item.level = level;
        target.item.title = title.toStdString();
        target.item.name = name;
        target.contentsLine = contentsLine;
        targets_.push_back(target);
    }

    void WriteEntry(const pdf::BookEntry& entry, const QTextBlock& contentsLine) {
        const RecordView record(table_.Data(), fields_, entry.slot);
        const QString when = LongDate(entry.date) + QStringLiteral(", ") +
                             Utf8(site::ShortTime(DateTimeToTimestamp(entry.date).value_or(0), options_.locale));
        Line(when, Chars(13, true), Qt::AlignLeft, 18);
        const QString title = RecordString(record.Title());
        // An untitled entry's bookmark shows its date line; its name carries the entry's key.
        AddTarget(2, title.isEmpty() ? when : title, "entry-" + std::to_string(entry.key), contentsLine);
        if (!title.isEmpty()) Line(title, Chars(12, false, true), Qt::AlignLeft, 0);
        for (const pdf::BookAttachment& attachment : entry.attachments) {
            const RecordView part(table_.Data(), fields_, attachment.slot);
            Line(RecordString(part.Title()), Chars(10, true), Qt::AlignLeft, 10);
            // Any attachment kind other than text is written as a picture.
            if (attachment.kind == rkText) WriteText(part);
            else WritePicture(part);
        }
    }

    void WriteText(const RecordView& part) {
        QTextDocument text;
        LoadRtf(part.Data(), text);
        // Pictures inside the text keep their own names in the book.
        QTextCursor images(&text);
        for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                QTextImageFormat image = it.fragment().charFormat().toImageFormat();
                if (!image.isValid()) continue;
                // LoadRtf numbers pictures from 1 in each document it fills, so two attachments
                // would both name one "rtfimage:1"; the part's key keeps the names apart.
                const QString name = QStringLiteral("book%1:%2").arg(part.Key()).arg(image.name());
                // The picture data is stored in the book under the new name; the fragment's format
                // is then renamed by selecting the fragment and setting the changed format on it.
                document_.addResource(QTextDocument::ImageResource, QUrl(name),
                                      text.resource(QTextDocument::ImageResource, QUrl(image.name())));
                image.setName(name);
                images.setPosition(it.fragment().position());
                images.setPosition(it.fragment().position() + it.fragment().length(), QTextCursor::KeepAnchor);
                images.setCharFormat(image);
            }
        }
        // A fresh default paragraph, so the inserted text does not take over the format of the
        // line above.
        Paragraph(QTextBlockFormat(), QTextCharFormat());
        cursor_.insertFragment(QTextDocumentFragment(&text));
    }

    void WritePicture(const RecordView& part) {
        const std::string_view jpeg = part.Data();
        if (jpeg.empty()) return;  // an image attachment still without its picture
        imaging::JpegInfo header;
        try {
            // Only the header is read, for the width, height and components.
            header = imaging::ReadJpegHeader(jpeg);
        } catch (const imaging::JpegError& e) {
            throw PdfBookError("The picture of the image attachment \"" + RecordString(part.Title()).toStdString() +
                               "\" (key " + std::to_string(part.Key()) +
                               ") is not a readable JPEG picture: " + e.what());
        }
        // Across the page, and never taller than most of it.
        double width = pageSize_.width();
        // max guards against a zero width. Example on a 680 by 1000 page: 4000 by 3000 gives 680
        // by 510; 1000 by 3000 would be 2040 tall, past 750, so it becomes 250 by 750.
        double height = width * header.height / std::max(1, header.width);
        const double tallest = pageSize_.height() * 0.75;
        if (height > tallest) {
            width *= tallest / height;
            height = tallest;
        }
        QTextImageFormat format;
        format.setObjectType(kPictureObject);
        // The picture's place in the list before the push below, which is what drawObject looks
        // up.
        format.setProperty(kPictureIndex, static_cast<int>(pictures_->pictures.size()));
        format.setWidth(width);
        format.setHeight(height);
        pictures_->pictures.push_back({header.width, header.height, header.components, jpeg});
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        centred.setTopMargin(4);
        Paragraph(centred, QTextCharFormat());
        // The object replacement character in this format is what PictureObject draws.
        cursor_.insertText(QString(QChar::ObjectReplacementCharacter), format);
        const QString description = RecordString(part.Description()).trimmed();
        if (!description.isEmpty()) {
            QTextBlockFormat caption;
            caption.setAlignment(Qt::AlignHCenter);
            caption.setBottomMargin(8);
            Paragraph(caption, Chars(9, false, true));
            // Its lines without the empty ones between, so it stays short.
            const QStringList lines = description.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // Line separators keep the caption one paragraph of several lines.
            cursor_.insertText(lines.join(QChar::LineSeparator), Chars(9, false, true));
        }
    }

    // Page index from the block's top in document coordinates, plus the offset down that page when
    // asked. Example: top 2500 and page height 1000 give page 2, 500 down.
    int PageOf(const QTextBlock& block, double* within = nullptr) const {
        const double top = document_.documentLayout()->blockBoundingRect(block).top();
        const int page = static_cast<int>(top / pageSize_.height());
        if (within) *within = top - page * pageSize_.height();
        return page;
    }

    void FillPageNumbers() {
        const QPageLayout layout(
            options_.pageSize, QPageLayout::Portrait,
            QMarginsF(kMarginMillimetres, kMarginMillimetres, kMarginMillimetres, kMarginMillimetres),
            QPageLayout::Millimeter);
        // In points, from the same page size and margins the writer uses.
        const double pageHeight = layout.fullRect(QPageLayout::Point).height();
        const double marginTop = layout.margins(QPageLayout::Point).top();
        for (Target& target : targets_) {
            double within = 0;
            target.item.page = PageOf(target.block, &within);
            // The target's height above the page's bottom edge in points. Example on A4: about
            // 841.9 minus a 20 mm margin of about 56.7 minus a heading 96 pixels (72 points) down
            // gives about 713.2.
            target.item.top = pageHeight - marginTop - within * kPointsPerPixel;
        }
        // The numbers are short, so the contents keep their lines and the
        // pages found above stay right.
        QTextCursor line(&document_);
        line.beginEditBlock();
        for (const Target& target : targets_) {
            // The block's last position lies after the tab, before the paragraph's end; pages are
            // shown counted from 1.
            line.setPosition(target.contentsLine.position() + target.contentsLine.length() - 1);
            line.insertText(QString::number(target.item.page + 1));
        }
        line.endEditBlock();
    }

    // The paragraphs of the main flow (not lists, not tables) that run over
    // a page's end, with where they stand.
    void FindSplitParagraphs() {
        const double height = pageSize_.height();
        for (auto it = document_.rootFrame()->begin(); !it.atEnd(); ++it) {
            const QTextBlock block = it.currentBlock();
            // Only top-level paragraphs of more than one line are checked; tables and list items
            // are passed over.
            if (it.currentFrame() != nullptr || !block.isValid() || block.textList() != nullptr ||
                block.layout()->lineCount() < 2) {
                continue;
            }
            const QRectF rect = document_.documentLayout()->blockBoundingRect(block);
            // Taking one pixel off the bottom keeps a paragraph that ends exactly at a page's end
            // on one page. Example with height 1000: 950 to 1050 is split, 900 to 1000 is not.
            if (std::floor(rect.top() / height) != std::floor((rect.bottom() - 1) / height)) {
                split_.push_back({block, rect});
            }
        }
    }

    void DrawPage(QPainter& painter, int page, const QRect& body) {
        const double height = pageSize_.height();
        const double top = page * height, bottom = top + height;
        painter.save();
        // Document coordinates of this page start at page times height; the shift brings them to
        // the page's top.
        painter.translate(0, -top);
        // The document draws a paragraph whole wherever it touches the
        // clip, so one that runs over a page's end would have its text
        // written (unseen) into both pages: the page is drawn around such
        // paragraphs, and their lines that fall on the page one by one.
        std::vector<std::pair<double, double>> bands{{top, bottom}};
        // split_ is in document order, so each paragraph cuts the last band. Example for page 1
        // (1000 to 2000): a paragraph at 900 to 1100 leaves an empty band and 1100 to 2000; one at
        // 1900 to 2100 ends the band at 1900 and leaves nothing after it.
        for (const SplitParagraph& paragraph : split_) {
            if (paragraph.rect.bottom() <= top || paragraph.rect.top() >= bottom) continue;
            auto& last = bands.back();
            const double end = last.second;
            last.second = std::max(last.first, paragraph.rect.top());
            bands.emplace_back(std::min(end, paragraph.rect.bottom()), end);
            DrawLines(painter, paragraph, top, bottom);
        }
        for (const auto& [from, to] : bands) {
            // Empty and sub-pixel bands are passed over.
            if (to - from < 1) continue;
            // A paragraph that starts where a band ends belongs past it.
            const QRectF band(0, from, pageSize_.width(), to - from);
            painter.save();
            painter.setClipRect(band);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = band.adjusted(0, 0.5, 0, -0.5);
            // Text is drawn black whatever the default palette holds.
            context.palette.setColor(QPalette::Text, Qt::black);
            document_.documentLayout()->draw(&painter, context);
            painter.restore();
        }
        painter.restore();
        // The title page goes without its number.
        if (page > 0) {
            QFont font(QStringLiteral("Verdana"));
            font.setPointSizeF(9);
            painter.setFont(font);
            painter.setPen(Qt::black);
            // 8 pixels below the body, inside the bottom margin, with the painter back at the
            // body's top-left after the restore above.
            const QRectF footer(0, height + 8, body.width(), 24);
            painter.drawText(footer, Qt::AlignHCenter | Qt::AlignTop, QString::number(page + 1));
        }
    }

    struct SplitParagraph {
        QTextBlock block;
        QRectF rect;
    };

    // Draws only the lines whose top lies on this page, with half a pixel of slack, so each line
    // of a split paragraph is drawn on exactly one page.
    static void DrawLines(QPainter& painter, const SplitParagraph& paragraph, double top, double bottom) {
        QTextLayout* layout = paragraph.block.layout();
        const QPointF origin = layout->position();
        painter.save();
        painter.setPen(Qt::black);
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const double lineTop = origin.y() + line.y();
            if (lineTop >= top - 0.5 && lineTop < bottom - 0.5) line.draw(&painter, origin);
        }
        painter.restore();
    }

    // The table and the options are held by reference and must outlive the writer, as
    // WritePdfBook's arguments do.
    DiaryTable& table_;
    const PdfBookOptions& options_;
    const DiaryFields fields_;
    const pdf::BookPlan plan_;
    QTextDocument document_;
    QTextCursor cursor_;
    bool started_ = false;
    QSizeF pageSize_;
    PictureObject* pictures_ = nullptr;
    // Contents lines in the order written, one per year, month and entry; WriteEntries takes them
    // in the same order.
    std::vector<QTextBlock> yearLines_, monthLines_, entryLines_;
    std::vector<Target> targets_;
    std::vector<SplitParagraph> split_;
    // Progress steps done and expected; total_ is set again once the page count is known.
    std::size_t done_ = 0;
    std::size_t total_ = 0;
};

}  // namespace

QPageSize BookPageSize(const QLocale& locale) {
    return QPageSize(locale.measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter : QPageSize::A4);
}

PdfBookResult WritePdfBook(DiaryTable& table, const PdfBookOptions& options) {
    // Checked before any layout, so no work is done for a book with nowhere to go.
    if (options.path.isEmpty()) throw PdfBookError("No file was chosen for the book.");
    return BookWriter(table, options).Write();
}

}  // namespace dovrel::richtext

#include "pdf_book.moc"
