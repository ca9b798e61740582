// Each standard form on a real X display (xvfb-run), shown over a shop database as a Russian
// user meets it: its tool bars with their buttons, every caption in the user's language, none
// a component name and none clipped, the keyboard focus inside the window. Skips when there is
// no display.
#include "../StdFormsFixture.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/testing/OnScreen.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/vcl/ClassRegistry.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QSet>
#include <QRegularExpression>
#include <QTest>

using namespace vel;
using namespace vel::stdformstest;

namespace {

// One parameterised test checks form classes against a table of expected tool bars. For each row
// it makes the form through the class registry under a Russian locale, attaches its data sets to a
// fresh shop database, gives them queries and opens them, then shows the form and compares what is
// on screen with the row. The order matters: the database must be attached before a data set
// opens, and the window must be active before focus is read.
struct ShownLayout {
    const char *Class;
    // Each shown tool bar: its title, then its buttons.
    std::vector<std::vector<const char *>> Bars;
};

// Shared by the rows whose group bar has just these four commands; TfrmTreeGuidsim spells out its
// own bar because it has more.
const std::vector<const char *> GroupsBar = {"Группы", "Создать группу", "Создать подгруппу", "Переименовать", "Удалить"};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ShownLayout. Without it a failure would print the parameter as raw bytes.
void PrintTo(const ShownLayout &L, std::ostream *Out)
{
    *Out << L.Class;
}

} // namespace

// Does not derive from StdFormsTest: the database is made in the test's body, after the display
// check, so a skipped run creates none.
class LayoutScreenshot : public ::testing::TestWithParam<ShownLayout> {};

TEST_P(LayoutScreenshot, TheFormShowsItsBarsAndTextsAndTakesTheKeyboard)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("stdforms_gui_tests");
    RegisterStdFormClasses();
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    dbtest::PrepareEmbeddedFirebird();
    dbtest::TTestDatabase t;
    CreateShop(t);

    const ShownLayout &layout = GetParam();
    TClass cls = GetClass(QString::fromLatin1(layout.Class));
    ASSERT_NE(cls, nullptr);
    TComponent *made = nullptr;
    Application->SetTitle(QStringLiteral("Магазин"));  // the window's caption
    {
        // LC_ALL is Russian only while the form is being made and is restored at the brace, so the
        // form has to pick its language during construction.
        UserLocale russian("ru_RU.UTF-8");
        made = cls->CreateComponent(Application);
    }
    auto *form = dynamic_cast<TKRForm *>(made);
    ASSERT_NE(form, nullptr);
    Attach(form, t);
    // Forms have different subsets of these data sets, and names not found are passed over.
    // Masters come before their details, so a master is already open when its detail needs :IDKEY.
    for (const char *name : {"GroupsDataSet", "ListDataSet", "DocTitle", "DocInside"})
        if (auto *ds = dynamic_cast<TpFIBDataSet *>(form->FindComponent(QString::fromLatin1(name)))) {
            // A list with a data source follows a master row: for group 2 (Dairy) its query
            // selects Milk and Kefir. Without a source the query has no parameter and selects all
            // four goods.
            const bool detail = ds->DataSource() != nullptr;
            if (QLatin1String(name) == QLatin1String("GroupsDataSet"))
                SetSQL(ds, QStringLiteral("SELECT IDKEY, IDPARENT, TEXT FROM GROUPS ORDER BY IDKEY"));
            else if (QLatin1String(name) == QLatin1String("DocInside"))
                SetSQL(ds, QStringLiteral("SELECT IDKEY, IDDOC, QTY FROM DOCLINE WHERE IDDOC = :IDKEY"));
            else if (QLatin1String(name) == QLatin1String("DocTitle"))
                SetSQL(ds, QStringLiteral("SELECT IDKEY, DOCDATE, TEXT FROM DOC"));
            else
                SetSQL(ds, detail ? QStringLiteral("SELECT IDKEY, TEXT, PRICE FROM GOODS WHERE IDGROUP = :IDKEY")
                                  : QStringLiteral("SELECT IDKEY, TEXT, PRICE FROM GOODS"));
            ds->Open();
        }
    form->Show();
    QWidget *window = form->Peer();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 30000));
    // Taken before the text checks, so a form that fails them still leaves its picture.
    window->grab().save(screenshot::ShotPath(QStringLiteral("layout_%1.png").arg(QLatin1String(layout.Class))));

    QStringList titles;
    for (const auto &bar : layout.Bars) {
        const QString title = QString::fromUtf8(bar[0]);
        titles << title;
        QStringList buttons;
        // Starts at 1 because bar[0] is the title.
        for (size_t i = 1; i < bar.size(); ++i)
            buttons << QString::fromUtf8(bar[i]);
        EXPECT_EQ(onscreen::ToolBarTexts(window, title), buttons) << title.toStdString();
    }
    // Compares the whole list, order included, so an additional, missing or misplaced bar fails
    // even when the buttons of each expected bar match.
    EXPECT_EQ(onscreen::ToolBarTitles(window), titles);

    // Both sides are lower-cased, so a caption that is merely a component's name is caught
    // whatever its case.
    QSet<QString> names;
    for (TComponent *c : form->ComponentList())
        names << c->Name().toLower();
    // Two Latin letters in a row count as foreign text: "Print" matches, while a key name such as
    // "F8" does not.
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    for (const onscreen::ShownText &t : onscreen::ShownTexts(window)) {
        EXPECT_FALSE(names.contains(t.Text.trimmed().toLower())) << "a component name shown: " << t.Text.toStdString();
        EXPECT_FALSE(t.Clipped) << "clipped: " << t.Text.toStdString() << " (" << t.Size.width() << " of "
                                << t.Needed.width() << ")";
        // "Ok" would match the pattern, so this exact spelling is exempt; "OK" in Latin capitals
        // is not.
        if (t.Text != QStringLiteral("Ok")) {
            EXPECT_FALSE(latin.match(t.Text).hasMatch()) << "not in the user's language: " << t.Text.toStdString();
        }
    }
    QWidget *focused = QApplication::focusWidget();
    EXPECT_TRUE(focused && window->isAncestorOf(focused)) << "the keyboard reaches the form";
    form->Free();
}

// The class name becomes the test's name suffix, which GoogleTest requires to be unique, so a
// class can have only one row here.
INSTANTIATE_TEST_SUITE_P(
    Forms, LayoutScreenshot,
    ::testing::Values(
        ShownLayout{"TfrmGuide", {{"Список", "Добавить", "Изменить", "Удалить", "Поиск", "Справка"}}},
        ShownLayout{"Tfrmtreeguide", {GroupsBar, {"Список", "Добавить", "Изменить", "Удалить", "Поиск", "Справка"}}},
        ShownLayout{"TfrmTreeGuidsim",
                    {{"Группы", "Создать группу", "Создать подгруппу", "Создать", "Переименовать", "Удалить", "Поиск",
                      "Справка"}}},
        ShownLayout{"TfrmGuideExt", {GroupsBar, {"Список", "Добавить", "Изменить", "Удалить", "Справка"}}},
        ShownLayout{"TfrmPeriodList", {GroupsBar, {"Список", "Добавить", "Изменить", "Удалить", "Справка"}}},
        ShownLayout{"TfrmInvoice",
                    {{"Документ", "Сохранить", "Отменить", "Печать", "Мастер", "Закрыть"},
                     {"Содержание документа", "Добавить", "Изменить", "Удалить"}}}),
    [](const ::testing::TestParamInfo<ShownLayout> &Info) { return std::string(Info.param.Class); });
