// Marks misspelt words of the editor with a red wavy underline. The marks
// are formats of the editor's layout, never of the document: they are not
// saved, exported, copied or undone. A loaded document is checked in view
// first, then the rest in short slices while the program is idle; an edited
// paragraph is checked at once.
#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTimer>
#include <functional>
#include <optional>

class QTextBlock;
class QTextEdit;

namespace dovrel {

class SpellHighlighter final : public QSyntaxHighlighter {
    Q_OBJECT

public:
    // True when a word is spelt right.
    using Check = std::function<bool(const QString&)>;

    explicit SpellHighlighter(QTextEdit* editor);

    // Stops checking and takes the marks away.
    void Detach();
    // Checks the editor's document with `check`: what is in view first, the
    // rest while idle. Call after the document was filled.
    void Attach(Check check);
    // Checks every paragraph again (words added, ignored), in view first.
    void Recheck();
    bool Attached() const { return document() != nullptr; }
    // True while paragraphs wait for their first check.
    bool Busy() const { return timer_.isActive(); }

    struct Marked {
        int start = 0;  // in the document
        QString word;
    };
    // The marked word at or just before this document position.
    std::optional<Marked> MarkedWordAt(int position) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    void Slice();
    // Sets the paragraph's marks; true when they changed.
    bool CheckBlock(const QTextBlock& block);
    void FollowEdit(int position);

    QTextEdit* editor_;
    Check check_;
    QTextCharFormat mark_;
    QTimer timer_;
    // The first paragraph the idle slices have not checked yet.
    int next_ = 0;
    int blockCount_ = 0;
    bool inViewDone_ = false;
    bool quiet_ = false;
};

}  // namespace dovrel
