#include "workspace/spell_highlighter.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include "workspace/spell_words.h"

namespace dovrel {

namespace {

// How long one idle slice may keep the editor from the user.
constexpr qint64 kSliceNanoseconds = 4'000'000;

}  // namespace

SpellHighlighter::SpellHighlighter(QTextEdit* editor)
    : QSyntaxHighlighter(static_cast<QObject*>(editor)),
      editor_(editor) {
    setObjectName(QStringLiteral("SpellHighlighter"));
    // Given an editor, Qt takes its document at once; checking waits for
    // Attach.
    setDocument(nullptr);
    mark_.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    mark_.setUnderlineColor(Qt::red);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &SpellHighlighter::Slice);
    // What scrolls into view is checked before the rest.
    connect(editor_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { inViewDone_ = false; });
}

void SpellHighlighter::Detach() {
    timer_.stop();
    if (QTextDocument* old = document()) {
        disconnect(old, &QTextDocument::contentsChange, this, nullptr);
        setDocument(nullptr);
        editor_->viewport()->update();
    }
    check_ = nullptr;
}

void SpellHighlighter::Attach(Check check) {
    Detach();
    check_ = std::move(check);
    QTextDocument* text = editor_->document();
    setDocument(text);
    // Taking the document on asks for a pass over every paragraph; this
    // quiet one answers it without checking a word.
    quiet_ = true;
    rehighlight();
    quiet_ = false;
    connect(text, &QTextDocument::contentsChange, this, [this](int position, int, int) { FollowEdit(position); });
    Recheck();
}

void SpellHighlighter::Recheck() {
    if (!Attached()) return;
    next_ = 0;
    blockCount_ = document()->blockCount();
    inViewDone_ = false;
    timer_.start();
}

void SpellHighlighter::FollowEdit(int position) {
    // Paragraphs added or removed before the slices' place move it.
    const int count = document()->blockCount();
    const int changed = document()->findBlock(position).blockNumber();
    if (changed < next_) next_ = std::max(changed, next_ + count - blockCount_);
    blockCount_ = count;
}

void SpellHighlighter::Slice() {
    QTextDocument* text = document();
    if (text == nullptr) {
        timer_.stop();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // Marks set here are laid out once per slice: one pass of the layout
    // over the whole document for each paragraph would cost seconds.
    int dirtyFrom = -1;
    int dirtyTo = -1;
    const auto check = [&](const QTextBlock& block) {
        if (CheckBlock(block)) {
            dirtyFrom = dirtyFrom < 0 ? block.position() : std::min(dirtyFrom, block.position());
            dirtyTo = std::max(dirtyTo, block.position() + block.length());
        }
    };
    if (!inViewDone_) {
        inViewDone_ = true;
        const QRect view = editor_->viewport()->rect();
        const int last = editor_->cursorForPosition(view.bottomRight()).position();
        for (QTextBlock block = editor_->cursorForPosition(view.topLeft()).block();
             block.isValid() && block.position() <= last; block = block.next()) {
            check(block);
        }
    }
    QTextBlock block = text->findBlockByNumber(next_);
    while (block.isValid() && clock.nsecsElapsed() < kSliceNanoseconds) {
        check(block);
        block = block.next();
        ++next_;
    }
    if (dirtyFrom >= 0) text->markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
    if (!block.isValid()) timer_.stop();
}

bool SpellHighlighter::CheckBlock(const QTextBlock& block) {
    QTextLayout* layout = block.layout();
    if (layout == nullptr) return false;
    QList<QTextLayout::FormatRange> marks;
    const QString text = block.text();
    for (const WordSpan& span : FindWords(text)) {
        if (!check_(text.mid(span.start, span.length))) marks.append({span.start, span.length, mark_});
    }
    if (marks == layout->formats()) return false;
    layout->setFormats(marks);
    return true;
}

void SpellHighlighter::highlightBlock(const QString& text) {
    if (quiet_ || !check_) return;
    for (const WordSpan& span : FindWords(text)) {
        if (!check_(text.mid(span.start, span.length))) setFormat(span.start, span.length, mark_);
    }
}

std::optional<SpellHighlighter::Marked> SpellHighlighter::MarkedWordAt(int position) const {
    if (!Attached()) return std::nullopt;
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid() || block.layout() == nullptr) return std::nullopt;
    const int inBlock = position - block.position();
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        if (range.format.underlineStyle() == QTextCharFormat::WaveUnderline && range.start <= inBlock &&
            inBlock <= range.start + range.length) {
            return Marked{block.position() + range.start, block.text().mid(range.start, range.length)};
        }
    }
    return std::nullopt;
}

}  // namespace dovrel
