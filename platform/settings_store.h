// The program's settings store: named keys holding typed values, kept in one
// file in the configuration folder and rewritten whole on every change.
#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace dovrel {

struct StoreValue {
    enum class Type { Integer, Text, ExpandableText, Other };
    Type type = Type::Text;
    qint32 integer = 0;
    QString text;

    static StoreValue Integer(qint32 value) { return {Type::Integer, value, {}}; }
    static StoreValue Text(const QString& value) { return {Type::Text, 0, value}; }

    bool IsText() const { return type == Type::Text || type == Type::ExpandableText; }
};

using StoreValues = std::vector<std::pair<QString, StoreValue>>;

// Key and value names are matched without regard to case. The program only
// opens keys; creating them is the install step's job (CreateKey). A missing
// or unreadable file reads as a store without keys. Every call reads the file
// anew, so two running copies see each other's writes (the last writer wins).
class SettingsStore {
public:
    explicit SettingsStore(QString filePath);

    // settings.json in the configuration folder.
    static QString DefaultPath();

    const QString& FilePath() const { return filePath_; }
    bool KeyExists(const QString& key) const;
    // Empty when the key or the value is missing.
    std::optional<StoreValue> Value(const QString& key, const QString& name) const;
    // The key's values in creation order; empty when the key is missing.
    std::optional<StoreValues> Values(const QString& key) const;

    // Writes a value into an existing key: a value of that name is replaced
    // in its place, a new one goes last. False when the key is missing or the
    // file cannot be written.
    bool SetValue(const QString& key, const QString& name, const StoreValue& value);
    // Removes a value of the key; true when it is gone (or never was).
    bool RemoveValue(const QString& key, const QString& name);
    // Creates the key when missing (installation only). False when the file
    // cannot be written.
    bool CreateKey(const QString& key);

private:
    struct Key {
        QString name;
        StoreValues values;
    };
    std::vector<Key> Load() const;
    bool Save(const std::vector<Key>& keys) const;

    QString filePath_;
};

}  // namespace dovrel
