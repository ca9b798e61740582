// A published property's value as the inspector's text, and back.
#include "platform/designer/PropertyText.h"
#include "platform/rtl/StringList.h"

namespace vel {

namespace {

// Turns property values into text and back by switching on the kind of the property's type.
// GetPropText reads, SetPropText parses and checks the text and only then stores it, and
// PropValueNames lists the choices. A text that does not convert ends in Refuse, which throws
// before the store, so the old value survives. Component references are looked up under Root
// first, then in the modules supplied by the one process-wide callback that SetReferenceModules
// installs; the "Module.Component" form GetPropText writes is the form FindReference splits.
[[noreturn]] void Refuse(const TPropInfo *Prop, const QString &Text, const QString &What)
{
    throw EPropertyValueError(
        QStringLiteral("Недопустимое значение свойства %1: '%2' (нужно: %3)").arg(Prop->Name, Text, What));
}

QString KindWord(const TTypeInfo *Type)
{
    switch (Type->Kind) {
    case tkInteger:
    case tkInt64: return QStringLiteral("целое число");
    case tkFloat: return QStringLiteral("вещественное число");
    case tkChar:
    case tkWChar: return QStringLiteral("один символ");
    case tkEnumeration: return QStringLiteral("значение типа ") + Type->Name;
    case tkSet: return QStringLiteral("множество из ") + (Type->CompType ? Type->CompType->Name : Type->Name);
    case tkClass: return QStringLiteral("компонент формы или модуля данных");
    default: return QStringLiteral("допустимое значение");
    }
}

// "$FF" and "0x" hexadecimals as the class library's StrToInt takes them.
bool ParseInteger(const QString &Text, qint64 &Value)
{
    const QString t = Text.trimmed();
    // Value is overwritten even on failure, since toLongLong gives 0 then, so callers must go by
    // the result. "$FF" gives 255 and "-$10" gives -16.
    bool ok = false;
    if (t.startsWith(QLatin1Char('$')))
        Value = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("-$")))
        Value = -t.mid(2).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        Value = t.mid(2).toLongLong(&ok, 16);
    else
        Value = t.toLongLong(&ok, 10);
    return ok;
}

TReferenceModules &ReferenceModules()
{
    static TReferenceModules modules;
    return modules;
}

// Unnamed modules are dropped because "Module.Component" could not be spelled for them. With a
// null Root no module is excluded as the root itself; GetPropText relies on that.
QList<TComponent *> ModulesBeside(TComponent *Root)
{
    QList<TComponent *> out;
    if (ReferenceModules())
        for (TComponent *m : ReferenceModules()(Root))
            if (m && m != Root && !m->Name().isEmpty())
                out << m;
    return out;
}

// Climbs to the component that has no owner; one without an owner is its own top.
TComponent *TopOwner(TComponent *C)
{
    while (C && C->Owner())
        C = C->Owner();
    return C;
}

TComponent *FindReference(TComponent *Root, const QString &Name, TClass Wanted)
{
    if (!Root)
        return nullptr;
    // A match under Root wins, so a module is searched only when this finds nothing. For
    // "dm.Query1" the dot is at 2, which gives module "dm" and component "Query1".
    TComponent *found = SameText(Root->Name(), Name) ? Root : Root->FindComponent(Name);
    // "Module.Component": a component of a module beside the root.
    if (const qsizetype dot = Name.indexOf(QLatin1Char('.')); !found && dot > 0)
        for (TComponent *m : ModulesBeside(Root))
            if (SameText(m->Name(), Name.left(dot)))
                found = m->FindComponent(Name.mid(dot + 1));
    // A component of the wrong class counts as not found, so the caller refuses it like an unknown
    // name.
    if (found && Wanted && !ClassOf(found)->InheritsFrom(Wanted))
        return nullptr;
    return found;
}

} // namespace

bool IsComponentReference(const TPropInfo *Prop)
{
    // Decided by the declared type, not by the object currently held, so a property that is null
    // is still classed correctly.
    return Prop->Kind() == tkClass && Prop->PropType->ClassType && Prop->PropType->ClassType->IsComponentClass();
}

TPersistent *SubObjectOf(TObject *Instance, const TPropInfo *Prop)
{
    if (Prop->Kind() != tkClass || IsComponentReference(Prop) || !Prop->GetObject)
        return nullptr;
    return Prop->GetObject(Instance);
}

QString GetPropText(TObject *Instance, const TPropInfo *Prop)
{
    const TTypeInfo *type = Prop->PropType;
    switch (type->Kind) {
    case tkInteger: {
        const qint64 v = GetOrdProp(Instance, Prop);
        QString ident;
        // Identifiers win over digits here, and SetPropText tries them first too, so a named value
        // reads back.
        if (!type->Idents.isEmpty() && IntToIdent(type, v, ident))
            return ident;
        // Colours without a name read as the class library prints them.
        if (SameText(type->Name, QStringLiteral("TColor")))
            return QStringLiteral("$%1").arg(quint32(v), 8, 16, QLatin1Char('0')).toUpper();
        return QString::number(v);
    }
    case tkChar:
    case tkWChar: {
        const QChar c(char16_t(GetOrdProp(Instance, Prop)));
        // A space or an unprintable character would be invisible in the inspector, so it shows as
        // its code: a space is "#32", a tab "#9". SetPropText takes this form back.
        return c.isPrint() && c != QLatin1Char(' ') ? QString(c) : QStringLiteral("#%1").arg(c.unicode());
    }
    case tkEnumeration: return GetEnumProp(Instance, Prop);
    case tkSet: return GetSetProp(Instance, Prop, true);
    // Fifteen significant digits hide the binary tail of a double, so 0.1 reads as "0.1".
    case tkFloat: return QString::number(double(GetFloatProp(Instance, Prop)), 'g', 15);
    case tkInt64: return QString::number(GetInt64Prop(Instance, Prop));
    case tkString:
    case tkLString:
    case tkWString: return GetStrProp(Instance, Prop);
    case tkMethod: return BoundMethodName(GetMethodProp(Instance, Prop));
    case tkClass: {
        TObject *o = GetObjectProp(Instance, Prop);
        if (IsComponentReference(Prop)) {
            auto *c = dynamic_cast<TComponent *>(o);
            if (!c)
                return QString();
            // Of another module: named with it, as the stream stores it.
            TComponent *module = TopOwner(c);
            auto *own = dynamic_cast<TComponent *>(Instance);
            // Query1 owned by dm reads as "dm.Query1" from a form, but as "Query1" from a
            // component inside dm. An Instance that is not a component has no owner to compare, so
            // the module list alone decides. A top owner is named without a prefix.
            if (module != c && (!own || TopOwner(own) != module) && ModulesBeside(nullptr).contains(module))
                return module->Name() + QLatin1Char('.') + c->Name();
            return c->Name();
        }
        return QStringLiteral("(%1)").arg(o ? o->ClassName() : type->Name);
    }
    default: return QStringLiteral("(%1)").arg(type->Name);
    }
}

void SetPropText(TObject *Instance, const TPropInfo *Prop, const QString &Text, TComponent *Root)
{
    const TTypeInfo *type = Prop->PropType;
    if (!Prop->IsWritable())
        throw EPropertyValueError(QStringLiteral("Свойство %1 только для чтения").arg(Prop->Name));
    switch (type->Kind) {
    case tkInteger: {
        qint64 v = 0;
        if (!(IdentToInt(type, Text.trimmed(), v) || ParseInteger(Text, v)))
            Refuse(Prop, Text, KindWord(type));
        // Equal bounds mean the type sets no limit. The check covers values given by identifier as
        // well.
        if (type->MinValue < type->MaxValue && (v < type->MinValue || v > type->MaxValue))
            Refuse(Prop, Text, QStringLiteral("число от %1 до %2").arg(type->MinValue).arg(type->MaxValue));
        SetOrdProp(Instance, Prop, v);
        return;
    }
    case tkChar:
    case tkWChar: {
        // Stays -1, and so is refused, for empty or longer text without "#". The text is not
        // trimmed, so a single space is a valid character, and "#" alone is the character itself.
        // After a failed parse the code must be reset, because ParseInteger leaves 0, which would
        // pass as a character.
        qint64 code = -1;
        if (Text.size() == 1)
            code = Text.at(0).unicode();
        else if (Text.startsWith(QLatin1Char('#')) && !ParseInteger(Text.mid(1), code))
            code = -1;
        // "#300" is refused for tkChar but accepted for tkWChar.
        if (code < 0 || code > (type->Kind == tkChar ? 0xFF : 0xFFFF))
            Refuse(Prop, Text, KindWord(type));
        SetOrdProp(Instance, Prop, code);
        return;
    }
    case tkEnumeration: {
        if (GetEnumValue(type, Text.trimmed()) < 0)
            Refuse(Prop, Text, KindWord(type));
        SetEnumProp(Instance, Prop, Text.trimmed());
        return;
    }
    case tkSet: {
        QString body = Text.trimmed();
        // The brackets are optional. "[]" and an empty text leave no names to check and store the
        // empty set.
        if (body.startsWith(QLatin1Char('[')) && body.endsWith(QLatin1Char(']')))
            body = body.mid(1, body.size() - 2);
        for (const QString &name : body.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!type->CompType || GetEnumValue(type->CompType, name.trimmed()) < 0)
                Refuse(Prop, Text, KindWord(type));
        SetSetProp(Instance, Prop, QStringLiteral("[%1]").arg(body));
        return;
    }
    case tkFloat: {
        bool ok = false;
        QString t = Text.trimmed();
        double v = t.toDouble(&ok);
        // A comma is tried as the decimal mark only after the plain form fails: "1,5" becomes 1.5,
        // and "1,000" becomes 1, not a thousand.
        if (!ok)
            v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            Refuse(Prop, Text, KindWord(type));
        SetFloatProp(Instance, Prop, v);
        return;
    }
    case tkInt64: {
        qint64 v = 0;
        if (!ParseInteger(Text, v))
            Refuse(Prop, Text, KindWord(type));
        SetInt64Prop(Instance, Prop, v);
        return;
    }
    case tkString:
    case tkLString:
    // Stored untrimmed, as leading and trailing spaces may be part of a string.
    case tkWString: SetStrProp(Instance, Prop, Text); return;
    case tkMethod:
        // Blank text clears the event by storing an empty TMethod.
        SetMethodProp(Instance, Prop, Text.trimmed().isEmpty() ? TMethod{} : NamedMethod(Text.trimmed(), Root));
        return;
    case tkClass: {
        if (!IsComponentReference(Prop))
            throw EPropertyValueError(QStringLiteral("Свойство %1 изменяется в своём редакторе").arg(Prop->Name));
        if (Text.trimmed().isEmpty()) {
            SetObjectProp(Instance, Prop, nullptr);
            return;
        }
        TComponent *ref = FindReference(Root, Text.trimmed(), type->ClassType);
        // An unknown name, a wrong class and a component referring to itself are all refused with
        // the same message.
        if (!ref || ref == Instance)
            Refuse(Prop, Text, KindWord(type));
        SetObjectProp(Instance, Prop, ref);
        return;
    }
    default: throw EPropertyValueError(QStringLiteral("Свойство %1 нельзя изменить как текст").arg(Prop->Name));
    }
}

QStringList PropValueNames(const TPropInfo *Prop, TComponent *Root)
{
    const TTypeInfo *type = Prop->PropType;
    QStringList out;
    if (type->Kind == tkEnumeration)
        return type->EnumNames;
    if (type->Kind == tkInteger) {
        for (const TIntegerIdent &i : type->Idents)
            out << i.Name;
        return out;
    }
    if (IsComponentReference(Prop) && Root) {
        QList<TComponent *> all = Root->ComponentList();
        all.prepend(Root);
        for (TComponent *c : all)
            if (!c->Name().isEmpty() && ClassOf(c)->InheritsFrom(type->ClassType))
                out << c->Name();
        out.sort(Qt::CaseInsensitive);
        // Sorted apart from Root's own names, so those stay ahead of the modules' ones: "Zoom1"
        // comes before "dm.Query1".
        QStringList beside;
        for (TComponent *m : ModulesBeside(Root))
            for (TComponent *c : m->ComponentList())
                if (!c->Name().isEmpty() && ClassOf(c)->InheritsFrom(type->ClassType))
                    beside << m->Name() + QLatin1Char('.') + c->Name();
        beside.sort(Qt::CaseInsensitive);
        out << beside;
    }
    return out;
}

void SetReferenceModules(TReferenceModules Modules)
{
    // Replaces the earlier callback; an empty one turns module references off, as ModulesBeside
    // tests it before calling.
    ReferenceModules() = std::move(Modules);
}

} // namespace vel
