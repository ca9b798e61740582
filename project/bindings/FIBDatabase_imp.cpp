// FIBDatabase: the database and its transactions.
#include "project/bindings/ClassLibraryImp.h"
#include "platform/db/FIBDatabase.h"
#include "platform/db/FIBTransaction.h"

namespace vel {

namespace {
// Binds the database and transaction classes to scripts by handing their member functions to a
// binding unit. Both classes are listed first, then methods and properties are attached to each
// through its class reference. FIBDatabase_imp creates the unit once, with Body as its filler, and
// returns that same object on each call.
void Body(TBindingUnit &u)
{
    const TClass db = TpFIBDatabase::StaticClass();
    const TClass tr = TpFIBTransaction::StaticClass();
    u.Classes({db, tr});
    u.Method<&TpFIBDatabase::Open>(db, "Open");
    u.Method<&TpFIBDatabase::Close>(db, "Close");
    u.Method<&TpFIBDatabase::CreateDatabase>(db, "CreateDatabase");
    u.Property<&TpFIBDatabase::Connected, &TpFIBDatabase::SetConnected>(db, "Connected");
    u.Method<&TpFIBTransaction::StartTransaction>(tr, "StartTransaction");
    u.Method<&TpFIBTransaction::Commit>(tr, "Commit");
    u.Method<&TpFIBTransaction::Rollback>(tr, "Rollback");
    u.Method<&TpFIBTransaction::CommitRetaining>(tr, "CommitRetaining");
    u.Method<&TpFIBTransaction::RollbackRetaining>(tr, "RollbackRetaining");
    // Bound with a getter alone, unlike Active below, which also has a setter.
    u.Property<&TpFIBTransaction::InTransaction>(tr, "InTransaction");
    u.Property<&TpFIBTransaction::Active, &TpFIBTransaction::SetActive>(tr, "Active");
}
} // namespace

TBindingUnit &FIBDatabase_imp()
{
    static TBindingUnit unit(QStringLiteral("FIBDatabase_imp"), Body);
    return unit;
}

} // namespace vel
