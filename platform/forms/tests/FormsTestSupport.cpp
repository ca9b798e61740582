/*
 * Walks two component trees in step and collects each mismatch as a line of text. CompareTree
 * checks a pair of components, then pairs their streamed children by position and recurses;
 * CompareObjects and CompareProperty call each other to descend into sub-objects. The output list
 * is shared by the whole walk, and each side carries its own root for naming references and
 * listing children.
 */
#include "FormsTestSupport.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/Collection.h"

namespace vel::formstest {
namespace {

QString ValueText(TObject *o, const TPropInfo *p, TComponent *root);

// Gives references a text that matches across trees although the pointers differ: two forms named
// Form1 and Form2 both read "<root>" when a property points at its own form.
QString ObjectText(TObject *value, TComponent *root)
{
    if (!value)
        return QStringLiteral("nil");
    if (auto *c = dynamic_cast<TComponent *>(value))
        return c == root ? QStringLiteral("<root>") : c->Name();
    return value->ClassName();
}

void CompareObjects(const QString &path, TObject *a, TObject *b, TComponent *rootA, TComponent *rootB, QStringList &out);

void CompareProperty(const QString &path, TObject *a, TObject *b, const TPropInfo *p, TComponent *rootA,
                     TComponent *rootB, QStringList &out)
{
    if (p->Kind() == tkClass) {
        TObject *va = GetObjectProp(a, p), *vb = GetObjectProp(b, p);
        const bool component = dynamic_cast<TComponent *>(va) || dynamic_cast<TComponent *>(vb);
        // Component references are compared by name and not entered, since following them could
        // loop back through the tree. A null on one side gives, for example, "nil != TFont".
        if (component || !va || !vb) {
            const QString ta = ObjectText(va, rootA), tb = ObjectText(vb, rootB);
            if (ta != tb)
                out << path + QStringLiteral(": ") + ta + QStringLiteral(" != ") + tb;
            return;
        }
        CompareObjects(path, va, vb, rootA, rootB, out);
        return;
    }
    const QString ta = ValueText(a, p, rootA), tb = ValueText(b, p, rootB);
    if (ta != tb)
        out << path + QStringLiteral(": ") + ta + QStringLiteral(" != ") + tb;
}

QString ValueText(TObject *o, const TPropInfo *p, TComponent *)
{
    switch (p->Kind()) {
    case tkMethod: return MethodNameOf(GetMethodProp(o, p));
    // 17 significant digits keep any two different doubles distinct as text.
    case tkFloat: return QString::number(double(GetFloatProp(o, p)), 'g', 17);
    case tkString: case tkLString: case tkWString: return GetStrProp(o, p);
    case tkInt64: return QString::number(GetInt64Prop(o, p));
    case tkVariant: return QStringLiteral("<variant>");
    default: return QString::number(GetOrdProp(o, p));
    }
}

void CompareObjects(const QString &path, TObject *a, TObject *b, TComponent *rootA, TComponent *rootB, QStringList &out)
{
    // The exact class match is what makes the casts of b below valid and lets one property list
    // serve both objects.
    if (ClassOf(a) != ClassOf(b)) {
        out << path + QStringLiteral(": class ") + a->ClassName() + QStringLiteral(" != ") + b->ClassName();
        return;
    }
    if (auto *sa = dynamic_cast<TStrings *>(a)) {
        auto *sb = dynamic_cast<TStrings *>(b);
        if (!sa->Equals(*sb))
            out << path + QStringLiteral(": [") + sa->Text() + QStringLiteral("] != [") + sb->Text() + QLatin1Char(']');
        return;
    }
    if (auto *ca = dynamic_cast<TCollection *>(a)) {
        auto *cb = static_cast<TCollection *>(b);
        if (ca->Count() != cb->Count()) {
            out << path + QStringLiteral(".Count: %1 != %2").arg(ca->Count()).arg(cb->Count());
            return;
        }
        // Items are compared first, then control falls through to the collection's own published
        // properties.
        for (int i = 0; i < ca->Count(); ++i)
            CompareObjects(path + QStringLiteral("[%1]").arg(i), ca->Items(i), cb->Items(i), rootA, rootB, out);
    }
    for (const TPropInfo *p : GetPropList(a))
        CompareProperty(path + QLatin1Char('.') + p->Name, a, b, p, rootA, rootB, out);
}

QList<TComponent *> ChildrenOf(TComponent *c, TComponent *root)
{
    QList<TComponent *> list;
    c->GetChildren([&](TComponent *child) { list << child; }, root);
    return list;
}

void CompareTree(const QString &path, TComponent *a, TComponent *b, TComponent *rootA, TComponent *rootB,
                 QStringList &out)
{
    CompareObjects(path, a, b, rootA, rootB, out);
    const QList<TComponent *> ca = ChildrenOf(a, rootA), cb = ChildrenOf(b, rootB);
    // Pairing by index needs equal counts, so a mismatch ends this branch only.
    if (ca.size() != cb.size()) {
        out << path + QStringLiteral(": %1 children != %2").arg(ca.size()).arg(cb.size());
        return;
    }
    for (int i = 0; i < ca.size(); ++i) {
        if (ca[i]->Name() != cb[i]->Name())
            out << path + QStringLiteral(": child %1 is %2 != %3").arg(i).arg(ca[i]->Name(), cb[i]->Name());
        // Names build the path, as in "Form1/Edit1.Left: 8 != 10"; a renamed child is still
        // compared, under a's name.
        CompareTree(path + QLatin1Char('/') + ca[i]->Name(), ca[i], cb[i], rootA, rootB, out);
    }
}

} // namespace

QStringList CompareComponents(TComponent *A, TComponent *B)
{
    QStringList out;
    CompareTree(A->Name(), A, B, A, B, out);
    return out;
}

} // namespace vel::formstest
