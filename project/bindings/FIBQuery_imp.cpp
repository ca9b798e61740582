// FIBQuery: one statement with parameters; rows through FldByName / Next / Eof.
#include "project/bindings/ClassLibraryImp.h"
#include "platform/db/FIBQuery.h"

namespace vel {

namespace {
// Binds the query class to scripts, along with the TFIBXSQLVAR class, whose members are not bound
// here. Body fills a single static unit that FIBQuery_imp hands out.
void Body(TBindingUnit &u)
{
    const TClass q = TpFIBQuery::StaticClass();
    u.Classes({q, TFIBXSQLVAR::StaticClass()});
    u.Method<&TpFIBQuery::ExecQuery>(q, "ExecQuery");
    u.Method<&TpFIBQuery::Prepare>(q, "Prepare");
    u.Method<&TpFIBQuery::Close>(q, "Close");
    u.Method<&TpFIBQuery::Next>(q, "Next");
    u.Method<&TpFIBQuery::ParamByName>(q, "ParamByName");
    // Two script names lead to the same C++ method, so a change to FieldByName affects FldByName
    // too.
    u.Method<&TpFIBQuery::FieldByName>(q, "FldByName");
    u.Method<&TpFIBQuery::FieldByName>(q, "FieldByName");
    u.Method<&TpFIBQuery::FN>(q, "FN");
    u.Property<&TpFIBQuery::Eof>(q, "Eof");
    u.Property<&TpFIBQuery::Open>(q, "Open");
    u.Property<&TpFIBQuery::RowsAffected>(q, "RowsAffected");
}
} // namespace

TBindingUnit &FIBQuery_imp()
{
    static TBindingUnit unit(QStringLiteral("FIBQuery_imp"), Body);
    return unit;
}

} // namespace vel
