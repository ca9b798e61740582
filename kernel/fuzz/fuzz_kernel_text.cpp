// Song files and the text-to-number routines of the scripts on arbitrary input: only
// the system's own exceptions may come out, and the round trips hold.
#include "kernel/Strutils.h"
#include "kernel/btBeeper.h"
#include <cstdint>
#include <cstdlib>

using namespace vel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t selector = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    try {
        switch (selector % 5) {
        case 0: {
            // The song's name is the text's first word.
            const QString name = text.section(QLatin1Char(' '), 0, 0);
            for (const TBeepCommand &c : ParseSong(text, name, QStringLiteral("fuzz.txt")))
                if (c.Freq == 0)
                    std::abort();  // only notes of the table are queued
            break;
        }
        case 1: {
            const qint32 v = RomanToInt(text);
            if (v >= 1 && v <= 3999 && RomanToInt(IntToRoman(v)) != v)
                std::abort();
            break;
        }
        case 2:
            Numb2Dec(text, quint8(2 + data[1] % 35));
            break;
        case 3: {
            const QString key = text.left(3);
            if (XorDecode(key, XorEncode(key, text)) != text)
                std::abort();
            break;
        }
        case 4:
            WordCount(text, StdWordDelims);
            ExtractWord(data[1] % 8, text, StdWordDelims);
            IsWild(text, text.left(4) + QStringLiteral("*?*"), data[1] & 1);
            break;
        }
    } catch (const Exception &) {
        // A refused text is the routines' clean answer; only a crash or abort is a finding.
    }
    return 0;
}
