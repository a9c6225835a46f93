// How paragraphs and table cells follow one another in RTF, for every
// reader: "\intbl" paragraphs (and every paragraph between "\trowd" and
// "\row") fill the cells of a table, "\cell" moves on to the next cell,
// "\row" to the next row, and a paragraph outside the table ends it. A
// "\par" opens its paragraph only when content follows, so a document's
// last break makes no empty paragraph. Plain C++, no Qt.
#pragma once

#include <algorithm>
#include <cstddef>

namespace dovrel::rtf {

// Bounds that keep hostile input from taking the machine: a table goes on
// as paragraphs from the first row that would take it past the cell limit,
// and a cell past the column limit in a row is a paragraph of the row's
// last cell. What a limit cuts goes whole, so the document saved reads
// back as the same document.
constexpr int kMaxTableColumns = 64;
constexpr std::size_t kMaxTableCells = 50000;

// The owner builds the output; the flow tells it when:
//   void FlushText()             text waiting goes out before a break
//   void InsertBlock()           a new paragraph (in the current cell)
//   void ApplyParagraph()        the paragraph that ends gets its format
//   void InsertTable()           a table of one row, the cursor in its first cell
//   int Rows(), Columns()        of the table
//   void AppendRows(int count), AppendColumn()
//   void MoveToCell(int row, int column)
//   void RowEnds(int row)        "\row" ends the row
//   void TableEnds(int lastRow, bool rowEnded)
//                                rows after lastRow go; rowEnded: by "\row"
template <class Owner>
class TableFlow {
public:
    explicit TableFlow(Owner& owner) : owner_(owner) {}

    // Whether a paragraph of the group (its "\intbl" is `parInTable`) is in
    // a table.
    bool InTable(bool parInTable) const { return (parInTable || rowOpen_) && !tablesOff_; }
    // A "\par" waits for content after it.
    bool ParagraphPending() const { return paragraphPending_; }

    // "\trowd": a row is being defined.
    void StartRow() { rowOpen_ = true; }

    // Before content of a paragraph: the table it is in (or the end of one),
    // and the paragraph a "\par" before it left waiting.
    void PrepareContent(bool parInTable) {
        const bool inTable = InTable(parInTable);
        if (haveTable_ && !inTable) EndTable();
        if (inTable) {
            EnsureCell();
            if (!paragraphPending_ && !tablesOff_) return;
        }
        if (paragraphPending_) {
            paragraphPending_ = false;
            owner_.InsertBlock();
        }
    }

    // "\par" in a group `groupDepth` deep.
    void EndParagraph(bool parInTable, std::size_t groupDepth) {
        owner_.FlushText();
        const bool inTable = InTable(parInTable);
        if (haveTable_ && !inTable) EndTable();
        if (inTable) EnsureCell();
        if (paragraphPending_) {
            paragraphPending_ = false;
            owner_.InsertBlock();
        }
        owner_.ApplyParagraph();
        paragraphPending_ = true;
        parGroupDepth_ = groupDepth;
    }

    // "\cell" in a group `groupDepth` deep.
    void EndCell(bool parInTable, std::size_t groupDepth) {
        if (tablesOff_) {
            EndParagraph(parInTable, groupDepth);
            return;
        }
        owner_.FlushText();
        EnsureCell();
        if (tablesOff_) {
            EndParagraph(parInTable, groupDepth);
            return;
        }
        if (paragraphPending_ && groupDepth < parGroupDepth_) {
            // The cell's last paragraph ended in a group of its own ("{\\pard
            // text\\par}\\cell"): the cell's end opens no other after it.
            paragraphPending_ = false;
        } else {
            if (paragraphPending_) {
                paragraphPending_ = false;
                owner_.InsertBlock();
            }
            owner_.ApplyParagraph();
        }
        paragraphPending_ = false;
        if (column_ + 1 < kMaxTableColumns) {
            ++column_;
        } else {
            paragraphPending_ = true;  // more cells than a row may hold: paragraphs of the last
        }
    }

    // "\row".
    void EndRow() {
        owner_.FlushText();
        if (!haveTable_ || tablesOff_) return;
        owner_.RowEnds(row_);
        rowPending_ = true;
        rowOpen_ = false;
    }

    // At the document's end, the paragraph of the group around it being
    // `parInTable`: the last paragraph gets its format, a table its end.
    void Finish(bool parInTable) {
        owner_.FlushText();
        if (haveTable_ && (rowPending_ || !InTable(parInTable))) EndTable();
        if (!paragraphPending_) owner_.ApplyParagraph();
        if (haveTable_) EndTable();  // a table to the end: its spare rows go
    }

private:
    void EndTable() {
        owner_.FlushText();
        if (!haveTable_) return;
        owner_.TableEnds(row_, rowPending_);
        haveTable_ = false;
        rowPending_ = false;
        rowOpen_ = false;
        paragraphPending_ = false;
    }

    // Puts the cursor in the cell the next content belongs to.
    void EnsureCell() {
        if (!haveTable_) {
            paragraphPending_ = false;  // the table itself ends the paragraph before it
            owner_.InsertTable();
            haveTable_ = true;
            row_ = column_ = 0;
            cursorRow_ = cursorColumn_ = 0;
            rowPending_ = false;
            return;
        }
        if (rowPending_) {
            rowPending_ = false;
            if (static_cast<std::size_t>(row_ + 2) * static_cast<std::size_t>(owner_.Columns()) > kMaxTableCells) {
                // A hostile number of cells: the table ends with its last whole
                // row, the rest is read as paragraphs.
                EndTable();
                tablesOff_ = true;
                return;
            }
            ++row_;
            if (row_ >= owner_.Rows()) {
                // Rows are added in growing batches (a document may recount the
                // whole table on every change of its rows), the unused ones
                // taken off at the end.
                owner_.AppendRows(std::min(owner_.Rows(), 256));
            }
            column_ = 0;
            owner_.MoveToCell(row_, 0);
            cursorRow_ = row_;
            cursorColumn_ = 0;
            paragraphPending_ = false;
            return;
        }
        if (column_ >= owner_.Columns()) {
            if (static_cast<std::size_t>(row_ + 1) * static_cast<std::size_t>(owner_.Columns() + 1) > kMaxTableCells) {
                // No room for another column: a paragraph of the row's last cell.
                column_ = owner_.Columns() - 1;
                paragraphPending_ = cursorRow_ == row_ && cursorColumn_ == column_;
            } else {
                owner_.AppendColumn();
            }
        }
        if (cursorColumn_ != column_ || cursorRow_ != row_) {
            owner_.MoveToCell(row_, column_);
            cursorRow_ = row_;
            cursorColumn_ = column_;
            paragraphPending_ = false;
        }
    }

    Owner& owner_;
    bool paragraphPending_ = false;
    std::size_t parGroupDepth_ = 0;  // the group depth of the last "\par"
    bool haveTable_ = false;
    int row_ = 0;
    int column_ = 0;
    int cursorRow_ = -1;  // the cell the cursor is in
    int cursorColumn_ = -1;
    bool rowPending_ = false;
    bool rowOpen_ = false;  // between "\trowd" and "\row": paragraphs are cells even after "\pard"
    bool tablesOff_ = false;
};

}  // namespace dovrel::rtf
