/*
 * Models a status bar built from collection items and a page control built from child sheets, with
 * state held in plain fields and shown through Qt widgets. A panel setter stores its value and
 * calls Changed, and the collection overrides Update and keeps a pointer to its bar. A sheet
 * points to its page control, while the page control keeps a list of sheets and the active one.
 * Those two classes are friends of each other, so either can change the other's private side of
 * that link; keep both sides in step when editing one.
 */
#pragma once
// Status bars with panels, and page controls with their tab sheets.
#include "platform/forms/Controls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/vcl/Collection.h"

// Named only, not included: the page control holds the tab bar through a pointer, so users of this
// header don't need Qt's tab bar header.
class QTabBar;

namespace vel {

// Needed ahead of the collection, which stores a pointer to the bar, while the bar in turn stores
// a pointer to the collection.
class TStatusBar;
class TPageControl;

VEL_ENUM(TStatusPanelStyle, psText, psOwnerDraw)
VEL_ENUM(TStatusPanelBevel, pbNone, pbLowered, pbRaised)
VEL_ENUM(TTabPosition, tpTop, tpBottom, tpLeft, tpRight)

class TStatusPanel : public TCollectionItem {
    VEL_CLASS(TStatusPanel, TCollectionItem)

public:
    explicit TStatusPanel(TCollection *Collection) : TCollectionItem(Collection) {}
    void Assign(TPersistent *Source) override;
    TAlignment Alignment() const { return FAlignment; }
    // None of the panel setters compares with the old value, so assigning the same value again
    // still calls Changed.
    void SetAlignment(TAlignment v) { FAlignment = v; Changed(false); }
    TStatusPanelBevel Bevel() const { return FBevel; }
    void SetBevel(TStatusPanelBevel v) { FBevel = v; Changed(false); }
    TStatusPanelStyle Style() const { return FStyle; }
    void SetStyle(TStatusPanelStyle v) { FStyle = v; Changed(false); }
    QString Text() const { return FText; }
    void SetText(const QString &v) { FText = v; Changed(false); }
    int Width() const { return FWidth; }
    // Passes true where the other setters pass false: a panel's width also decides where the
    // panels after it start.
    void SetWidth(int v) { FWidth = v; Changed(true); }
    // Returns the panel's own text, so a panel without text has an empty display name.
    QString DisplayName() const override { return FText; }

private:
    TAlignment FAlignment = taLeftJustify;
    TStatusPanelBevel FBevel = pbLowered;
    TStatusPanelStyle FStyle = psText;
    QString FText;
    int FWidth = 50;
};

class TStatusPanels : public TCollection {
    VEL_CLASS(TStatusPanels, TCollection)

public:
    explicit TStatusPanels(TStatusBar *StatusBar);
    // Unchecked cast, as in Items: it holds only while every item in this collection is a
    // TStatusPanel.
    TStatusPanel *Add() { return static_cast<TStatusPanel *>(TCollection::Add()); }
    TStatusPanel *Items(int Index) const { return static_cast<TStatusPanel *>(TCollection::Items(Index)); }
    TPersistent *GetOwner() const override;
    void Update(TCollectionItem *Item) override;

private:
    TStatusBar *FStatusBar;
};

class TStatusBar : public TWinControl {
    VEL_CLASS(TStatusBar, TWinControl)

public:
    explicit TStatusBar(TComponent *AOwner);
    ~TStatusBar() override;
    TStatusPanels *Panels() const { return FPanels; }
    // Hands v to Assign on the existing collection. FPanels itself is not replaced, so a pointer
    // obtained earlier from Panels() still refers to the bar's collection.
    void SetPanels(TStatusPanels *v) { FPanels->Assign(v); }
    bool SimplePanel() const { return FSimplePanel; }
    void SetSimplePanel(bool v);
    QString SimpleText() const { return FSimpleText; }
    void SetSimpleText(const QString &v);
    bool SizeGrip() const { return FSizeGrip; }
    void SetSizeGrip(bool v);
    // The rectangle of a panel within the bar.
    QRect PanelRect(int Index) const;
    void Paint(QPainter &Painter) const;
    void PanelsChanged();

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;

private:
    // Has no default value, so the constructor must set it: SetPanels dereferences it without a
    // check.
    TStatusPanels *FPanels;
    bool FSimplePanel = false;
    QString FSimpleText;
    bool FSizeGrip = true;
};

class TTabSheet : public TWinControl {
    VEL_CLASS(TTabSheet, TWinControl)

public:
    explicit TTabSheet(TComponent *AOwner);
    ~TTabSheet() override;
    // Null for a sheet that has not been given to a page control.
    TPageControl *PageControl() const { return FPageControl; }
    void SetPageControl(TPageControl *v);
    int PageIndex() const;
    void SetPageIndex(int v);
    // Index among the visible tabs; -1 when the tab is hidden.
    int TabIndex() const;
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool v);
    int ImageIndex() const { return FImageIndex; }
    // Only stores the number, as SetHighlighted does its flag; neither setter touches the tab bar.
    void SetImageIndex(int v) { FImageIndex = v; }
    bool Highlighted() const { return FHighlighted; }
    void SetHighlighted(bool v) { FHighlighted = v; }
    void SetText(const QString &v) override;
    TMethod OnShow, OnHide;

    void SetParentComponent(TComponent *Value) override;
    void Loaded() override;

private:
    friend class TPageControl;
    TPageControl *FPageControl = nullptr;
    bool FTabVisible = true;
    int FImageIndex = 0;
    bool FHighlighted = false;
};

// AllowChange is a reference so that the handler can answer through it; the sender reads the
// answer after the call.
VEL_EVENT(TTabChangingEvent, void(TObject *Sender, bool &AllowChange))

class TPageControl : public TWinControl {
    VEL_CLASS(TPageControl, TWinControl)

public:
    explicit TPageControl(TComponent *AOwner);
    ~TPageControl() override;
    int PageCount() const { return int(FPages.size()); }
    TTabSheet *Pages(int Index) const;
    TTabSheet *ActivePage() const { return FActivePage; }
    void SetActivePage(TTabSheet *v);
    // Asks the active sheet for its index on each call instead of caching it, so there is no
    // second copy to update when pages move. Gives -1 when no page is active.
    int ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }
    void SetActivePageIndex(int v);
    TTabPosition TabPosition() const { return FTabPosition; }
    void SetTabPosition(TTabPosition v);
    bool MultiLine() const { return FMultiLine; }
    void SetMultiLine(bool v) { FMultiLine = v; }
    TTabSheet *FindNextPage(TTabSheet *CurPage, bool GoForward, bool CheckTabVisible) const;
    void SelectNextPage(bool GoForward);
    TMethod OnChange, OnChanging;

    // Where the pages sit inside the control.
    QRect DisplayRect() const;
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    void SetChildOrder(TComponent *Child, int Order) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void Loaded() override;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    friend class TTabSheet;
    void UpdatePeerIfShown();
    void InsertPage(TTabSheet *Page);
    void RemovePage(TTabSheet *Page);
    void PlacePages();
    void ShowActivePage();
    bool CanChange();
    QList<TTabSheet *> FPages;
    // Null means that no page is active; test it before use, as ActivePageIndex does.
    TTabSheet *FActivePage = nullptr;
    TTabPosition FTabPosition = tpTop;
    bool FMultiLine = false;
    // Turns null by itself when Qt deletes the tab bar along with its parent widget, so test it
    // before each use.
    QPointer<QTabBar> FTabBar;
};

} // namespace vel
