#pragma once
// Small published classes with a property of every kind, shared by the tests.
#include "platform/vcl/Collection.h"
#include "platform/vcl/Component.h"
#include "platform/rtl/StringList.h"
#include "platform/variant/Variant.h"

namespace vel::test {

VEL_ENUM(TTestAlign, taNone, taTop, taBottom, taClient)
VEL_ENUM(TTestStyle, tsBold, tsItalic, tsUnderline, tsStrikeOut)
VEL_SET(TTestStyles, TTestStyle)
VEL_ENUM(TTestCloseAction, tcaNone, tcaHide, tcaFree, tcaMinimize)

VEL_EVENT(TTestCloseEvent, void(TObject *Sender, TTestCloseAction &Action))
VEL_EVENT(TTestKeyEvent, void(TObject *Sender, quint16 &Key, TTestStyles Shift))
VEL_EVENT(TTestQueryEvent, bool(TObject *Sender, const QString &Text))

const TTypeInfo *TypeInfoTestColor();

// A sub-object stored inline ("Font.Name").
class TTestFont : public TPersistent {
    VEL_CLASS(TTestFont, TPersistent)

public:
    QString Name = QStringLiteral("Tahoma");
    qint32 Size = 8;
    TTestStyles Style;
    qint32 Color = 0;
    void Assign(TPersistent *Source) override;
};

class TTestItem : public TCollectionItem {
    VEL_CLASS(TTestItem, TCollectionItem)

public:
    explicit TTestItem(TCollection *Collection) : TCollectionItem(Collection) {}
    QString Caption;
    qint32 Width = 64;
};

class TTestComponent : public TComponent {
    VEL_CLASS(TTestComponent, TComponent)

public:
    explicit TTestComponent(TComponent *AOwner);
    ~TTestComponent() override;

    // Fields published directly.
    qint32 Number = 0;
    bool Flag = false;
    TTestAlign Align = taNone;
    TTestStyles Styles;
    QString Caption;
    double Ratio = 0;
    long double Precise = 0;
    qint64 Big = 0;
    QChar Letter;
    qint32 Color = 0;
    TMethod FOnClick;
    TMethod FOnClose;
    TMethod FOnKey;
    TMethod FOnQuery;

    TTestFont *Font() const { return FFont; }
    void SetFont(TTestFont *Value) { FFont->Assign(Value); }
    TComponent *Link() const { return FLink; }
    void SetLink(TComponent *Value);
    TCollection *Items() const { return FItems; }
    void SetItems(TCollection *Value) { FItems->Assign(Value); }
    TStrings *Lines() const { return FLines; }
    void SetLines(TStrings *Value) { FLines->Assign(Value); }

    // Records the notifications it gets.
    QList<QPair<TComponent *, TOperation>> Notes;
    std::function<void(TComponent *, TOperation)> OnNote;

    void Click() { TNotifyEvent::Call(FOnClick, this); }
    void HandleClick(TObject *Sender) { ++Clicks; }
    void HandleClose(TObject *Sender, TTestCloseAction &Action) { Action = tcaFree; }
    int Clicks = 0;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TTestFont *FFont;
    TComponent *FLink = nullptr;
    TOwnedCollection *FItems;
    TStringList *FLines;
};

// A root that streams the components it owns as its children (as forms and data modules do).
class TTestRoot : public TTestComponent {
    VEL_CLASS(TTestRoot, TTestComponent)

public:
    explicit TTestRoot(TComponent *AOwner) : TTestComponent(AOwner) {}
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void SetChildOrder(TComponent *Child, int Order) override { Child->SetComponentIndex(Order); }
    void RootHandler(TObject *Sender) {}
};

// The remaining kinds: variant, wide string, single, date, currency, and data of its own.
class TTestExtras : public TComponent {
    VEL_CLASS(TTestExtras, TComponent)

public:
    explicit TTestExtras(TComponent *AOwner) : TComponent(AOwner) {}
    Variant Value;
    QString Wide;
    float Small = 0;
    double When = 0;
    double Money = 0;
    QByteArray Blob;       // stored as the binary property "Blob"
    QList<qint32> Numbers; // stored as the list property "Numbers"
    void DefineProperties(TFiler *Filer) override;
};

void RegisterTestClasses();

} // namespace vel::test

namespace vel::test {

// A container with visual children: the root owns every component, a panel is the
// parent of what it holds (as controls are).
class TTestPanel : public TTestComponent {
    VEL_CLASS(TTestPanel, TTestComponent)

public:
    explicit TTestPanel(TComponent *AOwner) : TTestComponent(AOwner) {}
    ~TTestPanel() override;
    TTestPanel *ParentPanel = nullptr;
    QList<TTestPanel *> Children;
    int LoadedCalls = 0;
    bool HasParent() const override { return true; }
    TComponent *GetParentComponent() const override { return ParentPanel; }
    void SetParentComponent(TComponent *Value) override;
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void Loaded() override;
};

// A form: streams the components it owns that have no parent; the panels stream their own.
class TTestForm : public TTestRoot {
    VEL_CLASS(TTestForm, TTestRoot)

public:
    explicit TTestForm(TComponent *AOwner) : TTestRoot(AOwner) {}
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
};

} // namespace vel::test
