#pragma once
// The printer's serial line over termios: raw, 8 data bits, no parity, one stop bit, reads
// of one byte that wait at most a given time.
#include <cstdint>
#include <string>

namespace vel::cashreg {

class TSerialPort {
public:
    enum class ReadResult { Byte, Timeout, Error };

    TSerialPort() = default;
    TSerialPort(const TSerialPort &) = delete;
    TSerialPort &operator=(const TSerialPort &) = delete;
    ~TSerialPort() { Close(); }

    // Opens an existing terminal device exclusively; -1 when it cannot be opened, is no
    // terminal, or the speed is not one the line supports.
    int Open(const std::string &path, int baud);
    // Discards what is queued both ways and closes; false when there was nothing to close
    // or closing failed.
    bool Close();
    int Handle() const { return FFd; }
    bool IsOpen() const { return FFd >= 0; }

    // Discards unread input and unsent output.
    void Purge();
    bool Write(const std::string &bytes);
    ReadResult ReadByte(int timeoutMs, uint8_t &byte);

private:
    int FFd = -1;
};

} // namespace vel::cashreg
