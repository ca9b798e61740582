#pragma once
// The screen object: every form and data module of the process, the active
// form and the global cursor.
#include "platform/forms/Graphics.h"
#include "platform/vcl/Component.h"

namespace vel {

class TCustomForm;
class TDataModule;
class TWinControl;

class TScreen : public TComponent {
    VEL_CLASS(TScreen, TComponent)

public:
    explicit TScreen(TComponent *AOwner);
    ~TScreen() override;

    // Forms from the front (the active one) to the back.
    int FormCount() const { return int(FForms.size()); }
    TCustomForm *Forms(int Index) const;
    const QList<TCustomForm *> &FormList() const { return FForms; }
    int DataModuleCount() const { return int(FDataModules.size()); }
    TDataModule *DataModules(int Index) const;
    const QList<TDataModule *> &DataModuleList() const { return FDataModules; }

    TCustomForm *ActiveForm() const { return FActiveForm; }
    TWinControl *ActiveControl() const;
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor v);
    int Width() const;
    int Height() const;
    int PixelsPerInch() const { return ScreenPixelsPerInch; }
    QStringList Fonts() const;
    TFont *HintFont() const { return FHintFont; }
    TFont *IconFont() const { return FIconFont; }
    TFont *MenuFont() const { return FMenuFont; }

    TMethod OnActiveFormChange, OnActiveControlChange;

    // Kept current by the forms and data modules themselves.
    void AddForm(TCustomForm *Form);
    void RemoveForm(TCustomForm *Form);
    void AddDataModule(TDataModule *DataModule);
    void RemoveDataModule(TDataModule *DataModule);
    // A form became active (nullptr: none is).
    void SetActiveForm(TCustomForm *Form);
    void ActiveControlChanged();

private:
    QList<TCustomForm *> FForms;
    QList<TDataModule *> FDataModules;
    TCustomForm *FActiveForm = nullptr;
    TCursor FCursor = crDefault;
    bool FCursorOverridden = false;
    TFont *FHintFont, *FIconFont, *FMenuFont;
};

struct TScreenRef {
    TScreen *operator->() const { return Get(); }
    operator TScreen *() const { return Get(); }
    static TScreen *Get();
    static bool Exists();
};
inline constexpr TScreenRef Screen{};

} // namespace vel
