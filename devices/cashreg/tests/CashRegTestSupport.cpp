/*
 * Gives the tests a captured copy of every result block and a fresh simulated printer. Capture
 * appends to the shared gResults, which SetUp clears and Last reads. SetUp must run before Open,
 * because it puts the simulator's terminal path into the variable that names COM7.
 */
#include "CashRegTestSupport.h"
#include <cstdlib>

namespace vel::test {

std::vector<TResult> gResults;

void CASHREG_CALL Capture(TRetData *d)
{
    TResult r;
    r.Count = d->Count;
    r.CmdCode = d->CmdCode;
    r.UserData = d->UserData;
    r.Status = d->Status;
    // Null strings become empty ones, since a std::string must not be built from a null pointer.
    r.CmdName = d->CmdName ? d->CmdName : "";
    r.SendStr = d->SendStr ? d->SendStr : "";
    r.Whole = d->Whole ? d->Whole : "";
    for (int k = 0; k < d->Count; ++k)
        r.Items.emplace_back(d->RetItem[k]);
    std::copy(std::begin(d->OrigStat), std::end(d->OrigStat), r.OrigStat.begin());
    gResults.push_back(r);
}

std::string Cp(const char *utf8)
{
    return EncodeCodePage(QString::fromUtf8(utf8), CodePage::Windows1251).toStdString();
}

std::string Utf8(const std::string &cp1251)
{
    return DecodeCodePage(cp1251.data(), qsizetype(cp1251.size()), CodePage::Windows1251).toStdString();
}

void CashRegTest::SetUp()
{
    gResults.clear();
    cashreg::TFrameProtocol::Instance().ResetState();
    cashreg::TFrameProtocol::Instance().SetReadTiming({20, 24});
    Printer = std::make_unique<sim::TFiscalPrinterSimulator>();
    setenv("CASHREG_COM7", Printer->SlavePath().c_str(), 1);
}

void CashRegTest::TearDown()
{
    // Library state is dropped while the simulator still exists.
    cashreg::TFrameProtocol::Instance().ResetState();
    Printer.reset();
    unsetenv("CASHREG_COM7");
}

void CashRegTest::Open() { ASSERT_GE(InitFPport(TestPort, 9600), 0); }

const TResult &CashRegTest::Last() const
{
    // Stands in when nothing was received, so Last can be used before a failed expectation is
    // noticed. The reference to a real result holds only until the next one is appended.
    static const TResult none;
    return gResults.empty() ? none : gResults.back();
}

} // namespace vel::test
