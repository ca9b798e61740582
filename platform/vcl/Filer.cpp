// The filer's defined properties of string lists and the string list classes the streams name.
#include "platform/vcl/FilerDetail.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/ClassRegistry.h"

namespace vel {

namespace filer_detail {

// ------------------------------------------------------------------ string lists

// String lists store their lines as the defined property "Strings" (a list of strings).
void DefineStrings(TFiler *filer, TStrings *strings)
{
    // With an ancestor list the lines count as data only when they differ from it, so a list
    // emptied against a filled ancestor is still stored, as an empty list. Without one, an empty
    // list stores nothing.
    const auto hasData = [filer, strings] {
        if (auto *ancestor = dynamic_cast<TStrings *>(filer->Ancestor()))
            return !strings->Equals(*ancestor);
        return strings->Count() > 0;
    };
    filer->DefineProperty(
        QStringLiteral("Strings"),
        [strings](TReader *r) {
            r->ReadListBegin();
            // The update bracket must be closed on both paths, hence the rethrow below. Clearing
            // first makes the stream's lines replace existing ones, and an error midway leaves the
            // lines read so far.
            strings->BeginUpdate();
            try {
                strings->Clear();
                while (!r->EndOfList())
                    strings->Add(r->ReadString());
                r->ReadListEnd();
            } catch (...) {
                strings->EndUpdate();
                throw;
            }
            strings->EndUpdate();
        },
        [strings](TWriter *w) {
            w->WriteListBegin();
            for (int i = 0; i < strings->Count(); ++i)
                w->WriteString(strings->Get(i));
            w->WriteListEnd();
        },
        hasData());
}

void DefineAllProperties(TFiler *filer, TPersistent *instance)
{
    // The cast yields null for anything but a string list, which then goes straight to its own
    // DefineProperties.
    if (auto *strings = dynamic_cast<TStrings *>(instance))
        DefineStrings(filer, strings);
    instance->DefineProperties(filer);
}

} // namespace filer_detail

TClass StringsClass()
{
    static const TMetaClass *meta = [] {
        // Built and registered once, on the first call; the object is not freed, so the returned
        // pointer stays valid.
        auto *m = new TMetaClass(QStringLiteral("TStrings"), PersistentClass());
        RegisterExternalClass(typeid(TStrings), m);
        return m;
    }();
    return meta;
}

TClass StringListClass()
{
    static const TMetaClass *meta = [] {
        auto *m = new TMetaClass(QStringLiteral("TStringList"), StringsClass());
        // Only the third factory is supplied, one that makes an empty list; StringsClass registers
        // no factory at all.
        m->SetFactories(nullptr, nullptr, [] { return static_cast<TObject *>(new TStringList); });
        RegisterExternalClass(typeid(TStringList), m);
        return m;
    }();
    return meta;
}

} // namespace vel
