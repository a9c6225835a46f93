/*
 * Copies a QTextDocument into plain containers on its owning thread, then later rebuilds an equal
 * document from them and writes it as RTF. Take records the raw text, the format table, each
 * block's block, char and list indices, and each fragment's position, length and format index.
 * ToRtf replays these in order through a cursor on a fresh document. Documents with child frames
 * skip all this and are cloned whole by Qt. Image resources named by image formats are carried
 * along, so the rebuilt document can show them.
 */
#include "richtext/document_snapshot.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <unordered_map>

#include "richtext/rtf.h"

namespace dovrel::richtext {

DocumentSnapshot DocumentSnapshot::Take(const QTextDocument& document) {
    DocumentSnapshot snapshot;
    if (!document.rootFrame()->childFrames().isEmpty()) {
        // Tables and other frames: Qt's copy is slow but whole. The copy
        // belongs to no thread, so it may be read and deleted on another.
        snapshot.whole_.reset(document.clone(nullptr));
        snapshot.whole_->moveToThread(nullptr);
        return snapshot;
    }
    snapshot.text_ = document.toRawText();
    snapshot.formats_ = document.allFormats();
    snapshot.defaultFont_ = document.defaultFont();
    snapshot.blocks_.reserve(static_cast<std::size_t>(document.blockCount()));
    // Four fragments per block is only a reserve; push_back grows the vector past it.
    snapshot.fragments_.reserve(static_cast<std::size_t>(document.blockCount()) * 4);
    std::unordered_map<const QTextList*, int> lists;
    // Positions are counted along rather than asked for: asking walks the
    // document's tree each time.
    int position = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        Block copy;
        copy.format = block.blockFormatIndex();
        copy.charFormat = block.charFormatIndex();
        copy.firstFragment = static_cast<int>(snapshot.fragments_.size());
        if (const QTextList* list = block.textList()) {
            // Each distinct QTextList gets the next index into lists_ the first time one of its
            // blocks is met, so blocks share an index exactly when they shared a list.
            const auto [place, added] = lists.emplace(list, static_cast<int>(snapshot.lists_.size()));
            if (added) snapshot.lists_.push_back(list->format());
            copy.list = place->second;
        }
        snapshot.blocks_.push_back(copy);
        // Fragment positions index text_, the same raw text, so text_.mid later yields each
        // fragment's characters.
        int at = position;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int length = fragment.length();
            snapshot.fragments_.push_back({at, length, fragment.charFormatIndex()});
            at += length;
        }
        // block.length() counts the separator after the block, so positions skip it just as in
        // text_.
        position += block.length();
    }
    // The pictures the text shows, by the names their formats give.
    for (const QTextFormat& format : snapshot.formats_) {
        if (!format.isImageFormat()) continue;
        const QUrl name(format.toImageFormat().name());
        const QVariant resource = document.resource(QTextDocument::ImageResource, name);
        if (resource.isValid()) snapshot.images_.emplace_back(name, resource);
    }
    return snapshot;
}

std::string DocumentSnapshot::ToRtf() {
    if (whole_) return WriteRtf(*whole_);
    QTextDocument document;
    document.setDefaultFont(defaultFont_);
    for (const auto& [name, resource] : images_) document.addResource(QTextDocument::ImageResource, name, resource);
    QTextCursor cursor(&document);
    std::vector<QTextList*> lists(lists_.size(), nullptr);
    const auto formatAt = [this](int index) {
        // An index outside the copied table gives a default QTextFormat instead of failing.
        return index >= 0 && index < formats_.size() ? formats_.at(index) : QTextFormat();
    };
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        const Block& block = blocks_[b];
        // List membership goes by the list, made anew in this document.
        QTextBlockFormat format = formatAt(block.format).toBlockFormat();
        format.clearProperty(QTextFormat::ObjectIndex);
        const QTextCharFormat charFormat = formatAt(block.charFormat).toCharFormat();
        // A new document already holds one empty block, so the first block's formats go on it
        // rather than on an inserted one.
        if (b == 0) {
            cursor.setBlockFormat(format);
            cursor.setBlockCharFormat(charFormat);
        } else {
            cursor.insertBlock(format, charFormat);
        }
        if (block.list >= 0) {
            QTextList*& list = lists[static_cast<std::size_t>(block.list)];
            // The first block of a list creates the list from its saved format; later blocks join
            // that list, so its numbering continues.
            if (list) list->add(cursor.block());
            else list = cursor.createList(lists_[static_cast<std::size_t>(block.list)]);
        }
        // A block's fragments run up to the next block's first fragment, or to the end of the
        // table for the last block.
        const std::size_t end =
            b + 1 < blocks_.size() ? static_cast<std::size_t>(blocks_[b + 1].firstFragment) : fragments_.size();
        for (std::size_t f = static_cast<std::size_t>(block.firstFragment); f < end; ++f) {
            const Fragment& fragment = fragments_[f];
            cursor.insertText(text_.mid(fragment.position, fragment.length), formatAt(fragment.format).toCharFormat());
        }
    }
    return WriteRtf(document);
}

}  // namespace dovrel::richtext
