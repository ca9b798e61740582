#pragma once
// The debug manager's wire format, one codec for both sides. A message is a
// 32-bit little-endian body length, then the body: protocol version, message
// kind, fields. Integers are little-endian 32-bit, texts a 32-bit byte count and
// UTF-8. Decoding checks every length against what is left and against the limits.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace vel::axdebug {

// 2: the debugger says Ready once it has taken the greeting; a peer of 1 never would.
inline constexpr uint8_t ProtocolVersion = 2;
inline constexpr uint32_t MaxMessageSize = 16u << 20;  // a long document fits
inline constexpr uint32_t MaxFrames = 4096;

enum class TMsg : uint8_t {
    Hello = 1,          // app -> debugger: Int process id, Str application name
    ApplicationAdded,   // Int application id, Str name
    ApplicationRemoved, // Int application id
    DocumentAdded,   // Int document id, Int parent id (0: none), Str short name, Str long name, Str language, Str text
    DocumentRemoved, // Int document id
    SetBreakpoint,   // debugger -> app: Int document id, Int character position, Int length, Int state (0 off, 1 on)
    Stop,            // Int reason, Int thread, Int error line (-1: none), Str error text, Int frame count, frames
    Resume,          // Int action, Int error action
    CauseBreak,      // (nothing)
    Evaluate,        // Int request id, Int frame, Str expression
    EvaluateResult,  // Int request id, Int is-error, Str text
    EvaluateAbort,   // Int request id
    Output,          // Str text
    Ready,           // debugger -> app: (nothing) it has taken the greeting, and what it asked at once came first
};

// The answer to an evaluation the debugger aborted.
inline const QString SEvaluationAborted = QStringLiteral("[Evaluation aborted]");

enum TStopReason : int32_t { srBreakpoint = 0, srStep = 1, srCauseBreak = 2, srError = 3 };
enum TResumeAction : int32_t { raContinue = 0, raStepInto = 1, raStepOver = 2, raStepOut = 3, raAbort = 4 };
// How a program stopped at a run-time error goes on: the error takes its own way (the
// script's handlers, then the caller), or the failing statement is skipped.
enum TErrorAction : int32_t { eaAbortCall = 1, eaSkipStatement = 2 };

struct TStackFrame {
    QString Description;   // the routine ("" for global code)
    int32_t Document = 0;  // its document id
    int32_t Line = 0;      // zero-based
    int32_t CharPosition = 0;
};

struct TMessage {
    TMsg Kind = TMsg::Output;
    int32_t A = 0, B = 0, C = 0, D = 0;  // the integer fields in order
    QString S1, S2, S3, S4;              // the text fields in order
    QList<TStackFrame> Frames;           // Stop
};

struct EProtocolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The message with its length prefix.
QByteArray Encode(const TMessage &M);
// Decodes one body (without the prefix); raises EProtocolError on anything malformed.
TMessage DecodeBody(const QByteArray &Body);
// Takes one whole message off the front of Buffer, if there is one; raises on a bad
// length or body.
std::optional<TMessage> TakeMessage(QByteArray &Buffer);

} // namespace vel::axdebug
