// TSyntaxSettings: the schemes folder with its sample texts and which language uses which scheme,
// in the IDE settings file.
#include "ide/editor/SyntaxSettings.h"
#include "platform/rtl/IniFiles.h"
#include "project/app/KRApp.h"
#include <QDir>
#include <QFile>

namespace vel {

// Connects languages to scheme files: the schemes folder holds the files, and the INI section says
// which file each language uses. SchemeFor starts from the built-in scheme and lays the assigned
// file over it, while InstallDefaultSchemes fills the folder and the missing assignments. The INI
// object is only pointed to, so it must outlive the settings and their copies; a null one means no
// assignments are read or stored.
TSyntaxSettings TSyntaxSettings::Default()
{
    return TSyntaxSettings(UserSettingsFolder(QStringLiteral("Schemes"), QDir::cleanPath(BinPath + QStringLiteral("../Schemes"))),
                           KRIniFile);
}

// Only joins the names, without checking that the file exists. An empty folder would mean the
// current directory, so the methods below test FFolder first.
QString TSyntaxSettings::SchemePath(const QString &FileName) const
{
    return QDir(FFolder).filePath(FileName);
}

QString TSyntaxSettings::SchemeFileOf(const QString &Language) const
{
    return FIni ? FIni->ReadString(SLanguageSyntax, Language, QString()) : QString();
}

void TSyntaxSettings::SetSchemeFileOf(const QString &Language, const QString &FileName) const
{
    if (FIni) {
        FIni->WriteString(SLanguageSyntax, Language, FileName);
        // Written out at once, so an assignment does not wait for a later save.
        FIni->UpdateFile();
    }
}

TSyntaxScheme TSyntaxSettings::SchemeFor(const QString &Language) const
{
    TSyntaxScheme scheme = TSyntaxScheme::Default(Language);
    const QString file = SchemeFileOf(Language);
    // The result can be ignored, because a failed load leaves the default scheme untouched.
    if (!file.isEmpty() && !FFolder.isEmpty())
        scheme.LoadFromFile(SchemePath(file));
    return scheme;
}

QStringList TSyntaxSettings::SchemeFiles() const
{
    if (FFolder.isEmpty())
        return {};
    // Hidden and system files are listed too; sorting by name gives the dialog's combo box a
    // stable order.
    return QDir(FFolder).entryList({QStringLiteral("*.sch")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void TSyntaxSettings::InstallDefaultSchemes() const
{
    if (FFolder.isEmpty() || !QDir().mkpath(FFolder))
        return;
    for (const QString &language : {QStringLiteral("DelphiScript"), QStringLiteral("VBScript")}) {
        const QString file = language + QStringLiteral(".sch");
        if (!QFile::exists(SchemePath(file))) {
            TSyntaxScheme::Default(language).SaveToFile(SchemePath(file));
            // The sample is created only together with its scheme, and an existing text is never
            // overwritten.
            QFile sample(SchemePath(language + QStringLiteral(".txt")));
            if (!sample.exists() && sample.open(QIODevice::WriteOnly))
                sample.write(SampleText(language).toUtf8());
        }
        // Checked apart from the file, so a scheme already in the folder is still assigned, while
        // a language with another choice keeps it.
        if (FIni && SchemeFileOf(language).isEmpty())
            SetSchemeFileOf(language, file);
    }
}

// Any language but VBScript gets the DelphiScript text. Both samples contain a comment, key words,
// a string and a prefixed number (&H10 and $10, both 16).
QString SampleText(const QString &Language)
{
    if (Language.compare(QLatin1String("VBScript"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("' Приход товара\r\n"
                              "Dim Total\r\n"
                              "Sub Button1Click(Sender)\r\n"
                              "  Total = Total + &H10 ' шестнадцать\r\n"
                              "  MsgBox \"Итого: \" & Total\r\n"
                              "End Sub\r\n");
    return QStringLiteral("{ Приход товара }\r\n"
                          "var Total: Integer;\r\n"
                          "\r\n"
                          "procedure Button1Click(Sender: TObject);\r\n"
                          "begin\r\n"
                          "  // шестнадцать\r\n"
                          "  Total := Total + $10;\r\n"
                          "  ShowMessage('Итого: ' + IntToStr(Total));\r\n"
                          "end;\r\n"
                          "\r\n"
                          "begin\r\n"
                          "  Total := 0;\r\n"
                          "end.\r\n");
}

} // namespace vel
