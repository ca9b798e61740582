// The standard forms' designed shortcuts on a real X display (xvfb-run), pressed as keys while
// the list or the group tree has the focus: each runs its command, and the tool bars name the
// keys beside their commands. Dialogs are headless (VELMORA_DIALOGS=headless): what a command
// asked shows in the dialog record.
#include "../StdFormsFixture.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Menus.h"
#include "platform/forms/testing/OnScreen.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/vcl/ClassRegistry.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

using namespace vel;
using namespace vel::stdformstest;

namespace {

struct KeyCase {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    // What the command shows: the caption or text of the dialog it asked, the name of a plain
    // action run, or "editor" for the tree's name editor opened.
    const char *Shows;
};

struct FormCase {
    const char *Class;
    std::vector<KeyCase> Keys;
};

void PrintTo(const FormCase &C, std::ostream *Out)
{
    *Out << C.Class;
}

TKRForm *ShownForm(const char *Class, const dbtest::TTestDatabase &t)
{
    TComponent *made = GetClass(QString::fromLatin1(Class))->CreateComponent(Application);
    auto *form = dynamic_cast<TKRForm *>(made);
    Attach(form, t);
    if (auto *list = dynamic_cast<TpFIBDataSet *>(form->FindComponent(QStringLiteral("ListDataSet")))) {
        SetSQL(list, QStringLiteral("SELECT IDKEY, IDGROUP, TEXT, PRICE FROM GOODS ORDER BY IDKEY"),
               QStringLiteral("INSERT INTO GOODS (IDKEY, TEXT, PRICE) VALUES (:IDKEY, :TEXT, :PRICE)"),
               QStringLiteral("UPDATE GOODS SET TEXT = :TEXT, PRICE = :PRICE WHERE IDKEY = :OLD_IDKEY"),
               QStringLiteral("DELETE FROM GOODS WHERE IDKEY = :OLD_IDKEY"));
        list->SetKeyFields(QStringLiteral("IDKEY"));
        list->SetGeneratorName(QStringLiteral("GEN_KEYS"));
        // a list of one group's goods shows them all here
        list->SetDataSource(nullptr);
    }
    if (form->FindComponent(QStringLiteral("GroupsDataSet")))
        GroupsSet(form, true)->Open();
    if (auto *list = dynamic_cast<TpFIBDataSet *>(form->FindComponent(QStringLiteral("ListDataSet"))))
        list->Open();
    form->SetResources(0);
    form->Show();
    return form;
}

QString Asked()
{
    const QList<TDialogRecord> &asked = TDialogService::Instance().Asked();
    if (asked.isEmpty())
        return QString();
    const TDialogRequest &r = asked.last().Request;
    return r.Kind == TDialogRequest::dkForm ? r.Caption : r.Text;
}

} // namespace

class ShortCutsOnAForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(ShortCutsOnAForm, EachDesignedKeyRunsItsCommand)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("stdforms_gui_tests");
    RegisterStdFormClasses();
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    dbtest::PrepareEmbeddedFirebird();
    dbtest::TTestDatabase t;
    CreateShop(t);
    UserLocale russian("ru_RU.UTF-8");
    TKRForm *form = ShownForm(GetParam().Class, t);
    QWidget *window = form->Peer();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 30000));
    // Plain actions the application handles: which ran.
    QStringList ran;
    auto *list = Get<TActionList>(form, "ActionList1");
    list->OnExecute = TActionEvent::FromFunction([&](TBasicAction *Action, bool &) { ran << Action->Name(); });
    // The application's own help, as a project with a help file shows it.
    Get<TAction>(form, "HelpOnHelp")->OnExecute = TNotifyEvent::FromFunction([](TObject *) {});

    for (const KeyCase &k : GetParam().Keys) {
        SCOPED_TRACE(k.Shows);
        // The list, or for a command of groups the tree, has the focus.
        const bool groups =
            QByteArray(k.Shows) == "editor" || (k.Modifiers & Qt::ControlModifier && k.Key == Qt::Key_F8 &&
                                                form->FindComponent(QStringLiteral("GroupsTreeList")));
        QWidget *target = nullptr;
        for (QAbstractItemView *v : window->findChildren<QAbstractItemView *>())
            if (v->isVisible() &&
                (groups ? qobject_cast<QTreeWidget *>(v) != nullptr : !qobject_cast<QTreeWidget *>(v)) && v->model() &&
                v->model()->rowCount() > 0)
                target = v;
        ASSERT_NE(target, nullptr) << "nothing to focus";
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        if (auto *view = qobject_cast<QAbstractItemView *>(target); view && !view->currentIndex().isValid())
            view->setCurrentIndex(view->model()->index(0, 0));
        ran.clear();
        TDialogService::Instance().ClearAsked();
        QTest::keyClick(target, k.Key, k.Modifiers);
        QApplication::processEvents();
        if (QByteArray(k.Shows) == "editor") {
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            EXPECT_TRUE(editor && target->isAncestorOf(editor)) << "the group's name editor";
            if (editor)
                QTest::keyClick(editor, Qt::Key_Escape);
        } else if (ran.isEmpty()) {
            EXPECT_EQ(Asked(), QString::fromUtf8(k.Shows));
        } else {
            EXPECT_EQ(ran, QStringList{QString::fromUtf8(k.Shows)});
        }
    }
    // The tool bars name the keys beside their commands.
    if (QToolButton *add = onscreen::ToolButton(window, QStringLiteral("Список"), QStringLiteral("Добавить"))) {
        const QKeySequence keys = KeySequenceOf(Get<TCustomAction>(form, "AddList")->ShortCut());
        EXPECT_TRUE(add->toolTip().contains(keys.toString(QKeySequence::NativeText))) << add->toolTip().toStdString();
    }
    form->Free();
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ShortCutsOnAForm,
    ::testing::Values(FormCase{"TfrmGuide",
                               {{Qt::Key_F8, Qt::NoModifier, "Удалить строку Milk? Вы уверены?"},
                                {Qt::Key_Insert, Qt::ControlModifier, "Новый"},
                                {Qt::Key_F4, Qt::NoModifier, "Правка"},
                                {Qt::Key_F7, Qt::NoModifier, "Search"},
                                {Qt::Key_P, Qt::ControlModifier, "Print"},
                                {Qt::Key_F1, Qt::NoModifier, "HelpOnHelp"}}},
                      FormCase{"Tfrmtreeguide",
                               {{Qt::Key_F7, Qt::NoModifier, "Search"},
                                {Qt::Key_F8, Qt::ControlModifier, "Удалить строку Food? Вы уверены?"},
                                {Qt::Key_F4, Qt::ControlModifier, "editor"},
                                {Qt::Key_Insert, Qt::ControlModifier | Qt::AltModifier, "editor"}}},
                      FormCase{"TfrmPeriodList",
                               {{Qt::Key_P, Qt::ControlModifier, "Print"},
                                {Qt::Key_F1, Qt::NoModifier, "HelpOnHelp"},
                                {Qt::Key_F8, Qt::NoModifier, "Удалить строку Milk? Вы уверены?"}}}));
