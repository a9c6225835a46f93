/*
 * Reads and writes single values of an INI-style profile by scanning its lines on each call.
 * ReadLines loads the file as UTF-8 lines, SectionName recognises bracketed headers and IsKeyLine
 * matches the key before the first equals sign. ReadString walks the lines, tracking whether the
 * current section matches. WriteString edits the line list in memory and rewrites the whole file.
 * Apart from the path, nothing is kept between calls, so every call sees the file as it is on
 * disk.
 */
#include "platform/profile_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <stdexcept>

#include "platform/file_system.h"

namespace dovrel {
namespace {

// A file that cannot be opened reads as no lines, so a missing profile behaves as an empty one.
QStringList ReadLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Stripping the carriage return of CRLF endings lets keys and values compare the same as in
    // files with plain newlines.
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
    }
    // Drops the one empty piece a final newline leaves, so "a\nb\n" gives two lines, not three.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// "[name]" gives the name, anything else an empty text.
QString SectionName(const QString& line) {
    const QString trimmed = line.trimmed();
    // The size check stops a lone "[" from counting as both brackets. "[ ]" gives an empty name,
    // so that line is treated as an ordinary line, not a header.
    if (trimmed.size() >= 2 && trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    }
    return {};
}

bool IsKeyLine(const QString& line, const QString& key, QString* value) {
    // The value is everything after the first equals sign, untrimmed, so "Source = x" gives " x".
    // A line without an equals sign never matches.
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0 || line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) != 0) {
        return false;
    }
    if (value) {
        *value = line.mid(equals + 1);
    }
    return true;
}

}  // namespace

ProfileFile::ProfileFile(QString filePath) : filePath_(std::move(filePath)) {}

QString ProfileFile::DefaultPath() { return QDir(ConfigFolder()).filePath(QStringLiteral("Dovrel.ini")); }

QString ProfileFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    // Lines before any header belong to no section. With duplicates, the first matching key in any
    // section of that name wins.
    bool inSection = false;
    for (const QString& line : ReadLines(filePath_)) {
        const QString name = SectionName(line);
        if (!name.isEmpty()) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString value;
        if (inSection && IsKeyLine(line, key, &value)) {
            return value;
        }
    }
    return defaultValue;
}

void ProfileFile::WriteString(const QString& section, const QString& key, const QString& value) {
    if (value.contains(u'\n') || value.contains(u'\r')) {
        throw std::runtime_error("A line break cannot be stored in the profile " + PathBytes(filePath_));
    }
    QStringList lines = ReadLines(filePath_);
    const QString entry = key + u'=' + value;
    qsizetype sectionStart = -1;
    qsizetype sectionEnd = lines.size();
    // The section is the first header of that name up to the next header of any name, or to the
    // end of the file. Later sections of the same name are left untouched.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = SectionName(lines[i]);
        if (name.isEmpty()) {
            continue;
        }
        if (sectionStart >= 0) {
            sectionEnd = i;
            break;
        }
        if (name.compare(section, Qt::CaseInsensitive) == 0) {
            sectionStart = i;
        }
    }
    bool written = false;
    // A missing section is appended, preceded by one blank line unless the file is empty or
    // already ends blank.
    if (sectionStart < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) {
            lines.append(QString());
        }
        lines.append(u'[' + section + u']');
        lines.append(entry);
        written = true;
    }
    for (qsizetype i = sectionStart + 1; !written && i < sectionEnd; ++i) {
        if (IsKeyLine(lines[i], key, nullptr)) {
            lines[i] = entry;
            written = true;
        }
    }
    if (!written) {
        // After the section's last non-empty line.
        qsizetype at = sectionEnd;
        // Steps back over trailing blank lines: for "[Config]", "A=1", "", "[Other]" the entry
        // goes in at index 2, keeping the blank line before the next header.
        while (at > sectionStart + 1 && lines[at - 1].trimmed().isEmpty()) {
            --at;
        }
        lines.insert(at, entry);
    }

    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSaveFile file(filePath_);
    // Lines are joined with plain newlines plus a final one, so a CRLF file is written back with
    // LF endings.
    const QByteArray bytes = (lines.join(u'\n') + u'\n').toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error("Unable to write to " + PathBytes(filePath_));
    }
}

}  // namespace dovrel
