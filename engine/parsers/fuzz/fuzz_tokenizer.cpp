// A language parser or the include parser over arbitrary text: no input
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
    // The first byte picks the parser (the include parser or one of the line
    // parsers) and its options; the rest is the text.
    if (size < 2)
        return 0;
    const unsigned pick = data[0];
    ++data;
    --size;
    const QString text = pick & 0x80 ? TextFrom(data, size)
                                     : QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto &classes = vel::ParserClasses();
    const unsigned which = (pick & 0x3F) % (classes.size() + 1);
    try {
        if (which == classes.size()) {
            vel::TDCIncludeParser module;
            module.SetLinePtr(text);
            ScanAll(module);
            return 0;
        }
        const vel::TStringList lines(text.split(QChar(u'\n')));
        std::unique_ptr<vel::TStringsParser> p(classes[which].Create(nullptr));
        p->EOLIsSignificant = (pick & 0x40) != 0;
        p->SetStrings(&lines);
        ScanAll(*p);
        QByteArray colours;
        qint32 state = vel::psNormal;
        for (int i = 0; i < lines.Count(); ++i)
            state = p->ColorString(lines.Get(i), state, colours);
    } catch (const vel::Exception &) {
        // refused input is the expected outcome; the fuzzer looks for crashes
    }
    return 0;
}
