// The help viewer: HTML topic files shown beside the contents of the IDE's contents file, and the
// topic a keyword or a property's class leads to.
#include "ide/options/HelpViewer.h"
#include "platform/forms/WindowPlacement.h"
#include "ide/options/KRHlpOpt.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>

namespace vel {

namespace {

// Loads HTML help topics and a contents outline on first use, finds a topic by keyword, title,
// file name or context number, and shows it in a window with a contents tree beside a text
// browser. Each lookup passes through EnsureLoaded, which reads the folder only while FLoaded is
// false. The show methods record what is shown in FCurrent and then fill the browser, building the
// window when there is none. F1 enters through SmartHelp, which turns the state of the IDE's
// windows into a keyword and falls back to a context number.
constexpr int MaxIncludeDepth = 8;
constexpr int MaxTopicFiles = 5000;
constexpr qint64 HeadBytes = 16384;

// The pattern wants name before content, both in double quotes; a tag written otherwise counts as
// absent and gives an empty text. Name goes into the pattern as it is, so it must hold no
// characters special to regular expressions.
QString MetaContent(const QString &Head, const QString &Name)
{
    const QRegularExpression meta(
        QStringLiteral("<meta\\s+name\\s*=\\s*\"%1\"\\s+content\\s*=\\s*\"([^\"]*)\"").arg(Name),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = meta.match(Head);
    return m.hasMatch() ? m.captured(1) : QString();
}

THelpTopic ReadTopic(const QString &File)
{
    THelpTopic topic;
    topic.File = File;
    QFile f(File);
    // A file that cannot be opened still gives a topic with its path, so it stays in the list and
    // TopicByName can find it.
    if (!f.open(QIODevice::ReadOnly))
        return topic;
    // Only the first 16384 bytes are read, to keep loading a large folder quick; the title and
    // meta tags must lie within them.
    const QString head = QString::fromUtf8(f.read(HeadBytes));
    const QRegularExpression title(QStringLiteral("<title>(.*?)</title>"),
                                   QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = title.match(head);
    // Without a title element the file name serves: "forms.edit.html" gives "forms.edit".
    topic.Title = m.hasMatch() ? m.captured(1).trimmed() : QFileInfo(File).completeBaseName();
    for (const QString &k : MetaContent(head, QStringLiteral("keywords")).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        topic.Keywords << k.trimmed();
    for (const QString &c : MetaContent(head, QStringLiteral("context")).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool ok = false;
        // Parts that are not whole numbers are dropped one by one: "120; x;121" gives 120 and 121.
        const int n = c.trimmed().toInt(&ok);
        if (ok)
            topic.Contexts << n;
    }
    return topic;
}

bool Same(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

} // namespace

THelpManager::THelpManager() = default;

THelpManager::~THelpManager()
{
    // After the application object is gone its windows are too.
    if (QCoreApplication::instance())
        delete FWindow.data();
}

void THelpManager::SetHelpDir(const QString &Folder)
{
    FHelpDir = Folder;
    FLoaded = false;
}

void THelpManager::EnsureLoaded()
{
    if (FLoaded)
        return;
    // Set before the reading starts, so an empty or missing help folder is not tried again at each
    // lookup; SetHelpDir, SetContentsFile or Reload clears it.
    FLoaded = true;
    FTopics.clear();
    FContents.clear();
    if (FHelpDir.isEmpty())
        return;
    QDirIterator it(FHelpDir, {QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext() && FTopics.size() < MaxTopicFiles)
        FTopics << ReadTopic(it.next());
    // The iterator promises no order. Sorting by path settles which file wins when several claim
    // the same keyword, title or context, since the lookups return the first match.
    std::sort(FTopics.begin(), FTopics.end(), [](const THelpTopic &a, const THelpTopic &b) { return a.File < b.File; });
    QStringList seen;
    const QString contents = FContentsFile.isEmpty() ? ContentsFile() : FContentsFile;
    ReadContents(contents, seen, 0);
}

void THelpManager::ReadContents(const QString &FileName, QStringList &Seen, int Depth)
{
    // A bare file name is joined to FHelpDir without a separator, so the folder must be given with
    // its trailing one. A name that has a folder is used as it stands.
    const QString named = ExtractFileDir(FileName).isEmpty() ? FHelpDir + FileName : FileName;
    const QString full = QFileInfo(named).absoluteFilePath();
    // Seen holds absolute paths, so a file that includes itself, directly or through others, ends
    // here, and a second include of the same file adds nothing. The first file has depth 0, so
    // includes nest at most eight deep below it.
    if (Depth > MaxIncludeDepth || Seen.contains(full) || !QFileInfo(full).isFile())
        return;
    Seen << full;
    TStringList lines;
    lines.LoadFromFile(full);
    const QRegularExpression entry(QStringLiteral("^(\\d+)\\s+(.*)$"));
    for (int i = 0; i < lines.Count(); ++i) {
        const QString line = lines.Strings(i).trimmed();
        if (line.startsWith(QStringLiteral(":include "), Qt::CaseInsensitive)) {
            // The recursion appends to FContents at once, which puts the included lines exactly
            // where the include line stood. The 9 is the length of ":include " with its space.
            ReadContents(line.mid(9).trimmed(), Seen, Depth + 1);
            continue;
        }
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch())
            continue;
        THelpContentsLine c;
        c.Level = m.captured(1).toInt();
        const QString rest = m.captured(2);
        const int eq = rest.indexOf(QLatin1Char('='));
        c.Title = eq < 0 ? rest : rest.left(eq).trimmed();
        if (eq >= 0) {
            // "topic@helpfile>window": the topic alone names the file.
            QString topic = rest.mid(eq + 1).trimmed();
            topic = topic.section(QLatin1Char('@'), 0, 0).section(QLatin1Char('>'), 0, 0);
            c.Topic = topic;
        }
        FContents << c;
    }
}

const QList<THelpTopic> &THelpManager::Topics()
{
    EnsureLoaded();
    return FTopics;
}

const QList<THelpContentsLine> &THelpManager::Contents()
{
    EnsureLoaded();
    return FContents;
}

QString THelpManager::TopicForKeyword(const QString &Keyword)
{
    EnsureLoaded();
    // Each pass runs over all topics before the next begins, so a keyword in the last file beats a
    // matching title in the first.
    for (const THelpTopic &t : FTopics)
        for (const QString &k : t.Keywords)
            if (Same(k, Keyword))
                return t.File;
    for (const THelpTopic &t : FTopics)
        if (Same(t.Title, Keyword))
            return t.File;
    return TopicByName(Keyword);
}

QString THelpManager::TopicByName(const QString &Name)
{
    EnsureLoaded();
    for (const THelpTopic &t : FTopics)
        if (Same(QFileInfo(t.File).completeBaseName(), Name))
            return t.File;
    return {};
}

QString THelpManager::TopicForContext(int Context)
{
    EnsureLoaded();
    for (const THelpTopic &t : FTopics)
        if (t.Contexts.contains(Context))
            return t.File;
    return {};
}

bool THelpManager::ShowKeyword(const QString &Keyword)
{
    // On a miss the page lists the keywords that share the first three characters: "TButon" lists
    // those starting with "TBu". An empty keyword matches every entry.
    const QString topic = TopicForKeyword(Keyword);
    if (!topic.isEmpty()) {
        ShowTopicFile(topic);
        return true;
    }
    // As the help program does: the index, opened at the keyword.
    QString html = QStringLiteral("<h3>Указатель</h3><p>Раздел не найден: <b>%1</b></p><ul>").arg(Keyword.toHtmlEscaped());
    for (const THelpTopic &t : Topics())
        for (const QString &k : t.Keywords)
            if (k.startsWith(Keyword.left(3), Qt::CaseInsensitive))
                html += QStringLiteral("<li><a href=\"%1\">%2</a></li>")
                            .arg(QUrl::fromLocalFile(t.File).toString(), k.toHtmlEscaped());
    html += QStringLiteral("</ul>");
    FCurrent = QStringLiteral("index:") + Keyword;
    ShowHtml(html);
    return false;
}

bool THelpManager::ShowContext(int Context)
{
    // Context 0 means no context, so it is not looked up even if a topic file names 0.
    const QString topic = Context != 0 ? TopicForContext(Context) : QString();
    if (topic.isEmpty()) {
        ShowContents();
        return false;
    }
    ShowTopicFile(topic);
    return true;
}

void THelpManager::ShowContents()
{
    QString html = QStringLiteral("<h3>Содержание</h3>");
    for (const THelpContentsLine &c : Contents()) {
        // Four spaces for each level below the first, so level 3 gets eight. They are non-breaking
        // because HTML collapses ordinary ones.
        const QString indent = QString(c.Level > 1 ? (c.Level - 1) * 4 : 0, QChar(0xA0));
        // A line whose topic has no file is shown in bold like a heading, not as a dead link.
        const QString file = c.Topic.isEmpty() ? QString() : TopicByName(c.Topic);
        if (file.isEmpty())
            html += QStringLiteral("<p>%1<b>%2</b></p>").arg(indent, c.Title.toHtmlEscaped());
        else
            html += QStringLiteral("<p>%1<a href=\"%2\">%3</a></p>")
                        .arg(indent, QUrl::fromLocalFile(file).toString(), c.Title.toHtmlEscaped());
    }
    FCurrent = QStringLiteral("contents");
    ShowHtml(html);
}

void THelpManager::ShowTopicFile(const QString &File)
{
    // Recorded before the test for a GUI application, so Current tells the chosen topic even where
    // no window can be made.
    FCurrent = File;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // Must come before FBrowser is used: the pointer is null until the window is built and again
    // after it is closed.
    EnsureWindow();
    FBrowser->setSource(QUrl::fromLocalFile(File));
    FWindow->show();
    FWindow->raise();
}

void THelpManager::ShowHtml(const QString &Html)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    EnsureWindow();
    FBrowser->setHtml(Html);
    FWindow->show();
    FWindow->raise();
}

void THelpManager::Quit()
{
    // FWindow is a QPointer, so after the user has closed the window this deletes null, which does
    // nothing.
    delete FWindow.data();
    FBrowser = nullptr;
    FTree = nullptr;
    FCurrent.clear();
}

QWidget *THelpManager::Window() const
{
    return FWindow.data();
}

void THelpManager::EnsureWindow()
{
    // The tree is refilled on each show, so contents reloaded since the last one appear in a
    // window already open.
    if (FWindow) {
        FillContentsTree();
        return;
    }
    auto *window = new QWidget(nullptr, Qt::Window);
    // Closing destroys the window. FWindow then becomes null by itself, while the plain pointers
    // FBrowser and FTree are cleared by the destroyed handler below; the next show builds all
    // three again.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Справка"));
    window->resize(800, 560);
    // In the work area, beside the windows it would cover where there is room.
    window->move(WorkArea().center() - window->rect().center());
    PlaceInWorkArea(window, true);
    auto *splitter = new QSplitter(window);
    FTree = new QTreeWidget(splitter);
    FTree->setHeaderHidden(true);
    FBrowser = new QTextBrowser(splitter);
    FBrowser->setOpenLinks(true);
    // Lets relative names in pages set as plain HTML, which have no folder of their own, be looked
    // for in the help folder.
    FBrowser->setSearchPaths({FHelpDir});
    splitter->setStretchFactor(1, 3);
    auto *layout = new QHBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    QObject::connect(FTree, &QTreeWidget::itemActivated, FBrowser, [this](QTreeWidgetItem *item) {
        const QString file = item->data(0, Qt::UserRole).toString();
        if (!file.isEmpty())
            ShowTopicFile(file);
    });
    QObject::connect(FTree, &QTreeWidget::itemClicked, FBrowser, [this](QTreeWidgetItem *item) {
        const QString file = item->data(0, Qt::UserRole).toString();
        if (!file.isEmpty())
            ShowTopicFile(file);
    });
    QObject::connect(window, &QObject::destroyed, [this] {
        FBrowser = nullptr;
        FTree = nullptr;
    });
    FWindow = window;
    FillContentsTree();
}

void THelpManager::FillContentsTree()
{
    if (!FTree)
        return;
    FTree->clear();
    // The chain of open items from the top level down. Items at the new line's level or deeper are
    // popped, and the last one left is the parent: for levels 1, 2, 2, 1 the two middle lines
    // become children of the first, and the fourth starts a new top item. Level 0 counts as 1.
    QList<QTreeWidgetItem *> parents;
    for (const THelpContentsLine &c : Contents()) {
        const int level = std::max(1, c.Level);
        while (parents.size() >= level)
            parents.removeLast();
        auto *item = parents.isEmpty() ? new QTreeWidgetItem(FTree) : new QTreeWidgetItem(parents.last());
        item->setText(0, c.Title);
        // TopicByName gives an empty path when no file has the name; the click handlers then do
        // nothing.
        if (!c.Topic.isEmpty())
            item->setData(0, Qt::UserRole, TopicByName(c.Topic));
        parents << item;
    }
    FTree->expandAll();
}

THelpManager &HelpManager()
{
    static THelpManager manager;
    return manager;
}

void ShowHelpTopic(int Context)
{
    HelpManager().ShowContext(Context);
}

void ShowHelpContents()
{
    HelpManager().ShowContents();
}

// ------------------------------------------------------------------ F1

TClass PropertyOwnerClass(TClass Class, const QString &Property)
{
    TClass owner = nullptr;
    // Climbs while the ancestor still publishes the property, so owner ends as the last class that
    // did. If Class itself lacks it, the loop never runs and the result is null.
    for (TClass c = Class; c && c->FindProperty(Property); c = c->ClassParent())
        owner = c;
    return owner;
}

QString SmartHelpKeyword(const TSmartHelpSources &Sources)
{
    QString keyword;
    // The sources are tried in a fixed order: editor, inspector, designer, palette. An active
    // editor with nothing selected does not end the search; the later ones still get their turn.
    if (Sources.EditorActive && !Sources.EditorSelection.isEmpty()) {
        keyword = Sources.EditorSelection;
    } else if (Sources.InspectorActive && Sources.InspectedClass) {
        const TClass owner = Sources.ActiveProperty.isEmpty()
                                 ? nullptr
                                 : PropertyOwnerClass(Sources.InspectedClass, Sources.ActiveProperty);
        // Gives "TControl,Caption" when TControl is the most basic class that publishes Caption,
        // the form a topic's keywords use, so one topic serves all its descendants. With no such
        // property the inspected class alone is the keyword.
        keyword = owner ? owner->ClassName() + QLatin1Char(',') + Sources.ActiveProperty
                        : Sources.InspectedClass->ClassName();
    } else if (Sources.DesignerSelection) {
        keyword = Sources.DesignerSelection->ClassName();
    } else if (Sources.MainWindowActive) {
        keyword = Sources.PaletteSelection;
    }
    keyword.remove(QChar(10));
    keyword.remove(QChar(13));
    return keyword.left(255);
}

void SmartHelp(const TSmartHelpSources &Sources)
{
    // A keyword no topic knows gives the topic of the window F1 was pressed in, when it has one.
    const QString keyword = SmartHelpKeyword(Sources);
    THelpManager &help = HelpManager();
    // With context 0 an unknown keyword goes on to ShowKeyword and its index, and an empty keyword
    // makes ShowContext show the contents.
    if (keyword.isEmpty() || (Sources.ActiveFormHelpContext && help.TopicForKeyword(keyword).isEmpty()))
        help.ShowContext(Sources.ActiveFormHelpContext);
    else
        help.ShowKeyword(keyword);
}

} // namespace vel
