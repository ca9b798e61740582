// The palette and editor registry: pages in order, classes per page, action
// categories, the nearest editor up a class chain, packages withdrawn whole.
#include "platform/designer/DesignRegistry.h"
#include <gtest/gtest.h>

namespace vel {
namespace {

// Registers a small package of made-up components and editors, asks the registry for them by page,
// class and property, then withdraws the package and asks again. The class chain carries the test:
// editors are registered for TGadget but requested for its descendant TFancyGadget, while
// TWidgetThing stands outside the chain and must get none. The registry is shared by the whole
// process, so the package has to be withdrawn at the end.
class TGadget : public TComponent {
    VEL_CLASS(TGadget, TComponent)
public:
    using TComponent::TComponent;
    QString FCaption, FNote;
};
class TFancyGadget : public TGadget {
    VEL_CLASS(TFancyGadget, TGadget)
public:
    using TGadget::TGadget;
};
class TWidgetThing : public TComponent {
    VEL_CLASS(TWidgetThing, TComponent)
public:
    using TComponent::TComponent;
};
VEL_PUBLISHED(TGadget)
{
    p.Property("Caption", &TGadget::FCaption);
    p.Property("Note", &TGadget::FNote);
}
VEL_PUBLISHED(TFancyGadget) {}
VEL_PUBLISHED(TWidgetThing) {}

class TCaptionEditor : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    // The sort flag makes Values() order the list, so GetValues below can hand its entries over
    // unsorted.
    quint8 GetAttributes() const override { return paValueList | paSortList; }
    void GetValues(const TGetStrProc &proc) override
    {
        proc("Zeta");
        proc("alpha");
    }
};
class TAnyStringEditor : public TPropertyEditor {
    using TPropertyEditor::TPropertyEditor;
};
class TGadgetEditor : public TComponentEditor {
public:
    using TComponentEditor::TComponentEditor;
    int GetVerbCount() const override { return 2; }
    QString GetVerb(int i) const override { return i ? "Reset" : "Open"; }
    void ExecuteVerb(int i) override { Executed << i; }
    // Static, because the registry's factory makes the editor; the test reads the log without
    // needing the concrete type.
    static inline QList<int> Executed;
};

TEST(DesignRegistry, PalettePagesActionsAndEditors)
{
    {
        TDesignPackageScope scope("GadgetPack");
        RegisterComponents("Gadgets", {TGadget::StaticClass()});
        RegisterComponents("Things", {TWidgetThing::StaticClass()});
        // Registered apart from TGadget and after another page, to show that a page gathers its
        // classes over several calls.
        RegisterComponents("Gadgets", {TFancyGadget::StaticClass()});
        RegisterActions("GadgetActions", {TWidgetThing::StaticClass()});
        // An empty property name covers the string properties of TGadget that have no editor of
        // their own.
        RegisterPropertyEditor(TypeInfoOf<QString>(), TGadget::StaticClass(), "", PropertyEditorOf<TAnyStringEditor>());
        RegisterPropertyEditor(TypeInfoOf<QString>(), TGadget::StaticClass(), "Caption", PropertyEditorOf<TCaptionEditor>());
        RegisterComponentEditor(TGadget::StaticClass(), ComponentEditorOf<TGadgetEditor>());
    }
    EXPECT_TRUE(DesignPackages().contains("GadgetPack"));
    const QStringList pages = PalettePages();
    ASSERT_GE(pages.indexOf("Things"), 0);
    EXPECT_LT(pages.indexOf("Gadgets"), pages.indexOf("Things"));
    // The page is found whatever the case of its name, and its classes keep the order of
    // registration.
    EXPECT_EQ(PaletteComponents("gadgets"), QList<TClass>({TGadget::StaticClass(), TFancyGadget::StaticClass()}));
    EXPECT_EQ(PalettePageOf(TWidgetThing::StaticClass()), "Things");
    EXPECT_EQ(ActionClasses("GadgetActions"), QList<TClass>({TWidgetThing::StaticClass()}));

    // The editor of an ancestor class serves a descendant; the later, named one wins over the catch-all.
    TFancyGadget fancy(nullptr);
    auto caption = CreatePropertyEditor(&fancy, "caption");
    ASSERT_NE(caption, nullptr);
    // Sorted without regard to case: a plain character sort would put "Zeta" first, since capitals
    // come before small letters.
    EXPECT_EQ(caption->Values(), QStringList({"alpha", "Zeta"}));
    auto note = CreatePropertyEditor(&fancy, "Note");
    ASSERT_NE(note, nullptr);
    // Note has only the catch-all registration, so the editor made for it must not be the one for
    // Caption.
    EXPECT_EQ(dynamic_cast<TCaptionEditor *>(note.get()), nullptr);
    TWidgetThing thing(nullptr);
    // Having no editor is answered with null, not an exception.
    EXPECT_EQ(CreatePropertyEditor(&thing, "Name"), nullptr);

    auto editor = CreateComponentEditor(&fancy);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Verbs(), QStringList({"Open", "Reset"}));
    editor->Edit();
    // Edit() runs the first verb, so exactly one 0 is recorded.
    EXPECT_EQ(TGadgetEditor::Executed, QList<int>({0}));

    UnregisterDesignPackage("GadgetPack");
    EXPECT_FALSE(PalettePages().contains("Gadgets"));
    EXPECT_TRUE(ActionClasses("GadgetActions").isEmpty());
    // fancy outlives its package: the component still works, but nothing is left to make editors
    // for it.
    EXPECT_EQ(CreatePropertyEditor(&fancy, "Caption"), nullptr);
    EXPECT_EQ(CreateComponentEditor(&fancy), nullptr);
    EXPECT_FALSE(DesignPackages().contains("GadgetPack"));
}

} // namespace
} // namespace vel
