// What the writer writes reads the same in other word processors: for every
// RTF fixture, LibreOffice's text of the original and of the document read
// and saved again have the same lines (blank lines and the width of blanks
// aside), and pandoc's text of the save has the same words where pandoc reads
// the original's words as LibreOffice does. A list document edited as in the editor
// shows its new items numbered in place. Needs soffice (and pandoc for its
// part); without soffice the test is skipped.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "richtext/rtf.h"

namespace dovrel::richtext {
namespace {

QString DataDir() { return QStringLiteral(RICHTEXT_TEST_DATA_DIR); }

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

std::string Resave(const QByteArray& rtf) {
    QTextDocument document;
    LoadRtf(rtf.toStdString(), document);
    return WriteRtf(document);
}

// A text's lines as compared: no blank lines, no blanks at either end, a
// run of blanks (tabs, spaces) as one space, every bullet as "•".
QStringList Lines(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression bullet(QStringLiteral("^[-·•◦▪o✓➢■] "));
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QChar(0xFEFF));
        line = line.replace(blanks, QStringLiteral(" ")).trimmed();
        line.replace(bullet, QStringLiteral("• "));
        if (!line.isEmpty()) lines.append(line);
    }
    return lines;
}

QStringList LinesOf(const QString& path) { return Lines(QString::fromUtf8(ReadAll(path))); }

// A text's words in order, for pandoc, whose text draws tables and lists in
// its own way: what has a letter, without the signs around it, and no list
// marker ("a.", "iv)") or roman number; pandoc's notes ("[1] text" after the
// text) and "[image]" left out, as LibreOffice's text leaves them out.
QStringList Words(const QString& text, bool pandoc) {
    static const QRegularExpression split(QStringLiteral("[\\s|+]+"));
    static const QRegularExpression edges(QStringLiteral("^\\W+|\\W+$"));
    static const QRegularExpression letter(QStringLiteral("[^\\W\\d_]"));
    static const QRegularExpression marker(QStringLiteral("^([a-zA-Z]|[ivxlcdmIVXLCDM]+)$"));
    static const QRegularExpression note(QStringLiteral("^\\[\\d+\\]"));
    static const QRegularExpression noteMark(QStringLiteral("\\[\\d+\\]|\\[image\\]|\\^\\(|\\)$"));
    QStringList words;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (pandoc && note.match(line.trimmed()).hasMatch()) continue;
        if (pandoc) line.remove(noteMark);
        for (QString word : line.split(split, Qt::SkipEmptyParts)) {
            word.remove(edges);
            if (word.contains(letter) && !marker.match(word).hasMatch()) words.append(word);
        }
    }
    return words;
}

// Lines of one side missing on the other, for the failure message.
std::string Difference(const QStringList& expected, const QStringList& actual) {
    std::string out;
    const qsizetype count = std::max(expected.size(), actual.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QString want = expected.value(i), got = actual.value(i);
        if (want == got) continue;
        out += "  line " + std::to_string(i + 1) + ": expected \"" + want.toStdString() + "\", read \"" +
               got.toStdString() + "\"\n";
    }
    return out;
}

// The list document LibreOffice made, with an item added at the end of each
// level's list as the editor adds one (Enter at an item's end; the fourth
// level's item moved up a level as Shift+Tab does), saved.
std::string EditedListDocument() {
    QTextDocument document;
    LoadRtf(ReadAll(DataDir() + QStringLiteral("/lists-libreoffice.rtf")).toStdString(), document);
    const auto addAfter = [&](const QString& item, const QString& text) {
        QTextCursor cursor = document.find(item);
        EXPECT_FALSE(cursor.isNull()) << item.toStdString();
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertBlock();
        cursor.insertText(text);
        return cursor;
    };
    addAfter(QStringLiteral("Decimal two"), QStringLiteral("Decimal three"));
    addAfter(QStringLiteral("Lower roman two"), QStringLiteral("Lower roman three"));
    const QTextList* upperLetters = document.find(QStringLiteral("Upper letter two")).block().textList();
    addAfter(QStringLiteral("Lower letter two"), QStringLiteral("Lower letter three"));
    QTextCursor moved = addAfter(QStringLiteral("Lower letter three"), QStringLiteral("Upper letter three"));
    if (upperLetters != nullptr) const_cast<QTextList*>(upperLetters)->add(moved.block());
    addAfter(QStringLiteral("Upper roman two"), QStringLiteral("Upper roman three"));
    return WriteRtf(document);
}

// The edited document's lines as LibreOffice must show them: its lines of
// the original with the new items numbered in place.
QStringList EditedExpectation(QStringList original) {
    const auto insertAfter = [&](const QString& item, const QString& line) {
        const qsizetype at = original.indexOf(QRegularExpression(QStringLiteral(".* ") + item + QStringLiteral("$")));
        if (at >= 0) original.insert(at + 1, line);
    };
    insertAfter(QStringLiteral("Decimal two"), QStringLiteral("c. Decimal three"));
    insertAfter(QStringLiteral("Lower roman two"), QStringLiteral("iii. Lower roman three"));
    insertAfter(QStringLiteral("Lower letter two"), QStringLiteral("c. Lower letter three"));
    insertAfter(QStringLiteral("Lower letter three"), QStringLiteral("C. Upper letter three"));
    insertAfter(QStringLiteral("Upper roman two"), QStringLiteral("III. Upper roman three"));
    return original;
}

// Runs a program; its standard output, or nothing when it fails.
std::optional<QByteArray> RunProgram(const QString& program, const QStringList& arguments, int seconds) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(seconds * 1000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not end within " << seconds << " s";
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    return process.readAllStandardOutput();
}

TEST(Interop, OtherReadersReadTheSaveAsTheOriginal) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    ASSERT_FALSE(soffice.isEmpty());
    QTemporaryDir work;
    // LibreOffice's profile under /tmp: its sockets' paths stay short.
    QTemporaryDir profile(QStringLiteral("/tmp/dovrel-interop-XXXXXX"));
    ASSERT_TRUE(work.isValid() && profile.isValid());

    // Each fixture as it came and as saved, and the edited list document.
    const QStringList fixtures = QDir(DataDir()).entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name);
    ASSERT_GE(fixtures.size(), 10);
    QStringList files;
    for (const QString& fixture : fixtures) {
        const QString name = fixture.chopped(4);
        const QByteArray rtf = ReadAll(DataDir() + QLatin1Char('/') + fixture);
        ASSERT_TRUE(WriteAll(work.filePath(name + QStringLiteral(".rtf")), rtf));
        ASSERT_TRUE(
            WriteAll(work.filePath(name + QStringLiteral(".saved.rtf")), QByteArray::fromStdString(Resave(rtf))));
        files << work.filePath(name + QStringLiteral(".rtf")) << work.filePath(name + QStringLiteral(".saved.rtf"));
    }
    ASSERT_TRUE(WriteAll(work.filePath(QStringLiteral("lists-edited.saved.rtf")),
                         QByteArray::fromStdString(EditedListDocument())));
    files << work.filePath(QStringLiteral("lists-edited.saved.rtf"));

    // One LibreOffice run for all of them.
    const QString out = work.filePath(QStringLiteral("txt"));
    QStringList arguments{QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                          QStringLiteral("--headless"),
                          QStringLiteral("--convert-to"),
                          QStringLiteral("txt:Text (encoded):UTF8"),
                          QStringLiteral("--outdir"),
                          out};
    arguments << files;
    ASSERT_TRUE(RunProgram(soffice, arguments, 120).has_value()) << "soffice failed";
    const auto text = [&](const QString& name) {
        return LinesOf(out + QLatin1Char('/') + name + QStringLiteral(".txt"));
    };

    std::map<QString, QStringList> reference;  // LibreOffice's lines of each original
    for (const QString& fixture : fixtures) {
        const QString name = fixture.chopped(4);
        SCOPED_TRACE(name.toStdString());
        QStringList original = text(name);
        ASSERT_FALSE(original.isEmpty());
        // Where LibreOffice misreads the original's list words, the lines it
        // shows for them as they are meant.
        const QString meant = DataDir() + QLatin1Char('/') + name + QStringLiteral(".interop.txt");
        if (QFile::exists(meant)) original = LinesOf(meant);
        const QStringList saved = text(name + QStringLiteral(".saved"));
        EXPECT_TRUE(saved == original) << "LibreOffice reads the save of " << name.toStdString() << " differently:\n"
                                       << Difference(original, saved);
        reference[name] = original;
    }
    const QStringList edited = text(QStringLiteral("lists-edited.saved"));
    const QStringList expected = EditedExpectation(reference[QStringLiteral("lists-libreoffice")]);
    EXPECT_TRUE(edited == expected) << "the edited list document:\n" << Difference(expected, edited);

    // pandoc, where it reads the original's words as LibreOffice does: the
    // same words from the save.
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (pandoc.isEmpty()) {
        std::printf("pandoc not found: its comparison is left out\n");
        return;
    }
    int compared = 0;
    for (const QString& fixture : fixtures) {
        const QString name = fixture.chopped(4);
        SCOPED_TRACE(name.toStdString());
        const QStringList pandocArguments{QStringLiteral("--wrap=none"), QStringLiteral("-f"), QStringLiteral("rtf"),
                                          QStringLiteral("-t"), QStringLiteral("plain")};
        const QStringList words = Words(reference[name].join(QLatin1Char('\n')), false);
        const auto original =
            RunProgram(pandoc, pandocArguments + QStringList{work.filePath(name + QStringLiteral(".rtf"))}, 60);
        if (!original || Words(QString::fromUtf8(*original), true) != words) continue;
        const auto saved =
            RunProgram(pandoc, pandocArguments + QStringList{work.filePath(name + QStringLiteral(".saved.rtf"))}, 60);
        ASSERT_TRUE(saved.has_value());
        const QStringList savedWords = Words(QString::fromUtf8(*saved), true);
        EXPECT_TRUE(savedWords == words) << "pandoc reads the save of " << name.toStdString() << " differently:\n"
                                         << Difference(words, savedWords);
        ++compared;
    }
    std::printf("pandoc read the words of %d of %d originals as LibreOffice does; their saves compared\n", compared,
                static_cast<int>(fixtures.size()));
}

}  // namespace
}  // namespace dovrel::richtext

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
        std::printf(
            "soffice not found: the interoperability check needs LibreOffice "
            "(DOVREL_INTEROP=1 tools/install-deps.sh installs it); skipped\n");
        return 77;
    }
    return RUN_ALL_TESTS();
}
