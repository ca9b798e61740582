#pragma once
// TCodeDesigner: what an editor or form designer asks of the code of one
// module (find, create, rename and delete event handlers, used units, the
// class declaration of a form). Each language derives its own designer.
// Also the description of an event type that method operations receive.
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Component.h"
#include <QList>
#include <QPoint>
#include <QString>
#include <span>

namespace vel {

// An operation the designer of a language has no rule for.
VEL_DECLARE_EXCEPTION(EAbstractError, Exception)
[[noreturn]] void AbstractError();

// The name a language's table gives a variant type code; "" for a code beyond the table.
QString TypeCodeName(std::span<const char *const> Names, int TypeCode);

// ---- event type descriptions ----

enum TMethodKind : quint8 { mkProcedure, mkFunction, mkSafeFunction };

// Parameter flags as the class library numbers them.
enum TDesignParamFlag : quint8 { dpVar = 1, dpConst = 2, dpArray = 4, dpOut = 32 };

struct TDesignParam {
    quint8 Flags = 0;
    QString Name;
    QString TypeName;
    bool IsVar() const { return Flags & dpVar; }
};

struct TEventTypeDesc {
    TMethodKind MethodKind = mkProcedure;
    QList<TDesignParam> Params;
    QString ResultType;
    // The safe-call function kind counts as a function.
    bool IsFunction() const { return MethodKind != mkProcedure; }
    int ParamCount() const { return int(Params.size()); }

    // From a published event type ("Sender: TObject" for a TObject * parameter).
    static TEventTypeDesc FromEventType(const TEventTypeInfo &Info);
};

// ---- the designer interface ----

// (Sender, x, y): a caret position for the editor (column, 0-based line).
VEL_EVENT(TShowSourceEvent, void(TObject *Sender, qint32 x, qint32 y))

class TCodeDesigner : public TComponent {
    VEL_CLASS(TCodeDesigner, TComponent)
public:
    explicit TCodeDesigner(TComponent *AOwner) : TComponent(AOwner) {}

    // The form or data module the code belongs to; may be none.
    TComponent *ModuleOwner() const { return FModuleOwner; }
    void SetModuleOwner(TComponent *Value);
    // Reports a caret position through OnShowSource.
    void ShowSource(qint32 x, qint32 y);
    TMethod OnShowSource;  // TShowSourceEvent

    virtual void SetStrings(TStrings *Value) = 0;
    virtual TStrings *GetStrings() const = 0;
    virtual void CreateMethod(const QString &Name, const TEventTypeDesc *TypeData) = 0;
    virtual void ShowMethod(const QString &Name) = 0;
    virtual void RenameMethod(const QString &OldName, const QString &NewName) = 0;
    virtual void DeleteMethod(const QString &Name) = 0;
    virtual void DeleteEmptyMethods() = 0;
    virtual void GetMethods(const TEventTypeDesc *TypeData, TStrings &List) = 0;
    virtual bool MethodExists(const QString &Name) = 0;
    virtual void InsertComponent(TComponent *Component, const QString &Name) = 0;
    virtual void DeleteComponent(TComponent *Component) = 0;
    virtual void RenameComponent(TComponent *Component, const QString &NewName) = 0;
    virtual bool ValidIdentifier(const QString &Ident) = 0;
    // 1 no such method, 0 empty, 2 with a body.
    virtual int GetMethodState(const QString &Name) = 0;
    virtual void GetUsedUnits(TStrings &List, bool InterfaceSection) = 0;
    virtual void UseUnits(const QStringList &Names, bool InterfaceSection) = 0;
    virtual bool AutoFillUses() = 0;
    virtual void RenameModule(const QString &OldName, const QString &NewName) = 0;
    virtual void FillWithTemplate(const QString &ModuleName, bool Flag) = 0;
    virtual QString TypeToString(int TypeCode) = 0;
    // The tokenizer class of the language (a TStringsParser); none for no parser.
    virtual TClass GetSyntaxParserClass() = 0;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TComponent *FModuleOwner = nullptr;
};

} // namespace vel
