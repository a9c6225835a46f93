// A private profile: an INI file of sections and "key=value" lines.
#pragma once

#include <QString>

namespace dovrel {

// Sections and keys are matched without regard to case; values are kept as
// written, one line each.
class ProfileFile {
public:
    explicit ProfileFile(QString filePath);

    // Dovrel.ini in the configuration folder.
    static QString DefaultPath();

    const QString& FilePath() const { return filePath_; }
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Raises std::runtime_error when the file cannot be written or the value
    // holds a line break.
    void WriteString(const QString& section, const QString& key, const QString& value);

private:
    QString filePath_;
};

}  // namespace dovrel
