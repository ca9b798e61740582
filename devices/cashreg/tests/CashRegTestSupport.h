#pragma once
// A library made fresh for each test, its port COM7 on a simulated printer, short reads.
#include "devices/cashreg/CashReg.h"
#include "devices/cashreg/FrameProtocol.h"
#include "devices/cashreg/sim/FiscalPrinterSimulator.h"
#include "platform/rtl/CodePage.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vel::test {

// What a callback saw, copied while the block was valid.
struct TResult {
    int32_t Count = 0;
    int32_t CmdCode = 0;
    int32_t UserData = 0;
    uint32_t Status = 0;
    std::string CmdName, SendStr, Whole;
    std::vector<std::string> Items;
    std::array<uint8_t, 6> OrigStat{};
};

extern std::vector<TResult> gResults;
void CASHREG_CALL Capture(TRetData *data);

// UTF-8 text of the tests as code page 1251 bytes, and back.
std::string Cp(const char *utf8);
std::string Utf8(const std::string &cp1251);

inline constexpr int TestPort = 7;

class CashRegTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens COM7 on the simulator.
    void Open();
    // The last result the callback received.
    const TResult &Last() const;

    std::unique_ptr<sim::TFiscalPrinterSimulator> Printer;
};

} // namespace vel::test
