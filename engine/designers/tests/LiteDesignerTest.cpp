/*
 * Checks the lite designer from streaming a component to editing it on a form surface.
 * TDesignedModule stands in for a form where two events, a name and a tag are enough; the last
 * test uses a real TForm built from the bytes of AncestorForm(). The designer refers to its
 * designed component without owning it, so the tests free that component themselves and check that
 * the designer forgets it. Ancestors come from OnGetAncestor, which matters once UseAncestor is
 * set.
 */
#include "engine/designers/LiteDesigner.h"
#include "engine/designers/ScriptCodeDesigners.h"
#include "platform/designer/ObjectInspector.h"
#include "platform/forms/Application.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include <QBuffer>
#include <gtest/gtest.h>

using namespace vel;

namespace {

class TDesignedModule : public TComponent {
    VEL_CLASS(TDesignedModule, TComponent)
public:
    using TComponent::TComponent;
    TMethod FOnClick, FOnDblClick;
};
VEL_PUBLISHED(TDesignedModule)
{
    // Publishing the events lets the designer find them by walking the properties, as
    // DeleteEmptyEvents needs.
    p.Event<TNotifyEvent>("OnClick", &TDesignedModule::FOnClick);
    p.Event<TNotifyEvent>("OnDblClick", &TDesignedModule::FOnDblClick);
}

} // namespace

TEST(LiteDesigner, WritesAndReadsTheDesignedComponent)
{
    TCustomLiteDesigner designer(nullptr);
    auto *module = new TDesignedModule(nullptr);
    module->SetName("Form1");
    module->SetTag(7);
    designer.SetDesignedComponent(module);
    int ancestorsAsked = 0;
    designer.OnGetAncestor = TGetAncestorEvent::FromFunction([&](TObject *, TComponent *&ancestor) {
        ++ancestorsAsked;
        // A fresh ancestor has neither the name nor the tag of the module, so both still count as
        // differences and can be read back from the second stream.
        ancestor = new TDesignedModule(nullptr);
    });

    QBuffer plain;
    plain.open(QIODevice::ReadWrite);
    designer.SaveToStream(plain);
    EXPECT_EQ(ancestorsAsked, 0);  // only with UseAncestor
    designer.SetUseAncestor(true);
    QBuffer against;
    against.open(QIODevice::ReadWrite);
    designer.SaveToStream(against);
    EXPECT_EQ(ancestorsAsked, 1);
    // Freeing the component must reset the designer's pointer, or it would dangle.
    module->Free();
    EXPECT_EQ(designer.DesignedComponent(), nullptr);

    for (QBuffer *stream : {&plain, &against}) {
        stream->seek(0);
        // CreateFromStream also makes the new component the designed one. The caller frees it, so
        // the next round starts with none.
        TComponent *read = designer.CreateFromStream(*stream, TDesignedModule::StaticClass());
        EXPECT_EQ(designer.DesignedComponent(), read);
        EXPECT_EQ(read->Name(), "Form1");
        EXPECT_EQ(read->Tag(), 7);
        read->Free();
    }

    QBuffer garbage;
    garbage.setData("not a component stream");
    garbage.open(QIODevice::ReadOnly);
    // A failed read must leave no half-read component behind as the designed one.
    EXPECT_THROW(designer.CreateFromStream(garbage, TDesignedModule::StaticClass()), Exception);
    EXPECT_EQ(designer.DesignedComponent(), nullptr);
}

TEST(LiteDesigner, FormDesignerNamesModulesAndHandlers)
{
    TDesignedModule root(nullptr);
    root.SetName("Form1");
    auto *a = new TDesignedModule(&root);
    a->SetName("Button");
    auto *b = new TDesignedModule(&root);
    b->SetName("Button1");
    EXPECT_EQ(TLiteFormDesigner::UniqueName(&root, "Edit"), "Edit");
    // Names are compared without case but the requested spelling is kept: Button and Button1 are
    // taken, so the result is button2.
    EXPECT_EQ(TLiteFormDesigner::UniqueName(&root, "button"), "button2");
    // The root's own name counts as taken too, and the number is appended to the whole name: FORM1
    // + 1 gives FORM11.
    EXPECT_EQ(TLiteFormDesigner::UniqueName(&root, "FORM1"), "FORM11");

    TLiteFormDesigner fd;
    auto *other = new TDesignedModule(nullptr);
    fd.AddUsedModule(other);
    // Adding a module twice keeps one entry, and freeing it removes that entry.
    fd.AddUsedModule(other);
    EXPECT_EQ(fd.UsedModules(), QList<TComponent *>({other}));
    other->Free();
    EXPECT_TRUE(fd.UsedModules().isEmpty());

    const int id = fd.EventID("Button1Click");
    // An id belongs to a name regardless of case, and looking it up returns the spelling first
    // given. An unknown id gives an empty name.
    EXPECT_EQ(fd.EventID("BUTTON1CLICK"), id);
    EXPECT_NE(fd.EventID("FormShow"), id);
    EXPECT_EQ(fd.EventNameByID(id), "Button1Click");
    EXPECT_EQ(fd.EventNameByID(999), "");
}

TEST(LiteDesigner, DeletingEmptyEventsClearsTheEventsThatNamedThem)
{
    TCustomLiteDesigner designer(nullptr);
    TDesignedModule form(nullptr);
    auto *button = new TDesignedModule(&form);
    form.FOnClick = NamedMethod("Unused", &form);
    form.FOnDblClick = NamedMethod("Used", &form);
    // Lower case on purpose: the event of an owned component must be cleared too, although its
    // spelling differs from the Sub's.
    button->FOnClick = NamedMethod("unused", &form);
    designer.SetDesignedComponent(&form);
    TStringList text({"Sub Unused(Sender)", "End Sub", "Sub Used(Sender)", "  x = 1", "End Sub"});
    // Owned by the designer, so it is not freed here.
    auto *code = new TVbsCodeDesigner(&designer);
    code->SetStrings(&text);
    designer.SetCodeDesigner(code);

    designer.DeleteEmptyEvents();
    EXPECT_EQ(text.ToStringList(), QStringList({"Sub Used(Sender)", "  x = 1", "End Sub"}));
    EXPECT_FALSE(form.FOnClick);
    EXPECT_FALSE(button->FOnClick);
    EXPECT_EQ(MethodNameOf(form.FOnDblClick), "Used");
}

namespace {

QByteArray AncestorForm()
{
    // Reading the bytes back creates the button from its class name, so the classes have to be
    // registered first.
    RegisterFormsClasses();
    auto *form = new TForm(nullptr);
    form->SetName("Form1");
    auto *ok = new TButton(form);
    ok->SetName("OkButton");
    ok->SetParent(form);
    ok->SetBounds(8, 8, 75, 25);
    ok->SetCaption("OK");
    const QByteArray bytes = ComponentToBytes(form);
    form->Free();
    return bytes;
}

} // namespace

// Active, the designer edits its component through the form designer; an inherited form
// is written as its differences from the ancestor, and the ancestor's components stay put.
TEST(LiteDesigner, ActiveDesignerEditsThroughTheFormDesignerAndWritesDifferences)
{
    const QByteArray ancestor = AncestorForm();
    TCustomLiteDesigner designer(nullptr);
    int changes = 0;
    designer.OnChange = TNotifyEvent::FromFunction([&](TObject *) { ++changes; });
    designer.OnGetAncestor = TGetAncestorEvent::FromFunction([&](TObject *, TComponent *&a) {
        // Each request builds a new ancestor from the same bytes as the edited form, so the two
        // edits below are the sole differences.
        a = BytesToComponent(ancestor, new TForm(nullptr));
    });
    designer.SetUseAncestor(true);
    auto *form = static_cast<TForm *>(BytesToComponent(ancestor, new TForm(nullptr)));
    designer.SetDesignedComponent(form);
    EXPECT_EQ(designer.Surface(), nullptr);
    designer.SetActive(true);
    TFormDesigner *surface = designer.Surface();
    ASSERT_TRUE(surface);
    EXPECT_TRUE(form->ComponentState().Contains(csDesigning));

    TObjectInspector inspector(surface);
    surface->Select(form->FindComponent("OkButton"));
    inspector.SetValue("Caption", "Pay");
    surface->PlaceComponentOn(TPanel::StaticClass(), nullptr, QRect(8, 48, 100, 50));
    // One change for the caption and one for the panel; activating and selecting report none.
    EXPECT_EQ(changes, 2);

    QBuffer out;
    out.open(QIODevice::ReadWrite);
    designer.SaveToStream(out);
    const QString text = ObjectBinaryToText(out.data());
    EXPECT_TRUE(text.startsWith("inherited Form1: TForm")) << text.toStdString();
    // The caption is the button's one written property: its bounds equal the ancestor's and are
    // left out. The panel has no counterpart there, so it is written as an object.
    EXPECT_TRUE(text.contains("inherited OkButton: TButton\r\n    Caption = 'Pay'\r\n  end")) << text.toStdString();
    EXPECT_TRUE(text.contains("object Panel1: TPanel"));

    designer.SetActive(false);
    EXPECT_EQ(designer.Surface(), nullptr);
    EXPECT_FALSE(form->ComponentState().Contains(csDesigning));
    form->Free();
}
