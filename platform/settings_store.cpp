/*
 * Keeps the settings as a JSON file of ordered keys, each holding ordered values with a name, a
 * type and data. Load parses the whole file into Key records and Save writes them back through
 * QSaveFile. Every public call loads the file afresh. Each change loads, edits the list in memory
 * and saves the whole file. Names are compared through SameName, ignoring case, and the first
 * match wins. A value whose type is unknown or whose data does not fit its type is held as Other
 * and saved with type "binary".
 */
#include "platform/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <limits>

#include "platform/file_system.h"

namespace dovrel {
namespace {

// The file keeps keys and values in arrays, since their order matters.
//   {"keys": [{"name": "...", "values": [{"name": "FirstRun",
//     "type": "integer", "data": 0}, ...]}, ...]}
QString TypeName(StoreValue::Type type) {
    // Other is saved as "binary". ParseValue has no case for that name, so such a value reads back
    // as Other.
    switch (type) {
    case StoreValue::Type::Integer: return QStringLiteral("integer");
    case StoreValue::Type::Text: return QStringLiteral("text");
    case StoreValue::Type::ExpandableText: return QStringLiteral("expandable-text");
    case StoreValue::Type::Other: break;
    }
    return QStringLiteral("binary");
}

// The value starts as Other and takes a type only when the type name and the JSON data agree. An
// "integer" with data 3.5, or a "text" whose data is a number, stays Other with 0 and empty text.
StoreValue ParseValue(const QJsonObject& object) {
    const QString type = object.value(QStringLiteral("type")).toString();
    const QJsonValue data = object.value(QStringLiteral("data"));
    StoreValue value;
    value.type = StoreValue::Type::Other;
    if (type == QLatin1String("integer") && data.isDouble()) {
        const double number = data.toDouble();
        // JSON numbers arrive as doubles. Comparing the number with its integer cast rejects
        // fractions, and the range test keeps it within 32 bits, so 1.5 and 2147483648 both stay
        // Other.
        if (number == static_cast<double>(static_cast<qint64>(number)) &&
            number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max()) {
            value.type = StoreValue::Type::Integer;
            value.integer = static_cast<qint32>(number);
        }
    } else if (type == QLatin1String("text") && data.isString()) {
        value.type = StoreValue::Type::Text;
        value.text = data.toString();
    } else if (type == QLatin1String("expandable-text") && data.isString()) {
        value.type = StoreValue::Type::ExpandableText;
        value.text = data.toString();
    }
    return value;
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

SettingsStore::SettingsStore(QString filePath) : filePath_(std::move(filePath)) {}

QString SettingsStore::DefaultPath() { return QDir(ConfigFolder()).filePath(QStringLiteral("settings.json")); }

// A missing file, a parse error or a top level that is not an object all give no keys. Readers
// then see an empty store, and SetValue fails because the key is missing.
std::vector<SettingsStore::Key> SettingsStore::Load() const {
    std::vector<Key> keys;
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly)) {
        return keys;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return keys;
    }
    for (const QJsonValue& keyValue : document.object().value(QStringLiteral("keys")).toArray()) {
        const QJsonObject keyObject = keyValue.toObject();
        Key key;
        key.name = keyObject.value(QStringLiteral("name")).toString();
        // Keys without a name are skipped, but values are kept even when their name is empty or
        // missing.
        if (key.name.isEmpty()) {
            continue;
        }
        for (const QJsonValue& item : keyObject.value(QStringLiteral("values")).toArray()) {
            const QJsonObject valueObject = item.toObject();
            const QString name = valueObject.value(QStringLiteral("name")).toString();
            key.values.emplace_back(name, ParseValue(valueObject));
        }
        keys.push_back(std::move(key));
    }
    return keys;
}

bool SettingsStore::Save(const std::vector<Key>& keys) const {
    QJsonArray keyArray;
    for (const Key& key : keys) {
        QJsonArray values;
        for (const auto& [name, value] : key.values) {
            QJsonObject object{{QStringLiteral("name"), name}, {QStringLiteral("type"), TypeName(value.type)}};
            // Integers save their number as data; every other type saves its text, which is empty
            // for an Other value.
            if (value.type == StoreValue::Type::Integer) {
                object.insert(QStringLiteral("data"), value.integer);
            } else {
                object.insert(QStringLiteral("data"), value.text);
            }
            values.append(object);
        }
        keyArray.append(QJsonObject{{QStringLiteral("name"), key.name}, {QStringLiteral("values"), values}});
    }
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("keys"), keyArray}}).toJson();
    QSaveFile file(filePath_);
    // On a failed open or a short write the temporary file is discarded and the old store stays.
    // Otherwise the result is whether commit replaced the file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool SettingsStore::KeyExists(const QString& key) const {
    const auto keys = Load();
    return std::any_of(keys.begin(), keys.end(), [&](const Key& k) { return SameName(k.name, key); });
}

// A key that exists but lacks the value gives nullopt, exactly as a missing key does.
std::optional<StoreValue> SettingsStore::Value(const QString& key, const QString& name) const {
    const auto values = Values(key);
    if (!values) {
        return std::nullopt;
    }
    for (const auto& [valueName, value] : *values) {
        if (SameName(valueName, name)) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<StoreValues> SettingsStore::Values(const QString& key) const {
    // The loop owns the loaded list, so the matching key's values can be moved out rather than
    // copied.
    for (Key& k : Load()) {
        if (SameName(k.name, key)) {
            return std::move(k.values);
        }
    }
    return std::nullopt;
}

// Never creates a key: when the key is absent it returns false and leaves the file untouched. A
// value matched without case keeps its stored spelling. A new value goes last, spelled as given.
bool SettingsStore::SetValue(const QString& key, const QString& name, const StoreValue& value) {
    auto keys = Load();
    const auto found = std::find_if(keys.begin(), keys.end(), [&](const Key& k) { return SameName(k.name, key); });
    if (found == keys.end()) {
        return false;
    }
    auto& values = found->values;
    const auto existing =
        std::find_if(values.begin(), values.end(), [&](const auto& item) { return SameName(item.first, name); });
    if (existing != values.end()) {
        existing->second = value;
    } else {
        values.emplace_back(name, value);
    }
    return Save(keys);
}

bool SettingsStore::RemoveValue(const QString& key, const QString& name) {
    auto keys = Load();
    const auto found = std::find_if(keys.begin(), keys.end(), [&](const Key& k) { return SameName(k.name, key); });
    // A missing key already means the value is gone, so this is success. erase_if removes every
    // match that ignores case. The file is saved only when something was actually erased.
    if (found == keys.end()) return true;
    auto& values = found->values;
    const auto before = values.size();
    std::erase_if(values, [&](const auto& item) { return SameName(item.first, name); });
    return values.size() == before || Save(keys);
}

bool SettingsStore::CreateKey(const QString& key) {
    auto keys = Load();
    // Creating a key that already exists does nothing and reports success.
    if (std::any_of(keys.begin(), keys.end(), [&](const Key& k) { return SameName(k.name, key); })) {
        return true;
    }
    keys.push_back({key, {}});
    // Makes the configuration folder chain, since creating a key may be the store's first write.
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    return Save(keys);
}

}  // namespace dovrel
