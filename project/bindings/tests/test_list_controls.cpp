// Memos, list boxes, combo boxes, radio groups and rich edits on a shown form, filled and changed by a
// form script from a button a person clicks: each added line reaches the widget as one
// line (filling grows with the lines, not with their square), and after inserts, deletes,
// changes, moves, assignments and updates held back by BeginUpdate the widgets show
// exactly what the lists hold.
#include "platform/forms/Forms.h"
#include "platform/forms/PaletteControls.h"
#include "platform/forms/StdCtrls.h"
#include "project/model/FormItems.h"
#include "project/model/tests/ProjectFixture.h"
#include "project/run/VelStdInit.h"
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTextBlock>
#include <QTextDocument>

using namespace vel;
using namespace vel::test;

namespace {

constexpr int Lines = 2000;
constexpr int RadioItems = 200;

const char *const ListScript =
    "procedure FillClick(Sender);\r\n"
    "var i;\r\n"
    "begin\r\n"
    "  for i := 1 to 2000 do\r\n"
    "  begin\r\n"
    "    Memo1.Lines.Add('Строка журнала ' + IntToStr(i));\r\n"
    "    ListBox1.Items.Add('Товар ' + IntToStr(i));\r\n"
    "    ComboBox1.Items.Add('Склад ' + IntToStr(i));\r\n"
    "  end;\r\n"
    "  for i := 1 to 200 do\r\n"
    "    RadioGroup1.Items.Add('Вариант ' + IntToStr(i));\r\n"
    "  for i := 1 to 2000 do\r\n"
    "    RichEdit1.Lines.Add('Абзац ' + IntToStr(i));\r\n"
    "end;\r\n"
    "\r\n"
    "procedure Work(L);\r\n"
    "begin\r\n"
    "  L.Add('один'); L.Add('два'); L.Add('три');\r\n"
    "  L.Insert(0, 'ноль');\r\n"
    "  L.Insert(2, 'полтора');\r\n"
    "  L.Delete(4);\r\n"
    "  L.Delete(0);\r\n"
    "  L.Strings[1] := 'пол';\r\n"
    "  L.Exchange(0, 2);\r\n"
    "  L.Move(2, 0);\r\n"
    "  L.BeginUpdate;\r\n"
    "  L.Add('x'); L.Delete(0); L.Insert(1, 'y');\r\n"
    "  L.EndUpdate;\r\n"
    "end;\r\n"
    "\r\n"
    "procedure ChangeClick(Sender);\r\n"
    "begin\r\n"
    "  Work(Memo1.Lines); Work(ListBox1.Items); Work(ComboBox1.Items); Work(RadioGroup1.Items);\r\n"
    "  Work(RichEdit1.Lines);\r\n"
    "end;\r\n"
    "\r\n"
    "procedure AssignClick(Sender);\r\n"
    "begin\r\n"
    "  ListBox1.Items.Assign(Memo1.Lines);\r\n"
    "  ComboBox1.Items.CommaText := 'а,б,в';\r\n"
    "  RadioGroup1.Items.Text := Memo1.Lines.Text;\r\n"
    "  Memo1.Lines.Clear;\r\n"
    "  Memo1.Lines.Add('последняя');\r\n"
    "end;\r\n"
    "\r\n"
    "procedure ChooseClick(Sender);\r\n"
    "begin\r\n"
    "  ListBox1.ItemIndex := 1;\r\n"
    "  ListBox1.Items.Insert(0, 'новая');\r\n"
    "  ComboBox1.ItemIndex := 2;\r\n"
    "  ComboBox1.Items.Delete(0);\r\n"
    "end;\r\n"
    "\r\n"
    "begin\r\n"
    "end.";

// What a widget was told: model rows inserted and models reset, a document's characters
// removed and added, radio buttons made.
struct Told : QObject {
    int Rows = 0;
    int Resets = 0;
    qint64 Characters = 0;
    int Buttons = 0;
    void Watch(QAbstractItemModel *Model)
    {
        connect(Model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) { Rows += last - first + 1; });
        connect(Model, &QAbstractItemModel::modelReset, this, [this] { ++Resets; });
    }
    void Watch(QTextDocument *Document)
    {
        connect(Document, &QTextDocument::contentsChange, this,
                [this](int, int removed, int added) { Characters += removed + added; });
    }
    bool eventFilter(QObject *, QEvent *Event) override
    {
        // A button is not yet one while its widget part is made.
        if (Event->type() == QEvent::ChildAdded && static_cast<QChildEvent *>(Event)->child()->isWidgetType())
            ++Buttons;
        return false;
    }
};

class ListControls : public ProjectFixture {
protected:
    static void SetUpTestSuite() { InitVelStd(); }

    // A stored project whose form has the four controls and a button per script handler,
    // opened and shown as the loader does.
    void SetUp() override
    {
        ProjectFixture::SetUp();
        TFormItem *shown = nullptr;
        {
            TRootItem *root = NewProject();
            auto *item = NewItem(root, ITEMID_FORM, "Журнал", "LogForm");
            ASSERT_EQ(item->Load(), S_OK);
            auto *form = static_cast<TCustomForm *>(item->VCLObject());
            form->SetBounds(0, 0, 1100, 500);
            auto place = [form](TControl *c, const char *name, int left, int top) {
                c->SetName(name);
                c->SetParent(form);
                c->SetBounds(left, top, 200, 300);
            };
            place(new TMemo(form), "Memo1", 0, 0);
            place(new TListBox(form), "ListBox1", 210, 0);
            place(new TComboBox(form), "ComboBox1", 420, 0);
            place(new TRadioGroup(form), "RadioGroup1", 630, 0);
            place(new TRichEdit(form), "RichEdit1", 840, 0);
            int left = 0;
            for (const char *handler : {"Fill", "Change", "Assign", "Choose"}) {
                auto *button = new TButton(form);
                button->SetName(QStringLiteral("%1Button").arg(handler));
                button->SetParent(form);
                button->SetCaption(Captions.value(handler));
                button->SetBounds(left, 320, 150, 25);
                button->OnClick = NamedMethod(QStringLiteral("%1Click").arg(handler), form);
                left += 160;
            }
            shown = StoreAndShow(item, ListScript);
        }
        ASSERT_NE(shown, nullptr);
        Window = static_cast<TCustomForm *>(shown->VCLObject())->Peer()->window();
        ASSERT_TRUE(Window->isVisible());
        Memo = Window->findChild<QPlainTextEdit *>();
        List = Window->findChild<QListWidget *>();
        Combo = Window->findChild<QComboBox *>();
        for (QGroupBox *box : Window->findChildren<QGroupBox *>())
            Radios = box;
        Rich = Window->findChild<QTextEdit *>();
        ASSERT_TRUE(Memo && List && Combo && Radios && Rich);
    }

    void Click(const QString &Caption)
    {
        for (QPushButton *button : Window->findChildren<QPushButton *>())
            if (button->text() == Caption && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no button " << Caption.toStdString();
    }

    QStringList Shown(QComboBox *C) const
    {
        QStringList r;
        for (int i = 0; i < C->count(); ++i)
            r << C->itemText(i);
        return r;
    }
    QStringList Shown(QListWidget *L) const
    {
        QStringList r;
        for (int i = 0; i < L->count(); ++i)
            r << L->item(i)->text();
        return r;
    }
    QStringList ShownRadios() const
    {
        // In the order the group places them: down its one column.
        auto *grid = static_cast<QGridLayout *>(Radios->layout());
        QStringList r;
        for (int row = 0; row < grid->rowCount(); ++row)
            if (QLayoutItem *item = grid->itemAtPosition(row, 0); item && item->widget())
                r << static_cast<QRadioButton *>(item->widget())->text();
        return r;
    }

    inline static const QHash<QString, QString> Captions = {
        {"Fill", "Заполнить"}, {"Change", "Изменить"}, {"Assign", "Присвоить"}, {"Choose", "Выбрать"}};
    QWidget *Window = nullptr;
    QPlainTextEdit *Memo = nullptr;
    QListWidget *List = nullptr;
    QComboBox *Combo = nullptr;
    QGroupBox *Radios = nullptr;
    QTextEdit *Rich = nullptr;
};

TEST_F(ListControls, EachAddedLineReachesItsWidgetOnce)
{
    Told memo, list, combo, radios, rich;
    memo.Watch(Memo->document());
    rich.Watch(Rich->document());
    list.Watch(List->model());
    combo.Watch(Combo->model());
    Radios->installEventFilter(&radios);

    Click("Заполнить");

    ASSERT_EQ(Memo->document()->blockCount(), Lines);
    EXPECT_EQ(Memo->document()->findBlockByNumber(Lines - 1).text(), "Строка журнала 2000");
    // Each line's characters and its line break once: the text set again for every line
    // would count the whole text each time.
    const qint64 text = Memo->toPlainText().size();
    EXPECT_LE(memo.Characters, text + Lines) << "characters the memo's document was told of";
    ASSERT_EQ(Rich->document()->blockCount(), Lines);
    EXPECT_LE(rich.Characters, Rich->toPlainText().size() + Lines) << "characters the rich edit's document was told of";
    EXPECT_EQ(list.Rows, Lines) << "rows the list box was given";
    EXPECT_EQ(list.Resets, 0);
    EXPECT_EQ(combo.Rows, Lines) << "rows the combo box was given";
    EXPECT_EQ(combo.Resets, 0);
    EXPECT_EQ(radios.Buttons, RadioItems) << "radio buttons made";
    EXPECT_EQ(Shown(List).last(), "Товар 2000");
    EXPECT_EQ(Shown(Combo).size(), Lines);
    EXPECT_EQ(ShownRadios().size(), RadioItems);
}

TEST_F(ListControls, WidgetsShowTheListsAfterInsertsDeletesChangesAndHeldUpdates)
{
    Told combo;
    combo.Watch(Combo->model());
    Click("Изменить");
    // один два три; ноль один два три; ноль один полтора два три; ноль один полтора два;
    // один полтора два; один пол два; два пол один; один два пол; then, held back:
    // один два пол x; два пол x; два y пол x.
    const QStringList expected{"два", "y", "пол", "x"};
    EXPECT_EQ(Memo->toPlainText(), expected.join('\n'));
    EXPECT_EQ(Shown(List), expected);
    EXPECT_EQ(Shown(Combo), expected);
    EXPECT_EQ(ShownRadios(), expected);
    EXPECT_EQ(Rich->toPlainText(), expected.join('\n'));
    // The adds and inserts a row each; the move (a delete and an insert held together) and
    // what BeginUpdate held back shown whole once each: 5 + 3 + 4 rows.
    EXPECT_EQ(combo.Rows, 12);

    Click("Присвоить");
    EXPECT_EQ(Memo->toPlainText(), "последняя");
    EXPECT_EQ(Shown(List), expected);
    EXPECT_EQ(Shown(Combo), QStringList({"а", "б", "в"}));
    EXPECT_EQ(ShownRadios(), expected);

    Click("Выбрать");
    EXPECT_EQ(Shown(List), QStringList({"новая", "два", "y", "пол", "x"}));
    ASSERT_NE(List->currentItem(), nullptr);
    EXPECT_EQ(List->currentItem()->text(), "y") << "the chosen item stays chosen as one is inserted before it";
    EXPECT_EQ(Shown(Combo), QStringList({"б", "в"}));
    EXPECT_EQ(Combo->currentText(), "в");
}

} // namespace
