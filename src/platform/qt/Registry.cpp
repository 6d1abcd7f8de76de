#include "platform/qt/Registry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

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

struct Store {
    std::vector<Key> keys;

    Key* Find(const QString& path) {
        for (Key& k : keys)
            if (k.path.compare(path, Qt::CaseInsensitive) == 0) return &k;
        return nullptr;
    }

    // Creates the key and whatever of its parents is missing.
    Key& Create(const QString& path) {
        if (path.isEmpty()) {
            if (!Find(path)) keys.push_back({path, {}});
            return *Find(path);
        }
        const QStringList parts = path.split(QLatin1Char('\\'));
        QString prefix;
        for (const QString& part : parts) {
            prefix = prefix.isEmpty() ? part : prefix + QLatin1Char('\\') + part;
            if (!Find(prefix)) keys.push_back({prefix, {}});
        }
        return *Find(path);
    }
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

// A store that cannot be read or understood is an empty one: a damaged file
// must not keep the program from starting.
Store Load(Registry::Root root) {
    Store store;
    QFile file(StoreFile(root));
    if (!file.open(QIODevice::ReadOnly)) return store;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    for (const QJsonValue& k : doc.object().value(QStringLiteral("keys")).toArray()) {
        const QJsonObject ko = k.toObject();
        const QString path = ko.value(QStringLiteral("path")).toString();
        if (store.Find(path)) continue;
        Key key{path, {}};
        for (const QJsonValue& v : ko.value(QStringLiteral("values")).toArray()) {
            const QJsonObject vo = v.toObject();
            Value value;
            value.name = vo.value(QStringLiteral("name")).toString();
            if (vo.value(QStringLiteral("sz")).isString()) {
                value.isString = true;
                value.sz = vo.value(QStringLiteral("sz")).toString();
            } else if (vo.value(QStringLiteral("dword")).isDouble()) {
                value.dword = static_cast<int32_t>(vo.value(QStringLiteral("dword")).toInteger());
            } else {
                continue;
            }
            bool seen = false;
            for (const Value& other : key.values)
                seen = seen || other.name.compare(value.name, Qt::CaseInsensitive) == 0;
            if (!seen) key.values.push_back(value);
        }
        store.keys.push_back(std::move(key));
    }
    // A child without its parent (hand-edited file) gets the parent back.
    const std::vector<Key> loaded = store.keys;
    for (const Key& k : loaded) store.Create(k.path);
    return store;
}

void Save(Registry::Root root, const Store& store) {
    QJsonArray keys;
    for (const Key& k : store.keys) {
        QJsonArray values;
        for (const Value& v : k.values) {
            QJsonObject vo{{QStringLiteral("name"), v.name}};
            if (v.isString) vo.insert(QStringLiteral("sz"), v.sz);
            else vo.insert(QStringLiteral("dword"), v.dword);
            values.append(vo);
        }
        keys.append(QJsonObject{{QStringLiteral("path"), k.path}, {QStringLiteral("values"), values}});
    }
    const QString path = StoreFile(root);
    auto fail = [&](const QString& why) {
        throw RegistryError(QStringLiteral("Cannot write the registry store %1: %2").arg(path, why).toStdString());
    };
    if (!QDir().mkpath(Registry::StoreFolder())) fail(QStringLiteral("the folder cannot be created"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) fail(file.errorString());
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("keys"), keys}}).toJson());
    if (!file.commit()) fail(file.errorString());
}

// "\A\\B\" -> "A\B". Without a leading backslash the path is below `current`.
QString Normalise(const QString& path, const QString& current) {
    QStringList parts;
    if (!path.startsWith(QLatin1Char('\\')) && !current.isEmpty()) parts = current.split(QLatin1Char('\\'));
    for (const QString& part : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) parts.append(part);
    return parts.join(QLatin1Char('\\'));
}

std::string Quoted(const QString& name) { return (QLatin1Char('\'') + name + QLatin1Char('\'')).toStdString(); }

} // namespace

struct Registry::Impl {
    Root root = Root::CurrentUser;
    QString current; // the open key; empty: the root itself

    const Value* Find(const Store& store, const QString& name) const {
        const auto* key = const_cast<Store&>(store).Find(current);
        if (!key) return nullptr;
        for (const Value& v : key->values)
            if (v.name.compare(name, Qt::CaseInsensitive) == 0) return &v;
        return nullptr;
    }

    void Write(const QString& name, const Value& value) {
        Store store = Load(root);
        Key& key = store.Create(current);
        bool replaced = false;
        for (Value& v : key.values)
            if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
                const QString spelling = v.name; // the first spelling stays
                v = value;
                v.name = spelling;
                replaced = true;
            }
        if (!replaced) key.values.push_back(value);
        Save(root, store);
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
    Store store = Load(impl->root);
    if (full.isEmpty() || store.Find(full)) {
        if (const Key* k = store.Find(full)) impl->current = k->path;
        else impl->current.clear();
        return true;
    }
    if (!create) return false;
    store.Create(full);
    try {
        Save(impl->root, store);
    } catch (const RegistryError&) {
        return false;
    }
    impl->current = store.Find(full)->path;
    return true;
}

void Registry::CloseKey() { impl->current.clear(); }

bool Registry::KeyExists(const QString& path) const {
    const QString full = Normalise(path, impl->current);
    return full.isEmpty() || Load(impl->root).Find(full) != nullptr;
}

bool Registry::DeleteKey(const QString& path) {
    const QString full = Normalise(path, impl->current);
    if (full.isEmpty()) return false;
    Store store = Load(impl->root);
    const Key* key = store.Find(full);
    if (!key) return false;
    const QString below = key->path + QLatin1Char('\\');
    auto gone = [&](const QString& p) {
        return p.compare(full, Qt::CaseInsensitive) == 0 || p.startsWith(below, Qt::CaseInsensitive);
    };
    const bool currentGone = !impl->current.isEmpty() && gone(impl->current);
    std::erase_if(store.keys, [&](const Key& k) { return gone(k.path); });
    Save(impl->root, store);
    if (currentGone) impl->current.clear();
    return true;
}

QStringList Registry::GetValueNames() const {
    QStringList names;
    Store store = Load(impl->root);
    if (const Key* key = store.Find(impl->current))
        for (const Value& v : key->values) names.append(v.name);
    return names;
}

bool Registry::ValueExists(const QString& name) const { return impl->Find(Load(impl->root), name) != nullptr; }

bool Registry::DeleteValue(const QString& name) {
    Store store = Load(impl->root);
    Key* key = store.Find(impl->current);
    if (!key) return false;
    const auto n = std::erase_if(key->values, [&](const Value& v) { return v.name.compare(name, Qt::CaseInsensitive) == 0; });
    if (n == 0) return false;
    Save(impl->root, store);
    return true;
}

int32_t Registry::ReadInteger(const QString& name) const {
    const Store store = Load(impl->root);
    const Value* v = impl->Find(store, name);
    if (!v) throw RegistryError("Registry value " + Quoted(name) + " does not exist");
    if (v->isString) throw RegistryError("Registry value " + Quoted(name) + " is a string, not an integer");
    return v->dword;
}

QString Registry::ReadString(const QString& name) const {
    const Store store = Load(impl->root);
    const Value* v = impl->Find(store, name);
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

void Registry::SetStoreFolder(const QString& folder) { StoreFolderSetting() = folder; }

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
        return u >= '0' && u <= '9' ? u - '0' : u >= 'a' && u <= 'f' ? u - 'a' + 10 : u >= 'A' && u <= 'F' ? u - 'A' + 10 : -1;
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
                for (int n = 1; n < 3 && i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('7'); ++n, ++i)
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
            inKey = Normalise(Unescape(line, i, QLatin1Char(']')), QString()).compare(wanted, Qt::CaseInsensitive) == 0;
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
