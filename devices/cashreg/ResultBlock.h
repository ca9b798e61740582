#pragma once
// The result block of the last command and the buffers its texts point into. They stay
// valid until the next command begins.
#include "devices/cashreg/CashReg.h"
#include "devices/cashreg/ReplyParser.h"
#include <array>
#include <string>

namespace vel::cashreg {

// Reply fix-ups by command code (reply data in code page 1251, longer than one character).
std::string FixUpReply(int32_t cmd, std::string data);
// The data text shown in SendStr: the password fields of the commands that carry one are
// masked, so no log of the result ever holds them.
std::string MaskSecrets(int32_t cmd, const std::string &data);

class TResultBlock {
public:
    TResultBlock() = default;
    TResultBlock(const TResultBlock &) = delete;
    TResultBlock &operator=(const TResultBlock &) = delete;

    // A command starts: code and user data recorded, status, items and status bytes cleared.
    void Begin(int32_t cmd, int32_t userData);
    // The reply read for the command whose data text was sendStr (untranslated).
    void Build(const TReplyParser &parser, const std::string &sendStr);

    TRetData *Data() { return &FData; }

private:
    void Split(const std::string &data);

    TRetData FData{};
    std::array<char, 2 * TReplyParser::MaxData + 2> FReply{};
    std::array<char, TReplyParser::MaxData + 1> FWhole{};
    std::array<char, 2 * CASHREG_MAX_DATA + 1> FSendStr{};
    bool FTooManyItems = false;
};

} // namespace vel::cashreg
