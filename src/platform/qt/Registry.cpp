#include "platform/qt/Registry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kesta {

namespace {

// The store of one root as JSON:
//   {"keys": [{"path": "SOFTWARE\\Kesta",
//              "values": [{"name": "WS", "dword": 15},
//                         {"name": "Path", "sz": "C:\\Base\\"}]}]}
// Paths are kept without the leading backslash, in the case they were first
// written in; the root itself is the empty path and always exists.
struct Value {
    QString name;
    bool isString = false;
    int32_t dword = 0;
    QString sz;
};

struct Key {
    QString path;
    std::vector<Value> values;
};

// Keys in the order they were first written, found by their case-folded path.
class Store {
public:
    const std::vector<Key>& Keys() const { return keys; }

    const Key* Find(const QString& path) const {
        const auto it = index.constFind(path.toCaseFolded());
        return it == index.constEnd() ? nullptr : &keys[*it];
    }
    Key* Find(const QString& path) { return const_cast<Key*>(std::as_const(*this).Find(path)); }

    // Adds `key` unless a key of its path is there.
    void Add(Key key) {
        const QString folded = key.path.toCaseFolded();
        if (index.contains(folded)) return;
        index.insert(folded, keys.size());
        keys.push_back(std::move(key));
    }

    // Creates the key and whatever of its parents is missing.
    Key& Create(const QString& path) {
        QString prefix;
        for (const QString& part : path.split(QLatin1Char('\\'))) {
            prefix = prefix.isEmpty() ? part : prefix + QLatin1Char('\\') + part;
            Add({prefix, {}});
        }
        return *Find(path);
    }

    template <class Gone> void EraseIf(Gone gone) {
        std::erase_if(keys, gone);
        index.clear();
        for (size_t i = 0; i < keys.size(); ++i) index.insert(keys[i].path.toCaseFolded(), i);
    }

private:
    std::vector<Key> keys;
    QHash<QString, size_t> index;
};

QString& StoreFolderSetting() {
    static QString folder;
    return folder;
}

QString StoreFile(Registry::Root root) {
    return QDir(Registry::StoreFolder())
        .filePath(root == Registry::Root::CurrentUser ? QStringLiteral("registry-current-user.json")
                                                      : QStringLiteral("registry-classes-root.json"));
}

// A store file as the program keeps it in memory for the run.
struct CachedStore {
    Store store;
    bool changed = false;
    QString unwritable; // why the file cannot be written; empty when it can
};

struct StoreCache {
    std::map<QString, CachedStore> byFile;
    QStringList notices;
};

StoreCache& Cache() {
    static StoreCache cache;
    return cache;
}

// The levels of keys a registry holds at most.
constexpr qsizetype kMaxKeyDepth = 512;

// The whole text, or nothing when it is not a store as Save writes it.
std::optional<Store> Parse(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonValue keys = doc.object().value(QStringLiteral("keys"));
    if (!keys.isArray()) return std::nullopt;
    Store store;
    for (const QJsonValue& k : keys.toArray()) {
        const QJsonObject ko = k.toObject();
        const QJsonValue path = ko.value(QStringLiteral("path"));
        const QJsonValue values = ko.value(QStringLiteral("values"));
        if (!k.isObject() || !path.isString() || !values.isArray()) return std::nullopt;
        Key key{path.toString(), {}};
        QSet<QString> names;
        for (const QJsonValue& v : values.toArray()) {
            const QJsonObject vo = v.toObject();
            const QJsonValue name = vo.value(QStringLiteral("name"));
            const QJsonValue sz = vo.value(QStringLiteral("sz"));
            const QJsonValue dword = vo.value(QStringLiteral("dword"));
            if (!v.isObject() || !name.isString() || !(sz.isString() || dword.isDouble()))
                return std::nullopt;
            Value value;
            value.name = name.toString();
            value.isString = sz.isString();
            if (value.isString)
                value.sz = sz.toString();
            else
                value.dword = static_cast<int32_t>(dword.toInteger());
            if (!names.contains(value.name.toCaseFolded())) {
                names.insert(value.name.toCaseFolded());
                key.values.push_back(std::move(value));
            }
        }
        store.Add(std::move(key));
    }
    // A child without its parent (hand-edited file) gets the parent back. A
    // path deeper than a registry allows is no store of ours, and the parents
    // made up may not cost more than a store may hold: a few long paths of
    // many parts would otherwise ask for their length times their depth.
    QStringList paths;
    for (const Key& k : store.Keys()) paths << k.path;
    qint64 madeUp = 0;
    for (const QString& path : paths) {
        if (path.count(QLatin1Char('\\')) >= kMaxKeyDepth) return std::nullopt;
        for (qsizetype at = path.indexOf(QLatin1Char('\\')); at >= 0;
             at = path.indexOf(QLatin1Char('\\'), at + 1)) {
            const QString parent = path.left(at);
            if (store.Find(parent)) continue;
            madeUp += parent.size();
            if (madeUp > Registry::kMaxStoreBytes) return std::nullopt;
            store.Add({parent, {}});
        }
    }
    return store;
}

// Why a store could not be written in `folder` (a file in the way, no
// permission), judged without creating anything; empty when it can.
QString FolderUnwritable(const QString& folder) {
    QFileInfo at(folder);
    while (!at.exists()) {
        const QString up = at.absolutePath();
        if (up == at.absoluteFilePath()) break;
        at = QFileInfo(up);
    }
    if (!at.isDir()) return QStringLiteral("the folder cannot be created");
    if (!at.isWritable()) return QStringLiteral("the folder is not writable");
    return {};
}

// Moves a store that cannot be used out of the way, under a dated name
// beside it; the new name, or empty when it could not be moved.
QString SetAside(const QString& path) {
    const QFileInfo info(path);
    const QString stem =
        info.dir().filePath(info.completeBaseName() + QLatin1Char('.') +
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
    QString target = stem + QStringLiteral(".json");
    for (int n = 2; QFileInfo::exists(target) && n < 1000; ++n)
        target = stem + QStringLiteral("-%1.json").arg(n);
    return QFile::rename(path, target) ? target : QString();
}

// The store of `root`, read from its file at the first use in the run.
CachedStore& Load(Registry::Root root) {
    const QString path = StoreFile(root);
    StoreCache& cache = Cache();
    if (auto it = cache.byFile.find(path); it != cache.byFile.end()) return it->second;
    CachedStore& cached = cache.byFile[path];
    cached.unwritable = FolderUnwritable(Registry::StoreFolder());

    const QFileInfo info(path);
    if (!info.exists()) return cached;
    if (info.isDir()) {
        cached.unwritable = QStringLiteral("a folder stands in its place");
        return cached; // read as empty; a folder is nobody's damaged store
    }
    QString trouble;
    if (info.size() > Registry::kMaxStoreBytes) {
        trouble = QStringLiteral("слишком велик (%1 байт)").arg(info.size());
    } else {
        QFile file(path);
        std::optional<Store> store;
        if (file.open(QIODevice::ReadOnly)) store = Parse(file.readAll());
        if (store) {
            cached.store = std::move(*store);
            return cached;
        }
        trouble = file.isOpen() ? QStringLiteral("поврежден") : QStringLiteral("не читается");
    }
    const QString setAside = SetAside(path);
    if (setAside.isEmpty()) {
        // Left where it is and never overwritten: this run keeps its options to itself.
        cached.unwritable = QStringLiteral("the damaged store could not be set aside");
        cache.notices << QStringLiteral("Файл настроек «%1» %2 и не может быть отложен; программа "
                                        "работает с настройками по умолчанию и не изменит его.")
                             .arg(QDir::toNativeSeparators(path), trouble);
    } else {
        cache.notices << QStringLiteral("Файл настроек «%1» %2; он отложен под именем «%3», программа "
                                        "начинает с настройками по умолчанию.")
                             .arg(QDir::toNativeSeparators(path), trouble, QFileInfo(setAside).fileName());
    }
    return cached;
}

[[noreturn]] void FailWrite(const QString& path, const QString& why) {
    throw RegistryError(
        QStringLiteral("Cannot write the registry store %1: %2").arg(path, why).toStdString());
}

void Save(const QString& path, const Store& store) {
    QJsonArray keys;
    for (const Key& k : store.Keys()) {
        QJsonArray values;
        for (const Value& v : k.values) {
            QJsonObject vo{{QStringLiteral("name"), v.name}};
            if (v.isString)
                vo.insert(QStringLiteral("sz"), v.sz);
            else
                vo.insert(QStringLiteral("dword"), v.dword);
            values.append(vo);
        }
        keys.append(QJsonObject{{QStringLiteral("path"), k.path}, {QStringLiteral("values"), values}});
    }
    // Compact: what is written must be read back, within the bound Load keeps.
    const QByteArray text =
        QJsonDocument(QJsonObject{{QStringLiteral("keys"), keys}}).toJson(QJsonDocument::Compact);
    if (text.size() > Registry::kMaxStoreBytes)
        FailWrite(path,
                  QStringLiteral("%1 bytes would pass the store's bound of %2; the file is kept as it was")
                      .arg(text.size())
                      .arg(Registry::kMaxStoreBytes));
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        FailWrite(path, QStringLiteral("the folder cannot be created"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) FailWrite(path, file.errorString());
    file.write(text);
    if (!file.commit()) FailWrite(path, file.errorString());
}

// The store of `root` to change; throws when its file could not take the change.
Store& Change(Registry::Root root) {
    CachedStore& cached = Load(root);
    if (!cached.unwritable.isEmpty()) FailWrite(StoreFile(root), cached.unwritable);
    cached.changed = true;
    return cached.store;
}

// "\A\\B\" -> "A\B". Without a leading backslash the path is below `current`.
QString Normalise(const QString& path, const QString& current) {
    QStringList parts;
    if (!path.startsWith(QLatin1Char('\\')) && !current.isEmpty()) parts = current.split(QLatin1Char('\\'));
    for (const QString& part : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) parts.append(part);
    return parts.join(QLatin1Char('\\'));
}

std::string Quoted(const QString& name) {
    return (QLatin1Char('\'') + name + QLatin1Char('\'')).toStdString();
}

} // namespace

struct Registry::Impl {
    Root root = Root::CurrentUser;
    QString current; // the open key; empty: the root itself

    const Value* Find(const Store& store, const QString& name) const {
        const Key* key = store.Find(current);
        if (!key) return nullptr;
        for (const Value& v : key->values)
            if (v.name.compare(name, Qt::CaseInsensitive) == 0) return &v;
        return nullptr;
    }

    const Store& Read() const { return Load(root).store; }

    void Write(const QString& name, const Value& value) {
        Key& key = Change(root).Create(current);
        bool replaced = false;
        for (Value& v : key.values)
            if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
                const QString spelling = v.name; // the first spelling stays
                v = value;
                v.name = spelling;
                replaced = true;
            }
        if (!replaced) key.values.push_back(value);
    }
};

Registry::Registry(Root root) : impl(std::make_unique<Impl>()) { impl->root = root; }
Registry::~Registry() = default;

void Registry::SetRoot(Root root) {
    impl->root = root;
    impl->current.clear();
}

Registry::Root Registry::RootKey() const { return impl->root; }

bool Registry::OpenKey(const QString& path, bool create) {
    const QString full = Normalise(path, impl->current);
    if (const Key* k = impl->Read().Find(full); full.isEmpty() || k) {
        impl->current = k ? k->path : QString();
        return true;
    }
    if (!create) return false;
    try {
        impl->current = Change(impl->root).Create(full).path;
    } catch (const RegistryError&) {
        return false;
    }
    return true;
}

void Registry::CloseKey() { impl->current.clear(); }

bool Registry::KeyExists(const QString& path) const {
    const QString full = Normalise(path, impl->current);
    return full.isEmpty() || impl->Read().Find(full) != nullptr;
}

bool Registry::DeleteKey(const QString& path) {
    const QString full = Normalise(path, impl->current);
    if (full.isEmpty()) return false;
    const Key* key = impl->Read().Find(full);
    if (!key) return false;
    const QString below = key->path + QLatin1Char('\\');
    auto gone = [&](const QString& p) {
        return p.compare(full, Qt::CaseInsensitive) == 0 || p.startsWith(below, Qt::CaseInsensitive);
    };
    const bool currentGone = !impl->current.isEmpty() && gone(impl->current);
    Change(impl->root).EraseIf([&](const Key& k) { return gone(k.path); });
    if (currentGone) impl->current.clear();
    return true;
}

QStringList Registry::GetValueNames() const {
    QStringList names;
    if (const Key* key = impl->Read().Find(impl->current))
        for (const Value& v : key->values) names.append(v.name);
    return names;
}

bool Registry::ValueExists(const QString& name) const { return impl->Find(impl->Read(), name) != nullptr; }

bool Registry::DeleteValue(const QString& name) {
    if (!ValueExists(name)) return false;
    Key* key = Change(impl->root).Find(impl->current);
    std::erase_if(key->values,
                  [&](const Value& v) { return v.name.compare(name, Qt::CaseInsensitive) == 0; });
    return true;
}

int32_t Registry::ReadInteger(const QString& name) const {
    const Value* v = impl->Find(impl->Read(), name);
    if (!v) throw RegistryError("Registry value " + Quoted(name) + " does not exist");
    if (v->isString) throw RegistryError("Registry value " + Quoted(name) + " is a string, not an integer");
    return v->dword;
}

QString Registry::ReadString(const QString& name) const {
    const Value* v = impl->Find(impl->Read(), name);
    if (!v) throw RegistryError("Registry value " + Quoted(name) + " does not exist");
    if (!v->isString) throw RegistryError("Registry value " + Quoted(name) + " is an integer, not a string");
    return v->sz;
}

void Registry::WriteInteger(const QString& name, int32_t value) {
    Value v;
    v.name = name;
    v.dword = value;
    impl->Write(name, v);
}

void Registry::WriteString(const QString& name, const QString& value) {
    Value v;
    v.name = name;
    v.isString = true;
    v.sz = value;
    impl->Write(name, v);
}

void Registry::Flush() {
    std::optional<RegistryError> failure;
    for (auto& [path, cached] : Cache().byFile) {
        if (!cached.changed) continue;
        try {
            Save(path, cached.store);
            cached.changed = false;
        } catch (const RegistryError& error) {
            if (!failure) failure = error;
        }
    }
    if (failure) throw *failure;
}

QStringList Registry::TakeNotices() {
    QStringList notices;
    notices.swap(Cache().notices);
    return notices;
}

void Registry::SetStoreFolder(const QString& folder) {
    StoreFolderSetting() = folder;
    Cache() = StoreCache();
}

QString Registry::StoreFolder() {
    const QString& folder = StoreFolderSetting();
    return folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) : folder;
}

namespace {

// Undoes Wine's escapes in a key or value name: "\\" and other escaped
// characters, \a \b \e \f \n \r \t \v, octal \NNN and hex \xNNNN.
// `i` starts after the opening character and ends past `end` (or the text).
QString Unescape(const QString& s, qsizetype& i, QChar end) {
    QString out;
    auto hex = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= '0' && u <= '9'   ? u - '0'
               : u >= 'a' && u <= 'f' ? u - 'a' + 10
               : u >= 'A' && u <= 'F' ? u - 'A' + 10
                                      : -1;
    };
    while (i < s.size() && s[i] != end) {
        if (s[i] != QLatin1Char('\\') || i + 1 >= s.size()) {
            out += s[i++];
            continue;
        }
        const QChar c = s[i + 1];
        i += 2;
        switch (c.unicode()) {
        case 'a': out += QChar(7); break;
        case 'b': out += QChar(8); break;
        case 'e': out += QChar(27); break;
        case 'f': out += QChar(12); break;
        case 'n': out += QChar(10); break;
        case 'r': out += QChar(13); break;
        case 't': out += QChar(9); break;
        case 'v': out += QChar(11); break;
        case 'x': {
            char16_t code = 0;
            int n = 0;
            while (n < 4 && i < s.size() && hex(s[i]) >= 0) {
                code = static_cast<char16_t>(code * 16 + hex(s[i]));
                ++i, ++n;
            }
            out += n ? QChar(code) : QLatin1Char('x');
            break;
        }
        default:
            if (c >= QLatin1Char('0') && c <= QLatin1Char('7')) {
                char16_t code = static_cast<char16_t>(c.unicode() - '0');
                for (int n = 1; n < 3 && i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('7');
                     ++n, ++i)
                    code = static_cast<char16_t>(code * 8 + (s[i].unicode() - '0'));
                out += QChar(code);
            } else {
                out += c;
            }
        }
    }
    ++i;
    return out;
}

} // namespace

QStringList WineUserValueNames(const QString& keyPath) {
    QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (prefix.isEmpty()) prefix = QDir::home().filePath(QStringLiteral(".wine"));
    QFile file(QDir(prefix).filePath(QStringLiteral("user.reg")));
    QStringList names;
    if (!file.open(QIODevice::ReadOnly)) return names;

    const QString wanted = Normalise(keyPath, QString());
    bool inKey = false;
    // Wine writes the file in ASCII, everything else as \x escapes; UTF-8
    // reads both that and a hand-edited file.
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            if (inKey) break; // a key is written once
            qsizetype i = 1;
            inKey = Normalise(Unescape(line, i, QLatin1Char(']')), QString())
                        .compare(wanted, Qt::CaseInsensitive) == 0;
        } else if (inKey && line.startsWith(QLatin1Char('"'))) {
            qsizetype i = 1;
            const QString name = Unescape(line, i, QLatin1Char('"'));
            if (i < line.size() && line[i] == QLatin1Char('=')) names.append(name);
        } else if (inKey && line.startsWith(QStringLiteral("@="))) {
            names.append(QString()); // the key's default value
        }
    }
    return names;
}

} // namespace kesta
