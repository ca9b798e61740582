#pragma once
// The ribbon: tabs along the top of a form, each holding groups; a group shows one bar of the
// ribbon's bar manager (its items as buttons, its caption under them). A bar a ribbon group
// shows is not docked as a tool bar as well.
#include "platform/cx/DxBars.h"
#include "platform/vcl/Collection.h"
#include <QPointer>

namespace vel {

class TdxRibbon;
class TdxRibbonTab;

// A group of a tab: the bar it shows, by the bar's name (its caption).
class TdxRibbonTabGroup : public TCollectionItem {
    VEL_CLASS(TdxRibbonTabGroup, TCollectionItem)
public:
    explicit TdxRibbonTabGroup(TCollection *Collection) : TCollectionItem(Collection) {}
    QString ToolbarName() const { return FToolbarName; }
    void SetToolbarName(const QString &v);
    void Assign(TPersistent *Source) override;

private:
    QString FToolbarName;
};

class TdxRibbonTab : public TComponent {
    VEL_CLASS(TdxRibbonTab, TComponent)
public:
    explicit TdxRibbonTab(TComponent *AOwner);
    ~TdxRibbonTab() override;
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v);
    TOwnedCollection *Groups() const { return FGroups; }
    void SetGroups(TOwnedCollection *v) { FGroups->Assign(v); }
    TdxRibbonTabGroup *Group(int Index) const { return static_cast<TdxRibbonTabGroup *>(FGroups->Items(Index)); }
    TdxRibbonTabGroup *AddGroup(const QString &ToolbarName);
    // Whether it is the tab shown.
    bool Active() const;
    void SetActive(bool v);
    int Index() const;
    void SetIndex(int v);
    TdxRibbon *Ribbon() const { return FRibbon; }

    bool HasParent() const override { return true; }
    TComponent *GetParentComponent() const override;
    void SetParentComponent(TComponent *Value) override;

private:
    friend class TdxRibbon;
    QString FCaption;
    TOwnedCollection *FGroups;
    QPointer<TdxRibbon> FRibbon;
    bool FActive = false; // read before the tab joins its ribbon
};

VEL_ENUM(TdxRibbonStyle, rs2007, rs2010, rs2013, rs2016)

class TdxRibbon : public TWinControl {
    VEL_CLASS(TdxRibbon, TWinControl)
public:
    explicit TdxRibbon(TComponent *AOwner);
    ~TdxRibbon() override;
    TdxBarManager *BarManager() const { return FBarManager; }
    void SetBarManager(TdxBarManager *v);
    TdxRibbonStyle Style() const { return FStyle; }
    void SetStyle(TdxRibbonStyle v) { FStyle = v; }
    QString ColorSchemeName() const { return FColorSchemeName; }
    void SetColorSchemeName(const QString &v) { FColorSchemeName = v; }
    bool ShowTabHeaders() const { return FShowTabHeaders; }
    void SetShowTabHeaders(bool v);
    bool ShowTabGroups() const { return FShowTabGroups; }
    void SetShowTabGroups(bool v);
    TdxRibbonTab *ActiveTab() const { return FActiveTab; }
    void SetActiveTab(TdxRibbonTab *v);

    int TabCount() const { return int(FTabs.size()); }
    TdxRibbonTab *Tabs(int Index) const { return FTabs.at(Index); }
    // A new tab owned by the ribbon's owner (the designer's and scripts' way).
    TdxRibbonTab *AddTab(const QString &Caption);
    // The bar a group names, or -1.
    int BarOfGroup(const TdxRibbonTabGroup *Group) const;
    // The bars of the manager that its groups show.
    QSet<int> BarsShown() const;
    void Changed();

    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    friend class TdxRibbonTab;
    void AddTabObject(TdxRibbonTab *Tab);
    void RemoveTabObject(TdxRibbonTab *Tab);
    // Cleared by the bar manager's free notification (a guarded pointer would be read as a
    // bar manager while one is being destroyed).
    TdxBarManager *FBarManager = nullptr;
    TdxRibbonStyle FStyle = rs2007;
    QString FColorSchemeName = QStringLiteral("Blue");
    bool FShowTabHeaders = true, FShowTabGroups = true;
    QList<TdxRibbonTab *> FTabs;
    QPointer<TdxRibbonTab> FActiveTab;
};

void RegisterDxRibbonClasses();

} // namespace vel
