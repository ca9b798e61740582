/*
 * Gives the streaming tests a set of classes whose published properties cover numbers, sets, text,
 * variants, sub-objects, links, collections and events. Each VEL_PUBLISHED block lists what a
 * stream can hold for its class, and the declared defaults decide what the writer leaves out.
 * Children are enumerated in two ways: by ownership in the root and by parentage in the panel,
 * while the form passes on just the owned components without a parent. RegisterTestClasses has to
 * run before a stream that names these classes is read.
 */
#include "TestClasses.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/ComponentReference.h"
#include "platform/vcl/Filer.h"

namespace vel::test {

const TTypeInfo *TypeInfoTestColor()
{
    // Built once, so each caller gets the same pointer. A value in the table is streamed by name,
    // 0x0000FF as clRed; other numbers stay numbers.
    static const TTypeInfo *t = MakeIntegerTypeInfo(
        QStringLiteral("TColor"), {{0x000000, QStringLiteral("clBlack")}, {0x0000FF, QStringLiteral("clRed")},
                                   {0xFFFFFF, QStringLiteral("clWhite")}});
    return t;
}

VEL_PUBLISHED(TTestFont)
{
    p.Property("Color", &TTestFont::Color).Type(TypeInfoTestColor()).Default(0);
    p.Property("Name", &TTestFont::Name);
    p.Property("Size", &TTestFont::Size).Default(8);
    p.Property("Style", &TTestFont::Style).Default(TTestStyles{});
}

void TTestFont::Assign(TPersistent *Source)
{
    if (auto *f = dynamic_cast<TTestFont *>(Source)) {
        Name = f->Name;
        Size = f->Size;
        Style = f->Style;
        Color = f->Color;
        return;
    }
    // A source of another class is left to the base class.
    TPersistent::Assign(Source);
}

VEL_PUBLISHED(TTestItem)
{
    p.Property("Caption", &TTestItem::Caption);
    p.Property("Width", &TTestItem::Width).Default(64);
}

VEL_PUBLISHED(TTestComponent)
{
    p.Property("Number", &TTestComponent::Number).Default(0);
    p.Property("Flag", &TTestComponent::Flag).Default(false);
    p.Property("Align", &TTestComponent::Align).Default(taNone);
    p.Property("Styles", &TTestComponent::Styles).Default(TTestStyles{});
    p.Property("Caption", &TTestComponent::Caption);
    p.Property("Ratio", &TTestComponent::Ratio);
    p.Property("Precise", &TTestComponent::Precise);
    p.Property("Big", &TTestComponent::Big);
    p.Property("Letter", &TTestComponent::Letter).Default(QChar());
    // Must agree with the constructor, which starts Color at 0xFFFFFF. A white component leaves
    // the property out of the stream, and a new one has to be white already to read back the same.
    p.Property("Color", &TTestComponent::Color).Type(TypeInfoTestColor()).Default(0xFFFFFF);
    p.Property("Font", &TTestComponent::Font, &TTestComponent::SetFont);
    p.Property("Link", &TTestComponent::Link, &TTestComponent::SetLink);
    p.Property("Items", &TTestComponent::Items, &TTestComponent::SetItems);
    p.Property("Lines", &TTestComponent::Lines, &TTestComponent::SetLines);
    p.Event<TNotifyEvent>("OnClick", &TTestComponent::FOnClick);
    p.Event<TTestCloseEvent>("OnClose", &TTestComponent::FOnClose);
    p.Event<TTestKeyEvent>("OnKey", &TTestComponent::FOnKey);
    p.Event<TTestQueryEvent>("OnQuery", &TTestComponent::FOnQuery);
    // Publishing a method gives it a name, which an event property needs to be stored and found
    // again.
    p.Method<&TTestComponent::HandleClick>("HandleClick");
    p.Method<&TTestComponent::HandleClose>("HandleClose");
}

TTestComponent::TTestComponent(TComponent *AOwner)
    : TComponent(AOwner), Color(0xFFFFFF), FFont(new TTestFont),
      FItems(new TOwnedCollection(this, TTestItem::StaticClass())), FLines(new TStringList)
{
}

TTestComponent::~TTestComponent()
{
    delete FLines;
    delete FItems;
    delete FFont;
}

void TTestComponent::SetLink(TComponent *Value)
{
    SetComponentReference(this, FLink, Value);
}

void TTestComponent::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // The note is recorded before the link is cleared, and OnNote runs after, so a callback
    // already sees FLink as null when its target is removed.
    Notes.append({AComponent, Operation});
    if (Operation == opRemove && AComponent == FLink)
        FLink = nullptr;
    if (OnNote)
        OnNote(AComponent, Operation);
}

VEL_PUBLISHED(TTestRoot)
{
    p.Method<&TTestRoot::RootHandler>("RootHandler");
}

void TTestRoot::GetChildren(const TGetChildProc &Proc, TComponent *Root)
{
    // Passes on all owned components, whether or not they have a parent, and ignores Root.
    for (TComponent *c : ComponentList())
        Proc(c);
}

VEL_PUBLISHED(TTestExtras)
{
    p.Property("Value", &TTestExtras::Value);
    // The explicit type info picks the stream format: Wide is written as a wide string, When as a
    // date and Money as a currency scaled by 10000.
    p.Property("Wide", &TTestExtras::Wide).Type(TypeInfoWideString());
    p.Property("Small", &TTestExtras::Small);
    p.Property("When", &TTestExtras::When).Type(TypeInfoDateTime());
    p.Property("Money", &TTestExtras::Money).Type(TypeInfoCurrency());
}

void TTestExtras::DefineProperties(TFiler *Filer)
{
    TComponent::DefineProperties(Filer);
    // An empty Blob is not written at all, so reading such a stream leaves the target's Blob as it
    // was.
    Filer->DefineBinaryProperty(
        QStringLiteral("Blob"), [this](QIODevice &in) { Blob = in.readAll(); },
        [this](QIODevice &out) { out.write(Blob); }, !Blob.isEmpty());
    Filer->DefineProperty(
        QStringLiteral("Numbers"),
        [this](TReader *r) {
            // Reading replaces the numbers instead of adding to them. The loop has no count to go
            // by and stops at the list end that the writer below puts after the last number.
            Numbers.clear();
            r->ReadListBegin();
            while (!r->EndOfList())
                Numbers.append(r->ReadInteger());
            r->ReadListEnd();
        },
        [this](TWriter *w) {
            w->WriteListBegin();
            for (qint32 n : Numbers)
                w->WriteInteger(n);
            w->WriteListEnd();
        },
        !Numbers.isEmpty());
}

void RegisterTestClasses()
{
    RegisterClasses<TTestComponent, TTestRoot, TTestItem, TTestFont, TTestExtras, TTestPanel, TTestForm>();
}

} // namespace vel::test

namespace vel::test {

VEL_PUBLISHED(TTestPanel)
{
}

TTestPanel::~TTestPanel()
{
    // Leaves the parent's list first, then detaches the children. A child that outlives this panel
    // would otherwise reach into its destroyed list when it is reparented or destroyed.
    SetParentComponent(nullptr);
    for (TTestPanel *c : Children)
        c->ParentPanel = nullptr;
}

void TTestPanel::SetParentComponent(TComponent *Value)
{
    // Leaving the old parent before joining the new one keeps a panel in one list at most. A value
    // that is null or no panel just detaches it.
    if (ParentPanel)
        ParentPanel->Children.removeOne(this);
    ParentPanel = dynamic_cast<TTestPanel *>(Value);
    if (ParentPanel)
        ParentPanel->Children.append(this);
}

void TTestPanel::GetChildren(const TGetChildProc &Proc, TComponent *)
{
    // Goes by parentage, so a panel owned by the form but placed in this one is written here.
    for (TTestPanel *c : Children)
        Proc(c);
}

void TTestPanel::Loaded()
{
    TTestComponent::Loaded();
    ++LoadedCalls;
}

VEL_PUBLISHED(TTestForm)
{
}

void TTestForm::GetChildren(const TGetChildProc &Proc, TComponent *)
{
    // A component with a parent is passed on by that parent. Without this test a panel nested in
    // another would be written twice, once by the form and once by its parent.
    for (TComponent *c : ComponentList())
        if (!c->HasParent() || !c->GetParentComponent())
            Proc(c);
}

} // namespace vel::test
