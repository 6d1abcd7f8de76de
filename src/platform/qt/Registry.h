// The registry of the program: keys, DWORD and string values under the
// current user's root or the classes root, with the semantics the settings,
// the file associations and the known-configurations list rely on.
//
// Elsewhere than on Windows the store is a file in the user's configuration
// folder (QStandardPaths::AppConfigLocation), one per root; tests point it at
// a temporary place with QStandardPaths::setTestModeEnabled or SetStoreFolder.
// Key paths are written as on Windows: "\SOFTWARE\Kesta\Colors".
//
// Each store file is read once, at its first use in the run, and kept in
// memory, shared by every accessor; writes change that copy and reach the file
// at Flush, each changed store written whole, as compact JSON, to a new file
// renamed over the old. What is written is always readable again: a store
// whose text would pass kMaxStoreBytes is not written at all (Flush throws)
// and its file stays as it was.
//
// A store that is damaged, unreadable or larger than kMaxStoreBytes is set
// aside under a dated name beside it ("registry-current-user.<date>.json") and
// the run starts from an empty one; TakeNotices tells of it, once. A key
// deeper than 512 levels, or keys whose missing parents would take more than
// kMaxStoreBytes to make up, are damage too. A store whose folder cannot be
// written refuses every write at once.
#pragma once

#include <QString>
#include <QtGlobal>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kesta {

class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Registry {
public:
    enum class Root { CurrentUser, ClassesRoot };
    // A few kilobytes in use; far more is not a store of this program.
    static constexpr qint64 kMaxStoreBytes = qint64{1} << 20;

    explicit Registry(Root root = Root::CurrentUser);
    ~Registry();

    void SetRoot(Root root);
    Root RootKey() const;

    // Opens a key; creates it (and its parents) when `create` is set. False
    // when it does not exist and is not to be created, or cannot be written.
    bool OpenKey(const QString& path, bool create);
    void CloseKey();
    bool KeyExists(const QString& path) const;
    bool DeleteKey(const QString& path);

    // Values of the open key, in the order they were first written.
    QStringList GetValueNames() const;
    bool ValueExists(const QString& name) const;
    bool DeleteValue(const QString& name);
    // Throw RegistryError when the value is missing or of the other type.
    int32_t ReadInteger(const QString& name) const;
    QString ReadString(const QString& name) const;
    // Throw RegistryError when the store's folder cannot be written.
    void WriteInteger(const QString& name, int32_t value);
    void WriteString(const QString& name, const QString& value);

    // Writes every store changed since it was read or last flushed. Throws
    // RegistryError (the first failure) when one cannot be written; the
    // others are written still.
    static void Flush();
    // What the user should hear about the stores read so far (Russian), each
    // message once.
    static QStringList TakeNotices();

    // The folder of the store files (tests). Forgets what was read and every
    // change not flushed: the next use reads the files again.
    static void SetStoreFolder(const QString& folder);
    static QString StoreFolder();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Value names of a key of the current user's registry of a Wine prefix
// ($WINEPREFIX, or ~/.wine): where a Linux user's 1C:Enterprise keeps its list
// of configurations. Empty when there is no such prefix or key.
QStringList WineUserValueNames(const QString& keyPath);

} // namespace kesta
