// Form variables: the type rule, lookup, INI files, the editing panel and taking
// values back, and the bindings reached by name.
#include "engine/registry/CompWrapper.h"
#include "engine/registry/NativeThunks.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/IniFiles.h"
#include "platform/cx/CxEditors.h"
#include "project/forms/UformVars.h"
#include "project/forms/Uformvars_imp.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace vel {
namespace {

// Checks form variables from their first value to script access, with a fresh list and a temporary
// folder for each test. Values go out to an INI file or an editing panel and come back, and the
// tests compare what returns with what was set, including variables that must stay untouched. The
// last test reaches the list by name through its dispatch wrapper, as a script does.
class FormVarsTest : public ::testing::Test {
protected:
    // The cast is needed because the constructor accepts exactly a TPersistent pointer. The list
    // has no owner here, and the unique_ptr deletes it.
    void SetUp() override { Vars = std::make_unique<TVariablist>(static_cast<TPersistent *>(nullptr)); }
    TVariable *Add(const QString &name, int type, const Variant &value, const QString &group = {})
    {
        TVariable *v = Vars->Add();
        v->SetName(name);
        v->SetCaption(name);
        v->SetGroupCaption(group);
        // The type is set before the value: with type 0 the value then decides it, otherwise the
        // given type stays.
        v->SetValueType(type);
        v->SetVarValue(value);
        return v;
    }
    QString Ini(const QString &name = QStringLiteral("vars.ini")) const { return FDir.filePath(name); }
    std::unique_ptr<TVariablist> Vars;
    QTemporaryDir FDir;
};

TEST_F(FormVarsTest, FirstValueGivesTheTypeAndLookupIgnoresCase)
{
    TVariable *v = Vars->Add();
    EXPECT_TRUE(v->VarValue().IsNull());
    EXPECT_TRUE(v->VisibleForEdit());
    EXPECT_FALSE(v->ReadOnly());
    v->SetName("PRICE");
    v->SetVarValue(Variant("text"));
    EXPECT_EQ(v->ValueType(), varOleStr);
    // A number arriving later does not change the type that the first text gave.
    v->SetVarValue(Variant(5));
    EXPECT_EQ(v->ValueType(), varOleStr);
    EXPECT_EQ(Vars->FindByname("price"), 0);
    EXPECT_EQ(Vars->FindByname("cost"), -1);
}

TEST_F(FormVarsTest, IniRoundTripByKind)
{
    Add("Amount", varDouble, Variant(2.7));
    Add("Count", varInteger, Variant(12));
    Add("Day", varDate, Variant::FromDate(EncodeDate(2024, 3, 9)));
    Add("Paid", varBoolean, Variant(true));
    Add("Who", 0, Variant("Иванов"));
    Vars->SaveToIni(Ini(), "Form1");

    TMemIniFile file(Ini());
    // Numbers are written rounded to whole ones, so 2.7 becomes 3 and is read back below as an
    // integer, although the variable's type is varDouble.
    EXPECT_EQ(file.ReadString("Form1", "Amount", ""), "3");
    EXPECT_EQ(file.ReadString("Form1", "Day", ""), "09.03.2024");
    EXPECT_EQ(file.ReadString("Form1", "Paid", ""), "1");
    EXPECT_EQ(file.ReadString("Form1", "Who", ""), "Иванов");

    TVariablist back(static_cast<TPersistent *>(nullptr));
    for (int i = 0; i < Vars->Count(); ++i) {
        TVariable *v = back.Add();
        v->SetName(Vars->Items(i)->Name());
        // Set before the placeholder value, because an untyped variable would take the integer
        // type from that 0.
        v->SetValueType(Vars->Items(i)->ValueType());
        // Differs from each saved value, so a match later proves the file was read. It also must
        // not be null, since the current value serves as the default.
        v->SetVarValue(Variant(0));
    }
    TVariable *untouched = back.Add();
    untouched->SetName("NotInFile");
    untouched->SetVarValue(Variant("kept"));
    back.LoadFromIni(Ini(), "Form1");
    EXPECT_EQ(back.Items(0)->VarValue().VarType(), varInteger);
    EXPECT_EQ(back.Items(0)->VarValue().AsInteger(), 3);
    EXPECT_EQ(back.Items(1)->VarValue().AsInteger(), 12);
    EXPECT_DOUBLE_EQ(back.Items(2)->VarValue().AsDate(), EncodeDate(2024, 3, 9));
    EXPECT_TRUE(back.Items(3)->VarValue().AsBoolean());
    EXPECT_EQ(back.Items(4)->VarValue().AsString(), "Иванов");
    EXPECT_EQ(untouched->VarValue().AsString(), "kept");
}

TEST_F(FormVarsTest, MissingFileOrSectionChangesNothingAndANullNumberRaises)
{
    TVariable *n = Add("Count", varInteger, Variant(7));
    Vars->LoadFromIni(Ini("none.ini"), "Form1");
    // Loading must not create the missing file either.
    EXPECT_FALSE(QFile::exists(Ini("none.ini")));
    EXPECT_EQ(n->VarValue().AsInteger(), 7);
    Vars->SaveToIni(Ini(), "Form1");
    Vars->LoadFromIni(Ini(), "Other");
    EXPECT_EQ(n->VarValue().AsInteger(), 7);

    TVariablist nulls(static_cast<TPersistent *>(nullptr));
    TVariable *v = nulls.Add();
    v->SetName("Count");
    v->SetValueType(varInteger);
    // The file does hold Count, yet loading raises: the null current value is converted to a
    // number as the default.
    EXPECT_THROW(nulls.LoadFromIni(Ini(), "Form1"), Exception);
    // Saving a value that does not convert leaves the file as it was.
    const QByteArray before = [&] { QFile f(Ini()); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    EXPECT_THROW(nulls.SaveToIni(Ini(), "Form1"), Exception);
    QFile f(Ini());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared byte by byte, so even a partial write by the failed save would show.
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(FormVarsTest, PanelRowsAndValuesTakenBack)
{
    // The groups are added in turn, B, A, B, A, so the panel has to gather them and put A above B.
    Add("B1", varInteger, Variant(1), "B");
    Add("A1", varOleStr, Variant("x"), "A");
    Add("B2", varBoolean, Variant(false), "B");
    Add("A2", varDate, Variant::FromDate(EncodeDate(2025, 1, 2)), "A");
    TVariable *hidden = Add("Hidden", varOleStr, Variant("secret"), "A");
    hidden->SetVisibleForEdit(false);
    // The space makes this unusable as a component name. Added last, it leaves the rows measured
    // below in place.
    Add("Bad name", varOleStr, Variant("y"), "B");

    TForm form(nullptr);
    TPanel *panel = new TPanel(&form);
    panel->SetParent(&form);
    Vars->ShowVariableListDlg(0, panel);

    auto top = [&](const char *name) { return dynamic_cast<TControl *>(panel->FindComponent(name))->Top(); };
    // A heading takes 15 and a row 24. Heading A at 0 puts A1 at 15 and A2 at 39; heading B
    // follows at 63, B1 at 78 and B2 at 102.
    EXPECT_EQ(top("A1"), 15);
    EXPECT_EQ(top("A2"), 39);
    EXPECT_EQ(top("B1"), 78);
    EXPECT_EQ(top("B2"), 102);
    EXPECT_EQ(panel->FindComponent("Hidden"), nullptr);
    QList<int> headings;
    // Row captions are labels too, so headings are told apart by their navy colour.
    for (TComponent *c : panel->ComponentList())
        if (auto *l = dynamic_cast<TLabel *>(c); l && l->Font()->Color() == clNavy)
            headings << l->Top();
    EXPECT_EQ(headings, (QList<int>{0, 63}));
    auto *b1 = dynamic_cast<TcxCalcEdit *>(panel->FindComponent("B1"));
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(b1->Left(), 145);
    EXPECT_EQ(b1->Width(), 100);
    // Tab order follows the panel, not the list: A1 is 0, A2 is 1, B1 is 2.
    EXPECT_EQ(b1->TabOrder(), 2);
    EXPECT_EQ(dynamic_cast<TcxTextEdit *>(panel->FindComponent("A1"))->Width(), 250);

    b1->SetText("42");
    dynamic_cast<TcxTextEdit *>(panel->FindComponent("A1"))->SetText("new");
    dynamic_cast<TcxCheckBox *>(panel->FindComponent("B2"))->SetChecked(true);
    dynamic_cast<TcxDateEdit *>(panel->FindComponent("A2"))->SetText("05.06.2026");
    Vars->SetVariableByControl(panel);
    EXPECT_DOUBLE_EQ(Vars->Items(0)->VarValue().AsDouble(), 42);
    EXPECT_EQ(Vars->Items(1)->VarValue().AsString(), "new");
    EXPECT_TRUE(Vars->Items(2)->VarValue().AsBoolean());
    // The text is read day first, so 05.06.2026 is the fifth of June.
    EXPECT_DOUBLE_EQ(Vars->Items(3)->VarValue().AsDate(), EncodeDate(2026, 6, 5));
    // A hidden variable got no editor, so taking the values back leaves it alone.
    EXPECT_EQ(hidden->VarValue().AsString(), "secret");
}

// Calls through the wrapper by name, arguments in call order.
Variant Call(IDispatch *d, const QString &name, uint16_t flags, std::vector<Variant> args, HRESULT *hr = nullptr)
{
    DISPID id = DISPID_UNKNOWN;
    HRESULT r = d->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
    Variant result;
    if (r == S_OK) {
        // Dispatch calls expect the last argument first.
        std::vector<Variant> reversed(args.rbegin(), args.rend());
        DISPPARAMS p{reversed.data(), nullptr, uint32_t(reversed.size()), 0};
        EXCEPINFO e;
        r = d->Invoke(id, IID_NULL, 0, flags, &p, &result, &e, nullptr);
    }
    // A caller that passes hr judges the result itself; otherwise a failure counts against the
    // test.
    if (hr)
        *hr = r;
    else
        EXPECT_EQ(r, S_OK) << name.toStdString();
    return result;
}

TEST_F(FormVarsTest, BindingsReachedByName)
{
    RegisterUformvarsImp();
    TComponent owner(nullptr);
    auto *list = new TVariablist(static_cast<TPersistent *>(&owner));
    ComPtr<IDispatch> d = GetObjectDispatch(list);
    const Variant added = Call(d.Get(), "Add", DISPATCH_METHOD, {});
    // The new item comes back as a dispatch object, through which the next calls set its
    // properties.
    ASSERT_EQ(added.VarType(), varDispatch);
    Call(added.AsDispatch().Get(), "Name", DISPATCH_PROPERTYPUT, {Variant("Total")});
    Call(added.AsDispatch().Get(), "VarValue", DISPATCH_PROPERTYPUT, {Variant(10)});
    EXPECT_EQ(list->Items(0)->Name(), "Total");
    EXPECT_EQ(Call(d.Get(), "FindByname", DISPATCH_METHOD, {Variant("TOTAL")}).AsInteger(), 0);
    const Variant item = Call(d.Get(), "Items", DISPATCH_PROPERTYGET, {Variant(0)});
    // Putting 10 through the wrapper follows the same rule as in C++: the first value gave the
    // type.
    EXPECT_EQ(Call(item.AsDispatch().Get(), "ValueType", DISPATCH_PROPERTYGET, {}).AsInteger(), varInteger);
    Call(d.Get(), "SaveToIni", DISPATCH_METHOD, {Variant(Ini()), Variant("S")});
    EXPECT_EQ(TMemIniFile(Ini()).ReadString("S", "Total", ""), "10");
    // The wrapper in d still refers to the list, so it is told before the list is deleted.
    NotifyObjectFreed(list);
    delete list;
}

} // namespace
} // namespace vel
