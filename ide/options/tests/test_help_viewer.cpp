// The help viewer over HTML topics, the merged contents, and the keyword F1 asks for.
#include "OptionsFixture.h"
#include "ide/options/HelpContexts.h"
#include "ide/options/HelpViewer.h"
#include <QDir>
#include <QFile>
#include <QTextBrowser>

using namespace vel;
using namespace vel::test;

namespace {

// A base and a derived class that publish one property each, so that tests can tell an inherited
// property from an own one.
class THelpBase : public TComponent {
    VEL_CLASS(THelpBase, TComponent)
public:
    explicit THelpBase(TComponent *AOwner) : TComponent(AOwner) {}
    int Alpha = 0;
};
class THelpDerived : public THelpBase {
    VEL_CLASS(THelpDerived, THelpBase)
public:
    explicit THelpDerived(TComponent *AOwner) : THelpBase(AOwner) {}
    int Beta = 0;
};
VEL_PUBLISHED(THelpBase)
{
    p.Property("Alpha", &THelpBase::Alpha);
}
VEL_PUBLISHED(THelpDerived)
{
    p.Property("Beta", &THelpDerived::Beta);
}

// Builds a topic page with its title, keywords and context numbers in the head, several of them
// separated by semicolons. An empty argument leaves its tag out. The texts go in unescaped, so
// they must hold no quotes or markup.
QString Topic(const QString &Title, const QString &Keywords, const QString &Context = {})
{
    QString head = "<html><head><title>" + Title + "</title>";
    if (!Keywords.isEmpty())
        head += "<meta name=\"keywords\" content=\"" + Keywords + "\">";
    if (!Context.isEmpty())
        head += "<meta name=\"context\" content=\"" + Context + "\">";
    return head + "</head><body><p>" + Title + "</p></body></html>";
}

// Lays out three topics, one of them in a subfolder, and two contents files for the process's help
// manager.
class HelpViewer : public OptionsFixture {
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(Help() + "shop"));
        WriteFile(Help() + "start.html", Topic("Начало работы", "", "10"));
        // The semicolon separates keywords and the comma belongs to one: "THelpBase,Alpha" is a
        // single keyword, the form F1 builds for a property.
        WriteFile(Help() + "button.html", Topic("Кнопка", "TButton;THelpBase,Alpha", "120;121"));
        WriteFile(Help() + "shop/sale.htm", Topic("Продажа", "Sale"));
        WriteFile(Help() + "VelmoraIDE.cnt", ":Base VelmoraIDE.hlp\r\n1 Velmora\r\n2 Начало=start\r\n"
                                             ":include shop.cnt\r\n2 Кнопка=button@VelmoraIDE.hlp>main\r\n");
        // Includes each other: each is read once.
        WriteFile(Help() + "shop.cnt", ":Base shop.hlp\r\n1 Магазин\r\n2 Продажа=sale\r\n:include VelmoraIDE.cnt\r\n");
        // The manager was set up by the base class before these files existed, so it has to read
        // the folder again.
        HelpManager().Reload();
    }
};

TEST_F(HelpViewer, TopicsByKeywordTitleNameAndContext)
{
    // In order: two keywords in another case, a title, a file name without folder and extension, a
    // keyword that is found in a subfolder, and one that no topic has.
    const struct {
        const char *Keyword;
        const char *File;
    } cases[] = {{"TBUTTON", "button.html"},   {"thelpbase,alpha", "button.html"}, {"Продажа", "shop/sale.htm"},
                 {"start", "start.html"},      {"sale", "shop/sale.htm"},          {"TEdit", ""}};
    // An empty expected name stands for "no topic". Without the test of its first character the
    // expected value would be the Help folder itself.
    for (const auto &c : cases)
        EXPECT_EQ(HelpManager().TopicForKeyword(c.Keyword), *c.File ? Help() + c.File : QString()) << c.Keyword;
    // 121 is the second number of the list "120;121", so each number of a list has to be entered.
    EXPECT_EQ(HelpManager().TopicForContext(121), Help() + "button.html");
    EXPECT_EQ(HelpManager().TopicForContext(10), Help() + "start.html");
    EXPECT_EQ(HelpManager().TopicForContext(99), "");
}

TEST_F(HelpViewer, ContentsTakeTheIncludedFilesInTheirPlace)
{
    QStringList lines;
    for (const THelpContentsLine &c : HelpManager().Contents())
        lines << QString::number(c.Level) + " " + c.Title + (c.Topic.isEmpty() ? "" : "=" + c.Topic);
    EXPECT_EQ(lines, (QStringList{"1 Velmora", "2 Начало=start", "1 Магазин", "2 Продажа=sale", "2 Кнопка=button"}));
}

TEST_F(HelpViewer, TheViewerShowsTopicsContentsAndTheIndex)
{
    // The return value tells whether a topic was found; the window exists after the first call.
    EXPECT_TRUE(HelpManager().ShowKeyword("TButton"));
    EXPECT_EQ(HelpManager().Current(), Help() + "button.html");
    ASSERT_NE(HelpManager().Window(), nullptr);
    // The same browser serves topics, index and contents, so this pointer is used for the later
    // checks too. It belongs to the window and must not be used after Quit.
    auto *browser = HelpManager().Window()->findChild<QTextBrowser *>();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->toPlainText().contains("Кнопка"));

    // The start of a keyword is no match. The result is false, but the index is shown in place of
    // a topic, and Current says so with "index:" and the keyword.
    EXPECT_FALSE(HelpManager().ShowKeyword("TBut"));
    EXPECT_EQ(HelpManager().Current(), "index:TBut");
    EXPECT_TRUE(browser->toPlainText().contains("TButton")) << "the index near the keyword";

    ShowHelpTopic(120);
    EXPECT_EQ(HelpManager().Current(), Help() + "button.html");
    // Context 0 means no particular topic and opens the contents.
    ShowHelpTopic(0);
    EXPECT_EQ(HelpManager().Current(), "contents");
    EXPECT_TRUE(browser->toPlainText().contains("Продажа"));
    HelpManager().Quit();
    EXPECT_EQ(HelpManager().Window(), nullptr);
}

TEST_F(HelpViewer, PropertyOwnerIsTheMostBasicPublisher)
{
    EXPECT_EQ(PropertyOwnerClass(THelpDerived::StaticClass(), "Alpha"), THelpBase::StaticClass());
    EXPECT_EQ(PropertyOwnerClass(THelpDerived::StaticClass(), "Beta"), THelpDerived::StaticClass());
    // Name is published by TComponent, two levels above the class asked about. A property that no
    // class publishes gives null, as with Gamma below.
    EXPECT_EQ(PropertyOwnerClass(THelpDerived::StaticClass(), "Name"), TComponent::StaticClass());
    EXPECT_EQ(PropertyOwnerClass(THelpDerived::StaticClass(), "Gamma"), nullptr);
}

TEST_F(HelpViewer, TheKeywordOfF1)
{
    // The designer selection is filled in as well, so that an empty editor selection shows which
    // source comes next.
    const auto editor = [](const QString &Selection) {
        TSmartHelpSources s;
        s.EditorActive = true;
        s.EditorSelection = Selection;
        s.DesignerSelection = THelpBase::StaticClass();
        return s;
    };
    const auto inspector = [](const QString &Property) {
        TSmartHelpSources s;
        s.InspectorActive = true;
        s.InspectedClass = THelpDerived::StaticClass();
        s.ActiveProperty = Property;
        return s;
    };
    // Designer and palette selections are both given here; the expected THelpDerived shows that
    // the designer's goes first.
    TSmartHelpSources designer;
    designer.DesignerSelection = THelpDerived::StaticClass();
    designer.MainWindowActive = true;
    designer.PaletteSelection = "TEdit";
    TSmartHelpSources palette;
    palette.MainWindowActive = true;
    palette.PaletteSelection = "TEdit";
    // Differs from the palette case only in the inactive main window, which alone makes the
    // keyword empty.
    TSmartHelpSources inactivePalette = palette;
    inactivePalette.MainWindowActive = false;

    // For a property the keyword is the class that publishes it, a comma and the property, so
    // Alpha inspected on THelpDerived gives "THelpBase,Alpha"; if no class publishes it, the
    // inspected class alone remains. Line breaks are removed from a selection, and it is cut at
    // 255 characters: 300 become 255.
    const struct {
        const char *Case;
        TSmartHelpSources Sources;
        QString Keyword;
    } cases[] = {
        {"selection without line breaks", editor("Show\r\nModal\n"), "ShowModal"},
        {"editor without a selection", editor(""), "THelpBase"},
        {"inherited property", inspector("Alpha"), "THelpBase,Alpha"},
        {"own property", inspector("Beta"), "THelpDerived,Beta"},
        {"unpublished property", inspector("Gamma"), "THelpDerived"},
        {"designer selection", designer, "THelpDerived"},
        {"palette", palette, "TEdit"},
        {"palette of an inactive main window", inactivePalette, ""},
        {"long selection", editor(QString(300, 'x')), QString(255, 'x')},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SmartHelpKeyword(c.Sources), c.Keyword) << c.Case;
}

TEST_F(HelpViewer, F1WithoutAKeywordOpensTheFormsContext)
{
    // No source gives a keyword, so only the form's context is left to decide: 10 is start.html.
    TSmartHelpSources sources;
    sources.ActiveFormHelpContext = 10;
    SmartHelp(sources);
    EXPECT_EQ(HelpManager().Current(), Help() + "start.html");
    TSmartHelpSources selection;
    selection.EditorActive = true;
    // With the line break taken out this is "Sale", a keyword of shop/sale.htm.
    selection.EditorSelection = "Sa\r\nle";
    SmartHelp(selection);
    EXPECT_EQ(HelpManager().Current(), Help() + "shop/sale.htm");
    // A keyword no topic has: the window's own topic, or the index when the window has none.
    selection.EditorSelection = "Nowhere";
    // The order of attempts is keyword, then the context of the active form, then the index.
    // Context 121 catches the unknown keyword here; with 0 below, the index is left.
    selection.ActiveFormHelpContext = 121;
    SmartHelp(selection);
    EXPECT_EQ(HelpManager().Current(), Help() + "button.html");
    selection.ActiveFormHelpContext = 0;
    SmartHelp(selection);
    EXPECT_EQ(HelpManager().Current(), "index:Nowhere");
}

// The help that comes with the IDE: every contents entry leads to a topic that has a title.
TEST(ShippedHelp, EveryContentsEntryHasItsTopic)
{
    const QString folder = VEL_IDE_HELP_DIR;
    ASSERT_TRUE(QFile::exists(folder + "VelmoraIDE.cnt")) << folder.toStdString();
    EXPECT_EQ(ReadContentsValue(folder + "VelmoraIDE.cnt", ":Base"), "VelmoraIDE.hlp");
    // A manager of its own is used, so the process's one keeps its state. Folder and file name are
    // joined without a separator, so the folder must end in one.
    THelpManager help;
    help.SetHelpDir(folder);
    help.SetContentsFile(folder + "VelmoraIDE.cnt");
    int topics = 0;
    for (const THelpContentsLine &line : help.Contents()) {
        // Lines without a topic are headings and lead nowhere.
        if (line.Topic.isEmpty())
            continue;
        ++topics;
        const QString file = help.TopicByName(line.Topic);
        ASSERT_FALSE(file.isEmpty()) << line.Topic.toStdString();
        // TopicByName returns only the file, so the entry that holds the title is looked up by
        // that file.
        for (const THelpTopic &t : help.Topics())
            if (t.File == file) {
                EXPECT_EQ(t.Title, line.Title) << line.Topic.toStdString();
            }
    }
    // A contents file with nothing but headings would pass the loop, hence the lower bound.
    EXPECT_GE(topics, 4);
    EXPECT_EQ(help.TopicForKeyword("TNewProjDlg"), folder + "newitems.html");

    // Every window F1 can be pressed in has its own topic.
    const struct {
        THelpContext Context;
        const char *Title;
    } windows[] = {{hcMainWindow, "Главное окно"},
                   {hcScriptEditor, "Редактор"},
                   {hcFormDesigner, "Конструктор формы"},
                   {hcObjectInspector, "Инспектор объектов"},
                   {hcProjectBrowser, "Администратор проекта"},
                   {hcCodeNavigator, "Навигатор кода"},
                   {hcWatchList, "Контрольные значения"},
                   {hcBreakPointList, "Контрольные точки"},
                   {hcCallStack, "Очередь вызовов"},
                   {hcMessageLog, "Протокол"},
                   {hcDebuggerView, "Выполняемые приложения"},
                   {hcEvaluate, "Вычисление выражений"},
                   {hcOptionsDialog, "Параметры среды"}};
    // The titles are compared as well, so a context number that leads to some other existing topic
    // is also noticed.
    for (const auto &w : windows) {
        const QString file = help.TopicForContext(w.Context);
        ASSERT_FALSE(file.isEmpty()) << w.Title;
        for (const THelpTopic &t : help.Topics())
            if (t.File == file) {
                EXPECT_EQ(t.Title, QString::fromUtf8(w.Title));
            }
    }
}

} // namespace
