// The item designer over the engine's script designer, and the factory that makes one per item.
#include "project/model/ItemDesigner.h"
#include "engine/designers/ScriptDesigner.h"
#include "engine/designers/StringsCodeDesigner.h"
#include <QBuffer>
#include <QRegularExpression>

namespace vel {

namespace {

// The engine's script designer (TDCScriptDsgn) as an item sees it.
class TScriptDsgnItemDesigner final : public TItemScriptDesigner {
public:
    TScriptDsgnItemDesigner() : FDesigner(new TDCScriptDsgn(nullptr))
    {
        // The handlers below read the public callbacks when an event fires, not now, so the item
        // may set or replace them after construction; an unset one is simply skipped.
        FDesigner->SetUseGlobalOptions(true);
        FDesigner->SetUseAncestor(true);
        FDesigner->SetShowPalette(false);
        FDesigner->OnChange = TNotifyEvent::FromFunction([this](TObject *) {
            if (OnChange)
                OnChange();
        });
        FDesigner->OnCloseForm = TNotifyEvent::FromFunction([this](TObject *) {
            if (OnCloseForm)
                OnCloseForm();
        });
        FDesigner->OnShowSource = TShowSourceEvent::FromFunction([this](TObject *, qint32 x, qint32 y) {
            if (OnShowSource)
                OnShowSource(x, y);
        });
        // The item supplies a fresh ancestor for each request, and without a callback the designer
        // is told there is none.
        FDesigner->OnGetAncestor = TGetAncestorEvent::FromFunction([this](TObject *, TComponent *&Ancestor) {
            Ancestor = OnGetAncestor ? OnGetAncestor() : nullptr;
            // The classes must match exactly, a descendant does not count. A mismatched ancestor
            // is freed here because nobody else receives it, and the designer then gets nullptr.
            if (Ancestor && FDesigner->DesignedComponent() &&
                Ancestor->ClassType() != FDesigner->DesignedComponent()->ClassType()) {
                Ancestor->Free();
                Ancestor = nullptr;
            }
        });
    }
    // The designer's handlers capture this object, so the designer has to go with it.
    ~TScriptDsgnItemDesigner() override { FDesigner->Free(); }

    TDCScripter *Scripter() const override { return FDesigner->GetScripter(); }
    QString Language() const override { return FDesigner->GetLanguage(); }
    void SetLanguage(const QString &Name) override { FDesigner->SetLanguage(Name); }

    // The lines as they stand: no line break after the last one.
    QString ScriptText() const override
    {
        // Only one trailing break is cut: "a\r\nb\r\n" gives "a\r\nb". CR LF is tested first,
        // otherwise the LF branch would cut one character and leave a stray CR.
        QString text = FDesigner->GetScript()->Text();
        if (text.endsWith(QLatin1String("\r\n")))
            text.chop(2);
        else if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        return text;
    }
    // One line per line break of any kind, so that ScriptText gives the text back unchanged.
    void SetScriptText(const QString &Text) override
    {
        TStrings *script = FDesigner->GetScript();
        script->BeginUpdate();
        script->Clear();
        // Splitting an empty string yields one empty piece, which would add a blank line, so empty
        // text leaves the list with no lines. In the pattern CR LF stands before the single
        // characters, so it counts as one break. "a\n" becomes the two lines "a" and "", which
        // keeps its final break when read back.
        if (!Text.isEmpty())
            for (const QString &line : Text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
                script->Add(line);
        script->EndUpdate();
    }

    TComponent *Root() const override { return FDesigner->DesignedComponent(); }
    void SetRoot(TComponent *Root) override { FDesigner->SetDesignedComponent(Root); }
    bool Active() const override { return FDesigner->Active(); }
    void SetActive(bool Value) override { FDesigner->SetActive(Value); }
    TFormDesigner *FormDesigner() const override { return FDesigner->Surface(); }
    void SetReadOnly(bool Value) override { FDesigner->SetReadOnly(Value); }

    QByteArray WriteRoot() override
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        FDesigner->SaveToStream(buffer);
        return bytes;
    }

    TComponent *CreateFromStream(const QByteArray &Data, TClass ComponentClass, bool ForDesign) override
    {
        // QBuffer wants a non-const array. QByteArray is implicitly shared, so taking this copy is
        // cheap.
        QByteArray copy = Data;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        return FDesigner->CreateFromStream(buffer, ComponentClass, ForDesign);
    }

    void AddUsedModule(TComponent *Module) override { FDesigner->FormDesigner().AddUsedModule(Module); }
    QString EventNameByID(int ID) const override { return FDesigner->FormDesigner().EventNameByID(ID); }

    QString UniqueComponentName(const QString &Name) override
    {
        // A name that is no valid identifier is replaced by "Component" before the search for a
        // unique one. Without a designed component there is nothing to collide with, so the base
        // is returned as it is.
        const QString base = IsValidIdent(Name) ? Name : QStringLiteral("Component");
        return FDesigner->DesignedComponent() ? TLiteFormDesigner::UniqueName(FDesigner->DesignedComponent(), base)
                                              : base;
    }

    bool HasCodeDesigner() const override { return FDesigner->CodeDesigner() != nullptr; }
    QString LineCommentPrefix() const override
    {
        // The cast gives nullptr both when the language has no code designer and when it has one
        // of another kind; either way the prefix is empty.
        auto *code = dynamic_cast<TStringsCodeDesigner *>(FDesigner->CodeDesigner());
        return code ? code->GetComment() : QString();
    }
    QString ModuleTemplate(const QString &ModuleName) override
    {
        TCodeDesigner *code = FDesigner->CodeDesigner();
        if (!code)
            return {};
        // The designer's own script serves as scratch space: the current text is put aside, the
        // template is written into the emptied script and read back, then the text is restored.
        // The read must come before the restore.
        const QString kept = ScriptText();
        SetScriptText(QString());
        code->FillWithTemplate(ModuleName, true);
        const QString text = ScriptText();
        SetScriptText(kept);
        return text;
    }
    void RenameModule(const QString &OldName, const QString &NewName) override
    {
        if (TCodeDesigner *code = FDesigner->CodeDesigner())
            code->RenameModule(OldName, NewName);
    }
    void RenameComponent(TComponent *Component, const QString &NewName) override
    {
        if (TCodeDesigner *code = FDesigner->CodeDesigner())
            code->RenameComponent(Component, NewName);
    }

private:
    TDCScriptDsgn *FDesigner;
};

TItemDesignerFactory &Factory()
{
    // A local static is built on first use, so a factory can be installed even from another file's
    // static initialisation.
    static TItemDesignerFactory factory;
    return factory;
}

} // namespace

void SetItemDesignerFactory(TItemDesignerFactory F)
{
    // Affects only designers made from now on; those that items already hold stay as they are.
    Factory() = std::move(F);
}

namespace {
bool &ReadForDesign()
{
    static bool value = false;
    return value;
}
} // namespace

void SetItemsReadForDesign(bool Value)
{
    ReadForDesign() = Value;
}
bool ItemsReadForDesign()
{
    return ReadForDesign();
}

std::unique_ptr<TItemScriptDesigner> CreateItemDesigner()
{
    // An empty std::function tests false, which is how installing an empty factory brings the
    // engine's designer back.
    if (Factory())
        return Factory()();
    return std::make_unique<TScriptDsgnItemDesigner>();
}

} // namespace vel
