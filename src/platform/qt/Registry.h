// The registry of the program: keys, DWORD and string values under the
// current user's root or the classes root, with the semantics the settings,
// the file associations and the known-configurations list rely on.
//
// Elsewhere than on Windows the store is a file in the user's configuration
// folder (QStandardPaths::AppConfigLocation), one per root; tests point it at
// a temporary place with QStandardPaths::setTestModeEnabled or SetStoreFolder.
// Key paths are written as on Windows: "\SOFTWARE\Kesta\Colors".
#pragma once

#include <QString>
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
    // Throw RegistryError when the store cannot be written.
    void WriteInteger(const QString& name, int32_t value);
    void WriteString(const QString& name, const QString& value);

    // The folder of the store files (tests).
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
