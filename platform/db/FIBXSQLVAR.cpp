// TFIBXSQLVAR and TFIBXSQLDA: a query's parameters and output columns by name, values kept across
// executions.
#include "platform/db/FIBXSQLVAR.h"

namespace vel {

// Holds a query's values as named Variants. For parameters, SetNames builds the list from the
// names found in the SQL text and Values lays the entries out again, one per placeholder; for
// output, SetRow fills the same kind of list from a fetched row. An empty name stands for a bare
// "?". The list owns its entries, so a pointer obtained from it lasts only until SetNames, or a
// SetRow with different names, replaces them.
VEL_PUBLISHED(TFIBXSQLVAR)
{
    p.Property("Name", &TFIBXSQLVAR::Name);
    p.Property("Value", &TFIBXSQLVAR::Value, &TFIBXSQLVAR::SetValue);
    p.Property("AsVariant", &TFIBXSQLVAR::AsVariant, &TFIBXSQLVAR::SetAsVariant);
    p.Property("AsString", &TFIBXSQLVAR::AsString, &TFIBXSQLVAR::SetAsString);
    p.Property("AsInteger", &TFIBXSQLVAR::AsInteger, &TFIBXSQLVAR::SetAsInteger);
    p.Property("AsInt64", &TFIBXSQLVAR::AsInt64, &TFIBXSQLVAR::SetAsInt64);
    p.Property("AsFloat", &TFIBXSQLVAR::AsFloat, &TFIBXSQLVAR::SetAsFloat);
    p.Property("AsBoolean", &TFIBXSQLVAR::AsBoolean, &TFIBXSQLVAR::SetAsBoolean);
    p.Property("AsDateTime", &TFIBXSQLVAR::AsDateTime, &TFIBXSQLVAR::SetAsDateTime).Type(TypeInfoDateTime());
    p.Property("IsNull", &TFIBXSQLVAR::IsNull);
}

TFIBXSQLVAR *TFIBXSQLDA::Vars(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("%1: index %2 out of bounds (%3 items)").arg(FOwner).arg(Index).arg(Count()));
    return FVars[size_t(Index)].get();
}

TFIBXSQLVAR *TFIBXSQLDA::Find(const QString &Name) const
{
    // Unnamed entries are passed over, so an empty Name finds nothing. When output columns share a
    // name, the first one wins.
    for (const auto &v : FVars)
        if (!v->Name().isEmpty() && v->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return v.get();
    return nullptr;
}

TFIBXSQLVAR *TFIBXSQLDA::ByName(const QString &Name) const
{
    if (TFIBXSQLVAR *v = Find(Name))
        return v;
    throw EDatabaseError(QStringLiteral("%1: Parameter or field \"%2\" not found").arg(FOwner, Name));
}

void TFIBXSQLDA::SetNames(const QStringList &Names)
{
    std::vector<std::unique_ptr<TFIBXSQLVAR>> vars;
    for (const QString &n : Names) {
        // A repeated name shares one entry while each bare "?" gets its own: "ID", "", "ID", ""
        // gives three entries.
        if (!n.isEmpty() && std::any_of(vars.begin(), vars.end(), [&](const auto &v) { return v->Name() == n; }))
            continue;
        auto var = std::make_unique<TFIBXSQLVAR>(n);
        // Find still searches the old list, which is replaced only after the loop. Unnamed entries
        // have nothing to be matched by and start as Null.
        if (TFIBXSQLVAR *old = n.isEmpty() ? nullptr : Find(n))
            var->SetValue(old->Value());
        vars.push_back(std::move(var));
    }
    FVars = std::move(vars);
}

void TFIBXSQLDA::SetRow(const QStringList &Names, const std::vector<Variant> &Values)
{
    // With unchanged names the entries are reused, so pointers to them stay valid from row to row.
    bool same = Count() == Names.size();
    for (int i = 0; same && i < Count(); ++i)
        same = FVars[size_t(i)]->Name() == Names[i];
    if (!same) {
        FVars.clear();
        for (const QString &n : Names)
            FVars.push_back(std::make_unique<TFIBXSQLVAR>(n));
    }
    // A row shorter than the names is padded with Null; surplus values are ignored.
    for (size_t i = 0; i < FVars.size(); ++i)
        FVars[i]->SetValue(i < Values.size() ? Values[i] : Variant::Null());
}

void TFIBXSQLDA::ClearValues()
{
    for (const auto &v : FVars)
        v->Clear();
}

std::vector<Variant> TFIBXSQLDA::Values(const QStringList &Names) const
{
    std::vector<Variant> out;
    int unnamed = 0;
    for (const QString &n : Names) {
        if (n.isEmpty()) {
            // the k-th bare "?" is the k-th unnamed entry
            int seen = 0;
            const TFIBXSQLVAR *match = nullptr;
            // The short-circuit makes seen count unnamed entries only. With A = 5 and unnamed
            // values 1 and 2, the names "A", "", "A", "" yield 5, 1, 5, 2.
            for (const auto &v : FVars)
                if (v->Name().isEmpty() && seen++ == unnamed) {
                    match = v.get();
                    break;
                }
            ++unnamed;
            out.push_back(match ? match->Value() : Variant::Null());
        } else {
            out.push_back(ByName(n)->Value());
        }
    }
    return out;
}

} // namespace vel
