/*
 * Gives each test a component talking to a simulated printer, plus the means to script replies and
 * read back what was sent. A test queues its replies, runs an operation on FP, then compares
 * Commands() and LogText() with what it expects. Test texts pass through the printer's code page
 * in both directions, so expectations can be written as ordinary strings. SetUp publishes the
 * simulator's device path through the environment, which must be done before the component opens
 * its port.
 */
#include "FiscalComponentTest.h"
#include "devices/fiscal/CashRegImports.h"
#include "platform/rtl/CodePage.h"
#include <QFile>
#include <cstdlib>

namespace vel::test {

void PrintTo(const TCommand &c, std::ostream *os) { *os << "{" << c.Cmd << ", \"" << c.Data.toStdString() << "\"}"; }

// Windows-1251 keeps the letters А to я at 0xC0..0xFF, while the printer has them 0x40 lower: А
// goes from 0xC0 to 0x80. ASCII passes unchanged.
std::string ToPrinterText(const QString &text)
{
    std::string out = EncodeCodePage(text, CodePage::Windows1251).toStdString();
    for (char &ch : out) {
        const auto b = uint8_t(ch);
        if (b >= 0xC0)
            ch = char(b - 0x40);
    }
    return out;
}

// The reverse shift, 0x80..0xBF up by 0x40. ASCII and the letters А to я survive the round trip.
QString FromPrinterText(const std::string &bytes)
{
    QByteArray cp(bytes.data(), qsizetype(bytes.size()));
    for (char &ch : cp) {
        const auto b = uint8_t(ch);
        if (b >= 0x80 && b <= 0xBF)
            ch = char(b + 0x40);
    }
    return DecodeCodePage(cp, CodePage::Windows1251);
}

// Each byte starts with bit 7 set, and the pairs are OR'ed in: {2, 3} turns byte 2 into 0x88. Byte
// must be 0..5.
std::array<uint8_t, 6> Status(std::initializer_list<std::pair<int, int>> bits)
{
    std::array<uint8_t, 6> s{0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
    for (const auto &[byte, bit] : bits)
        s[size_t(byte)] |= uint8_t(1u << bit);
    return s;
}

void FiscalComponentTest::SetUp()
{
    setenv("CASHREG_READ_TIMEOUT_MS", "20", 1);
    LoadCashRegImports(QStringLiteral(CASHREG_LIBRARY_PATH));
    Printer = std::make_unique<sim::TFiscalPrinterSimulator>();
    setenv("CASHREG_COM5", Printer->SlavePath().c_str(), 1);
    Dir = std::make_unique<QTemporaryDir>();
    FP = new TzDatecsFP3530(nullptr);
    FP->SetEnabled(true);
    FP->SetSerialPortNumber(5);
    FP->SetBaudRate(9600);
    TzLogFile *log = FP->LogFile();
    log->SetFileDir(Dir->path());
    log->SetFileName(QStringLiteral("fp"));
    log->SetFileExt(QStringLiteral(".log"));
    log->SetFormatDateStr(QStringLiteral("_yyyy")); // an empty pattern would stamp the time
    log->SetLogLevel(llInfinity);
    log->SetAddMessageTypeToLog(true);
    log->Prepare();
    FP->SetWriteToLog(true);
}

// The component goes first, while the simulator behind its port still exists. The log folder lasts
// until the fixture itself is destroyed.
void FiscalComponentTest::TearDown()
{
    delete FP;
    Printer.reset();
    unsetenv("CASHREG_COM5");
}

void FiscalComponentTest::Reply(const QString &data, std::initializer_list<std::pair<int, int>> bits)
{
    Printer->Queue(sim::TFiscalAnswer::WithData(ToPrinterText(data), Status(bits)));
}

void FiscalComponentTest::Answer(sim::TFiscalAnswer answer) { Printer->Queue(std::move(answer)); }

std::vector<TCommand> FiscalComponentTest::Commands() const
{
    std::vector<TCommand> out;
    for (const sim::TFiscalRequest &r : Printer->Requests())
        out.push_back({r.Cmd, FromPrinterText(r.Data)});
    return out;
}

QString FiscalComponentTest::LogText() const
{
    QFile f(FP->LogFile()->GetLogFileName());
    // A log that cannot be opened reads as empty, so a test looking for a text fails on its own
    // check.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

int FiscalComponentTest::LogCount(const QString &text) const
{
    int n = 0;
    // The first two characters of a line are the level mark. The rest must match exactly, so a
    // longer line that merely contains the text is not counted.
    for (const QString &line : LogText().split(QStringLiteral("\r\n")))
        if (line.mid(2) == text)
            ++n;
    return n;
}

} // namespace vel::test
