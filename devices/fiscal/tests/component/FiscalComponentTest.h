#pragma once
// A component driving the command library (loaded by name) against a simulated printer on
// COM5, with short reads, logging every level into a file of a temporary folder.
#include "devices/cashreg/sim/FiscalPrinterSimulator.h"
#include "devices/fiscal/uDatecsFP3530.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vel::test {

// A request as the printer got it: command code and data in 1251, as text.
struct TCommand {
    int Cmd = 0;
    QString Data;
    bool operator==(const TCommand &) const = default;
};
void PrintTo(const TCommand &c, std::ostream *os);

// Text of the tests in the printer's code page, and back.
std::string ToPrinterText(const QString &text);
QString FromPrinterText(const std::string &bytes);

// Status bytes with bits set: {byte, bit} pairs.
std::array<uint8_t, 6> Status(std::initializer_list<std::pair<int, int>> bits);

class FiscalComponentTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Queues a reply with data (test text) and status bits.
    void Reply(const QString &data = {}, std::initializer_list<std::pair<int, int>> bits = {});
    void Answer(sim::TFiscalAnswer answer);
    std::vector<TCommand> Commands() const;
    QString LogText() const;
    // Count of lines of the log that are exactly the text (after the level mark).
    int LogCount(const QString &text) const;

    std::unique_ptr<sim::TFiscalPrinterSimulator> Printer;
    std::unique_ptr<QTemporaryDir> Dir;
    TzDatecsFP3530 *FP = nullptr;
};

} // namespace vel::test
