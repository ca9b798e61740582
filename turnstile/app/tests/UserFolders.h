#pragma once
// The user's folders of a test: XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_STATE_HOME point
// into a temporary folder while it lives, so that no test reads or writes the settings,
// databases or logs of the account it runs under.
#include <QByteArray>
#include <QDir>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace vel::test {

class TUserFolders {
public:
    TUserFolders()
    {
        for (Saved &s : FSaved) {
            s.Was = qEnvironmentVariableIsSet(s.Name);
            s.Value = qgetenv(s.Name);
            qputenv(s.Name, Folder(s.Name).toUtf8());
        }
    }
    ~TUserFolders()
    {
        for (const Saved &s : FSaved)
            s.Was ? qputenv(s.Name, s.Value) : qunsetenv(s.Name);
    }
    TUserFolders(const TUserFolders &) = delete;
    TUserFolders &operator=(const TUserFolders &) = delete;

    QString Config() const { return Folder("XDG_CONFIG_HOME"); }
    QString Data() const { return Folder("XDG_DATA_HOME"); }
    QString State() const { return Folder("XDG_STATE_HOME"); }
    // Where the turnstile programs keep this user's settings.
    QString SettingFile() const { return Config() + QStringLiteral("/velmora/turnstile/setting.ini"); }
    // The same folders for a program the test starts.
    void Into(QProcessEnvironment &env) const
    {
        for (const Saved &s : FSaved)
            env.insert(QString::fromLatin1(s.Name), Folder(s.Name));
    }

private:
    struct Saved {
        const char *Name;
        bool Was = false;
        QByteArray Value;
    };
    QString Folder(const char *name) const { return FRoot.filePath(QString::fromLatin1(name).toLower()); }

    QTemporaryDir FRoot;
    Saved FSaved[3] = {{"XDG_CONFIG_HOME", false, {}}, {"XDG_DATA_HOME", false, {}}, {"XDG_STATE_HOME", false, {}}};
};

} // namespace vel::test
