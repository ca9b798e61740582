// TSerialPort: the printer's serial line over termios (raw 8N1, speed, reads that wait at most a
// given time).
#include "devices/cashreg/SerialPort.h"
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vel::cashreg {

namespace {
// Drives one serial descriptor, FFd, where -1 means closed. Open configures the line completely
// before it stores the descriptor, so Write, Purge and ReadByte meet either a ready line or -1.
// SpeedOf and ApplyLineSettings do the termios part, while the time limit of a read comes from
// poll.
bool SpeedOf(int baud, speed_t &speed)
{
    struct Pair {
        int Baud;
        speed_t Speed;
    };
    static constexpr Pair speeds[] = {{110, B110},     {300, B300},     {600, B600},       {1200, B1200},
                                      {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},
                                      {38400, B38400}, {57600, B57600}, {115200, B115200}};
    for (const Pair &p : speeds)
        if (p.Baud == baud) {
            speed = p.Speed;
            return true;
        }
    return false;
}

bool ApplyLineSettings(int fd, int baud)
{
    speed_t speed;
    termios tio{};
    if (!SpeedOf(baud, speed) || tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    tio.c_cflag &= ~tcflag_t(PARENB | CSTOPB | CSIZE | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    // With both at 0 a read returns at once with whatever is there; the waiting is left to poll in
    // ReadByte.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return cfsetispeed(&tio, speed) == 0 && cfsetospeed(&tio, speed) == 0 && tcsetattr(fd, TCSANOW, &tio) == 0;
}
} // namespace

int TSerialPort::Open(const std::string &path, int baud)
{
    Close();
    if (path.empty())
        return -1;
    // O_NONBLOCK keeps the open from waiting for a carrier signal. It is cleared below, after
    // CLOCAL is set, so that later writes block until the driver takes bytes.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const bool ok = isatty(fd) && ioctl(fd, TIOCEXCL) == 0 && ApplyLineSettings(fd, baud) &&
                    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
    if (!ok) {
        ::close(fd);
        return -1;
    }
    tcflush(fd, TCIOFLUSH);
    FFd = fd;
    return fd;
}

bool TSerialPort::Close()
{
    if (FFd < 0)
        return false;
    // Dropping unsent output first keeps close from waiting for it to drain.
    tcflush(FFd, TCIOFLUSH);
    ioctl(FFd, TIOCNXCL); // the next open, by us or another program, may take the line again
    const int fd = FFd;
    // Never left pointing at a descriptor number the process may reuse for another file.
    FFd = -1;
    return ::close(fd) == 0;
}

void TSerialPort::Purge()
{
    if (FFd >= 0)
        tcflush(FFd, TCIOFLUSH);
}

bool TSerialPort::Write(const std::string &bytes)
{
    size_t done = 0;
    // One write may take only part of the bytes, so the loop resumes at done. Success means the
    // driver has the bytes, not that the printer has received them.
    while (FFd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(FFd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return FFd >= 0;
}

TSerialPort::ReadResult TSerialPort::ReadByte(int timeoutMs, uint8_t &byte)
{
    if (FFd < 0)
        return ReadResult::Error;
    pollfd p{FFd, POLLIN, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    // A signal counts as a timeout, so the wait can end before timeoutMs has passed.
    if (r == 0 || (r < 0 && errno == EINTR))
        return ReadResult::Timeout;
    // A hangup or line error without readable data arrives here with POLLIN unset.
    if (r < 0 || !(p.revents & POLLIN))
        return ReadResult::Error;
    const ssize_t n = ::read(FFd, &byte, 1);
    return n == 1 ? ReadResult::Byte : ReadResult::Error;
}

} // namespace vel::cashreg
