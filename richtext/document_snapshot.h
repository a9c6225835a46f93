// A copy of an editor's document taken in about a millisecond per megabyte
// on the thread that owns it (its text, the formats in use and the list
// each paragraph belongs to), made into a document of its own later on any
// thread. Qt's own copy of a document costs tens of milliseconds for the
// same text, too long to take while the user types.
#pragma once

#include <QList>
#include <QString>
#include <QTextFormat>
#include <QUrl>
#include <QVariant>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QTextDocument;

namespace dovrel::richtext {

class DocumentSnapshot {
public:
    // Reads `document`; call it on the thread that owns the document.
    static DocumentSnapshot Take(const QTextDocument& document);

    // The copy as RTF, as WriteRtf writes the document itself. Any thread;
    // once per snapshot.
    std::string ToRtf();

private:
    struct Fragment {
        int position = 0;
        int length = 0;
        int format = 0;
    };
    struct Block {
        int format = 0;
        int charFormat = 0;
        // Index into lists_, or -1 outside a list.
        int list = -1;
        int firstFragment = 0;
    };

    QString text_;
    QList<QTextFormat> formats_;
    QFont defaultFont_;
    std::vector<Block> blocks_;
    std::vector<Fragment> fragments_;
    std::vector<QTextListFormat> lists_;
    std::vector<std::pair<QUrl, QVariant>> images_;
    // Documents with frames (tables) are copied whole by Qt instead.
    std::shared_ptr<QTextDocument> whole_;
};

}  // namespace dovrel::richtext
