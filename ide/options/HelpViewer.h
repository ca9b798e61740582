#pragma once
// The help viewer that stands in for the Windows help program: HTML topic files in the help
// folder, shown in a text browser beside the contents of the IDE's contents file (with the
// contents files it includes). A topic file names its keywords and help contexts in its head:
//   <title>TButton</title>
//   <meta name="keywords" content="TButton;TButton,Caption">
//   <meta name="context" content="120;121">
// Contents lines are "<level> <title>" (a heading) or "<level> <title>=<topic>" where the
// topic is the base name of a topic file.
#include "platform/vcl/TypInfo.h"
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;
class QTextBrowser;
class QTreeWidget;

namespace vel {

struct THelpTopic {
    QString File;       // full path
    QString Title;
    QStringList Keywords;
    QList<int> Contexts;
};

struct THelpContentsLine {
    int Level = 1;
    QString Title;
    QString Topic;      // empty for a heading
};

class THelpManager {
public:
    THelpManager();
    ~THelpManager();
    THelpManager(const THelpManager &) = delete;
    THelpManager &operator=(const THelpManager &) = delete;

    void SetHelpDir(const QString &Folder);
    const QString &HelpDir() const { return FHelpDir; }
    // The contents file the contents come from (ContentsFile() when empty).
    void SetContentsFile(const QString &FileName) { FContentsFile = FileName; FLoaded = false; }
    // Reads the folder and the contents again at the next use.
    void Reload() { FLoaded = false; }

    const QList<THelpTopic> &Topics();
    // The contents lines with every ":include" file in its place (each file once).
    const QList<THelpContentsLine> &Contents();

    // The topic file for a keyword (compared without regard to case: keywords, then titles,
    // then file base names); empty when none.
    QString TopicForKeyword(const QString &Keyword);
    QString TopicForContext(int Context);
    QString TopicByName(const QString &Name);

    // HELP_KEY: false when no topic has the keyword (the index is shown with it).
    bool ShowKeyword(const QString &Keyword);
    // HELP_CONTEXT; context 0 or an unknown one shows the contents.
    bool ShowContext(int Context);
    void ShowContents();
    void ShowTopicFile(const QString &File);
    // HELP_QUIT: the viewer window goes.
    void Quit();

    // What the viewer shows: a topic file, or "contents" / "index:<keyword>".
    const QString &Current() const { return FCurrent; }
    QWidget *Window() const;

private:
    void EnsureLoaded();
    void ReadContents(const QString &FileName, QStringList &Seen, int Depth);
    void EnsureWindow();
    void FillContentsTree();
    void ShowHtml(const QString &Html);

    QString FHelpDir;
    QString FContentsFile;
    bool FLoaded = false;
    QList<THelpTopic> FTopics;
    QList<THelpContentsLine> FContents;
    QString FCurrent;
    QPointer<QWidget> FWindow;
    QTextBrowser *FBrowser = nullptr;
    QTreeWidget *FTree = nullptr;
};

THelpManager &HelpManager();

// "Справка": the help context of the active form (0: the contents).
void ShowHelpTopic(int Context);
void ShowHelpContents();

// What F1 ("SmartHelp") looks at; the main window fills it from its windows.
struct TSmartHelpSources {
    bool EditorActive = false;
    QString EditorSelection;              // selected text of the active editor tab
    bool InspectorActive = false;
    TClass InspectedClass = nullptr;      // the control the inspector shows
    QString ActiveProperty;               // the inspector's active property
    TClass DesignerSelection = nullptr;   // first selected component, when the active form is designed
    bool MainWindowActive = false;
    QString PaletteSelection;             // class name selected on the component palette
    int ActiveFormHelpContext = 0;
};

// The most basic class in the chain of Class that still publishes Property; nullptr when
// Class does not publish it.
TClass PropertyOwnerClass(TClass Class, const QString &Property);
// The keyword F1 asks for: line breaks removed, at most 255 characters; empty when none.
QString SmartHelpKeyword(const TSmartHelpSources &Sources);
// F1: the keyword's topic, or the active form's help context when there is no keyword.
void SmartHelp(const TSmartHelpSources &Sources);

} // namespace vel
