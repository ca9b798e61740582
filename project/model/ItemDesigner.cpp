#include "project/model/ItemDesigner.h"
#include "engine/scripter/DCScripter.h"
#include "platform/vcl/Filer.h"
#include <QPointer>
#include <QRegularExpression>

namespace vel {

namespace {

// The designer items use until the engine's script designer is installed: a script
// component, the designed component and the two script languages' comment prefixes.
class TBasicItemDesigner final : public TItemScriptDesigner {
public:
    TBasicItemDesigner() : FScripter(new TDCScripter(nullptr))
    {
        FScripter->AddRef();
        FScripter->SetLanguage(QStringLiteral("VBScript"));
    }
    ~TBasicItemDesigner() override { FScripter->Free(); }

    TDCScripter *Scripter() const override { return FScripter; }
    QString Language() const override { return FScripter->Language(); }
    void SetLanguage(const QString &Name) override
    {
        if (Name != FScripter->Language())
            FScripter->SetLanguage(Name);
    }
    // The lines as they stand: no line break after the last one.
    QString ScriptText() const override
    {
        QString text = FScripter->Script()->Text();
        if (text.endsWith(QLatin1String("\r\n")))
            text.chop(2);
        else if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        return text;
    }
    // One line per line break of any kind, so that ScriptText gives the text back unchanged.
    void SetScriptText(const QString &Text) override
    {
        TStrings *script = FScripter->Script();
        script->BeginUpdate();
        script->Clear();
        if (!Text.isEmpty())
            for (const QString &line : Text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
                script->Add(line);
        script->EndUpdate();
    }

    TComponent *Root() const override { return FRoot; }
    void SetRoot(TComponent *Root) override { FRoot = Root; }
    bool Active() const override { return FActive; }
    void SetActive(bool Value) override { FActive = Value; }

    QByteArray WriteRoot() override
    {
        if (!FRoot)
            return {};
        std::unique_ptr<TComponent, void (*)(TComponent *)> ancestor(OnGetAncestor ? OnGetAncestor() : nullptr,
                                                                     [](TComponent *c) { if (c) c->Free(); });
        if (ancestor && ancestor->ClassType() != FRoot->ClassType())
            ancestor.reset();
        return ComponentToBytes(FRoot, ancestor.get());
    }

    TComponent *CreateFromStream(const QByteArray &Data, TClass ComponentClass) override
    {
        TComponent *component = ComponentClass->CreateComponent(nullptr);
        try {
            BytesToComponent(Data, component);
        } catch (...) {
            component->Free();
            throw;
        }
        return component;
    }

    QString UniqueComponentName(const QString &Name) override
    {
        return IsValidIdent(Name) ? Name : QStringLiteral("Component");
    }

    bool HasCodeDesigner() const override { return !LineCommentPrefix().isEmpty(); }
    QString LineCommentPrefix() const override
    {
        const QString language = FScripter->Language();
        if (language.compare(QLatin1String("DelphiScript"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("//");
        if (language.compare(QLatin1String("VBScript"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("'");
        return {};
    }
    QString ModuleTemplate(const QString &) override { return {}; }
    void RenameModule(const QString &, const QString &) override {}
    void RenameComponent(const QString &, const QString &) override {}

private:
    TDCScripter *FScripter;
    QPointer<TComponent> FRoot;
    bool FActive = false;
};

TItemDesignerFactory &Factory()
{
    static TItemDesignerFactory factory;
    return factory;
}

} // namespace

void SetItemDesignerFactory(TItemDesignerFactory F)
{
    Factory() = std::move(F);
}

std::unique_ptr<TItemScriptDesigner> CreateItemDesigner()
{
    if (Factory())
        return Factory()();
    return std::make_unique<TBasicItemDesigner>();
}

} // namespace vel
