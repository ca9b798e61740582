// Every language parser and the include parser over arbitrary text: no input
// may crash, hang or read outside the text.
#include "engine/parsers/DCIncludeParser.h"
#include "engine/parsers/LanguageParsers.h"
#include "platform/rtl/SysUtils.h"
#include <QStringList>
#include <cstdint>
#include <memory>

namespace {

QString TextFrom(const uint8_t *data, size_t size)
{
    // Pairs of bytes as UTF-16 units, so non-Latin text and surrogates appear.
    QString s;
    s.reserve(qsizetype(size / 2));
    for (size_t i = 0; i + 1 < size; i += 2)
        s += QChar(char16_t(data[i] | (data[i + 1] << 8)));
    return s;
}

void ScanAll(vel::TCustomDCParser &p)
{
    // Each token either consumes text or moves to another line; a bound stops
    // a parser that makes no progress.
    for (int guard = 0; guard < 100000; ++guard) {
        const qint32 t = p.NextToken();
        (void)p.TokenString();
        if (t == vel::tokEOF)
            return;
        if (guard % 7 == 0) {
            p.PushState();
            p.NextToken();
            p.PopState();
        }
    }
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QString text = size % 2 ? QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size))
                                  : TextFrom(data, size);
    try {
        vel::TDCIncludeParser module;
        module.SetLinePtr(text);
        ScanAll(module);
    } catch (const vel::Exception &) {
    }
    const vel::TStringList lines(text.split(QChar(u'\n')));
    for (const auto &cls : vel::ParserClasses()) {
        std::unique_ptr<vel::TStringsParser> p(cls.Create(nullptr));
        try {
            p->EOLIsSignificant = (size & 4) != 0;
            p->SetStrings(&lines);
            ScanAll(*p);
            QByteArray colours;
            qint32 state = vel::psNormal;
            for (int i = 0; i < lines.Count(); ++i)
                state = p->ColorString(lines.Get(i), state, colours);
        } catch (const vel::Exception &) {
        }
    }
    return 0;
}
