// Text routines on arbitrary input: only the system's own exceptions may come out, and
// the round trips hold.
#include "platform/rtl/CodePage.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace vel;

// The first byte picks the routine and the rest is its input, so the same bytes always take the
// same path. An Exception ends the run quietly, while std::abort or an exception of another type
// stops the fuzzer with a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString text = QString::fromUtf8(bytes);
    try {
        switch (selector % 6) {
        case 0:
            Format(text, {1, 2.5, "s", qint64(-7), TVarRec::Currency(12345), QChar(u'Ж')});
            break;
        case 1: {
            double v = 0;
            // With fewer than eight bytes v stays 0. Otherwise the raw bits are copied, so
            // infinities and NaN turn up too; memcpy is used because the bytes need not be aligned
            // for a double.
            if (bytes.size() >= 8)
                std::memcpy(&v, bytes.constData(), 8);
            FormatFloat(text.mid(4), v);
            FloatToStr(v);
            break;
        }
        case 2: {
            TStringList a, b;
            // The input need not be in the form CommaText writes, so the lists are compared, not
            // the texts.
            a.SetCommaText(text);
            b.SetCommaText(a.CommaText());
            if (!a.Equals(b))
                std::abort();
            a.SetText(text);
            break;
        }
        case 3: {
            double d = 0;
            qint64 i = 0;
            TryStrToFloat(text, d);
            TryStrToInt64(text, i);
            break;
        }
        case 4: {
            // The top bit picks the page without disturbing the case: 4 and 130 both leave 4
            // modulo 6, but only 130 has the bit set and takes CP866.
            const CodePage cp = selector & 0x80 ? CodePage::CP866 : CodePage::Windows1251;
            // Only bytes to text and back must be lossless. Arbitrary text may hold characters the
            // page lacks, hence the substitute below.
            if (EncodeCodePage(DecodeCodePage(bytes, cp), cp) != bytes)
                std::abort();
            EncodeCodePage(text, cp, '?');
            break;
        }
        case 5: {
            TMemIniFile ini{QString()};
            TStringList lines;
            lines.SetText(text);
            ini.SetStrings(lines);
            TStringList sections, values;
            ini.ReadSections(sections);
            for (int i = 0; i < sections.Count(); ++i) {
                ini.ReadSectionValues(sections[i], values);
                ini.WriteString(sections[i], QStringLiteral("k"), QStringLiteral("v"));
                // Written as "k" and read as "K": key lookup must ignore case.
                if (ini.ReadString(sections[i], QStringLiteral("K"), QString()) != QStringLiteral("v"))
                    std::abort();
                ini.EraseSection(sections[i]);
            }
            break;
        }
        }
    } catch (const Exception &) {
        // refused input is the expected outcome; the fuzzer looks for crashes
    }
    return 0;
}
