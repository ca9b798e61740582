// The string utilities of the scripts.
#include "kernel/Strutils.h"
#include "kernel/KREnvironment.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Graphics.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TypInfo.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace vel {

// ------------------------------------------------------------------ character sets

TCharSet::TCharSet(std::initializer_list<char16_t> Chars)
{
    for (char16_t c : Chars)
        Include(QChar(c));
}

// Both ends are included, and they are byte values of the ANSI code page, not Unicode characters.
TCharSet TCharSet::Range(unsigned char First, unsigned char Last)
{
    TCharSet s;
    // The counter is an int because an unsigned char could not pass 255 and the loop would not end
    // for Last = 255.
    for (int b = First; b <= Last; ++b)
        s.FBits.set(size_t(b));
    return s;
}

TCharSet TCharSet::FromText(const QString &Chars)
{
    TCharSet s;
    for (QChar c : Chars)
        s.Include(c);
    return s;
}

// The set holds one bit per ANSI byte. A character the code page has no byte for belongs to no
// set, so it can never act as a delimiter.
bool TCharSet::Contains(QChar c) const
{
    const auto b = EncodeChar(c, AnsiCodePage);
    return b && FBits.test(*b);
}

void TCharSet::Include(QChar c)
{
    // A character without an ANSI byte is left out silently.
    if (const auto b = EncodeChar(c, AnsiCodePage))
        FBits.set(*b);
}

TCharSet TCharSet::operator+(const TCharSet &other) const
{
    TCharSet s;
    s.FBits = FBits | other.FBits;
    return s;
}

const QString CRLF = QStringLiteral("\r\n");
const TCharSet DigitChars = TCharSet::Range('0', '9');
const TCharSet Brackets{u'(', u')', u'[', u']', u'{', u'}'};
// The range from 0 to the blank takes in tabs and line breaks.
const TCharSet StdWordDelims = TCharSet::Range(0, ' ') + TCharSet{u',', u'.', u';', u'/', u'\\', u':', u'\'', u'"', u'`'};

Variant VarInteger1;
qint32 VarInteger[11] = {};
QString VarWideString[11];
qint16 VarWordBool[11] = {};
double VarDouble[11] = {};

namespace {

// Set by SetSendmailProgram; while it is empty, SendmailProgram searches anew on each call.
QString gSendmail;

[[noreturn]] void ConvertError(const QString &Text)
{
    throw EConvertError(Text);
}

// Start (0-based) of each word, and its end (exclusive).
struct TWordSpan {
    qsizetype Start, End;
};
// The shared splitter of the word functions. A run of delimiters separates once, and delimiters at
// either end give no empty word: ",,ab, c" with comma and blank gives the spans 2..4 and 6..7.
QList<TWordSpan> Words(const QString &S, const TCharSet &Delims)
{
    QList<TWordSpan> words;
    qsizetype i = 0;
    const qsizetype n = S.size();
    while (i < n) {
        while (i < n && Delims.Contains(S[i]))
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        while (i < n && !Delims.Contains(S[i]))
            ++i;
        words.append({start, i});
    }
    return words;
}

QByteArray AnsiBytes(const QString &S)
{
    return EncodeCodePage(S, AnsiCodePage);  // raises for a character it has no byte for
}

// A process of the named program runs (by its executable's file name, case ignored).
bool ProgramRuns(const QString &AppName)
{
    // Just the file name counts, so a path in AppName does not narrow the search to that path.
    const QString wanted = QFileInfo(AppName).fileName();
    if (wanted.isEmpty())
        return false;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Directories under /proc with a numeric name are processes; the others are skipped.
        bool isPid = false;
        pid.toInt(&isPid);
        if (!isPid)
            continue;
        const QString exe = QFile::symLinkTarget(proc.filePath(pid + QStringLiteral("/exe")));
        QString name = QFileInfo(exe).fileName();
        // The exe link cannot be read for processes of other users without the rights, and kernel
        // threads have none. The name in comm then stands in, which Linux cuts to 15 characters.
        if (name.isEmpty()) {
            QFile comm(proc.filePath(pid + QStringLiteral("/comm")));
            if (comm.open(QIODevice::ReadOnly))
                name = QString::fromUtf8(comm.readAll()).trimmed();
        }
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString SendmailProgram()
{
    if (!gSendmail.isEmpty())
        return gSendmail;
    QString found = QStandardPaths::findExecutable(QStringLiteral("sendmail"));
    // The system directories are tried second because an ordinary user's PATH often leaves them
    // out.
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("sendmail"),
                                               {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/lib")});
    return found;
}

// A header value on one line: line breaks would start headers of their own.
QString OneLine(QString s)
{
    s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s.trimmed();
}

} // namespace

void SetSendmailProgram(const QString &Path)
{
    gSendmail = Path;
}

// ------------------------------------------------------------------ application and processes

void SetAsMainForm(TCustomForm *Form)
{
    Application->SetMainForm(Form);
}

quint32 SendEMail(quint32, TStrings *Lines)
{
    if (!Lines || Lines->Count() == 0)
        return SendMailNoRecipient;
    QStringList to;
    for (QString a : Lines->Strings(0).split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
        a = a.trimmed();
        // An address never starts an option nor holds a blank or a line break.
        if (a.isEmpty() || a.startsWith(QLatin1Char('-')) || a.contains(QRegularExpression(QStringLiteral("\\s"))))
            return SendMailNoRecipient;
        to.append(a);
    }
    if (to.isEmpty())
        return SendMailNoRecipient;
    const QString program = SendmailProgram();
    if (program.isEmpty())
        return SendMailFailure;
    // The two-argument arg() fills both places in one pass, so a "%2" inside a recipient is not
    // taken for the subject's place. The empty line at the end separates the headers from the
    // body.
    QString message = QStringLiteral("To: %1\nSubject: %2\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n\n")
                          .arg(to.join(QStringLiteral(", ")), Lines->Count() > 1 ? OneLine(Lines->Strings(1)) : QString());
    for (int i = 2; i < Lines->Count(); ++i)
        message += Lines->Strings(i) + QLatin1Char('\n');
    QProcess p;
    // -i keeps a line with a single dot from ending the message, and -- ends the options. The
    // arguments go as a list without a shell, so they need no quoting.
    p.start(program, QStringList{QStringLiteral("-i"), QStringLiteral("--")} + to);
    if (!p.waitForStarted(10000))
        return SendMailFailure;
    p.write(message.toUtf8());
    // Gives sendmail the end of its input; without it the program would go on waiting for more
    // text until the time limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        // The process is ended and waited for, so that p is not destroyed while it still runs.
        p.kill();
        p.waitForFinished(1000);
        return SendMailFailure;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? 0 : SendMailFailure;
}

// Returns 1 when the program already runs, 0 when it was started and -1 when it was not. AppName
// serves the check alone; what is started is the first word of CommandLine, where double quotes
// keep a path with blanks together.
qint32 CheckRunApp(const QString &AppName, const QString &CommandLine)
{
    if (ProgramRuns(AppName))
        return 1;
    QStringList args = QProcess::splitCommand(CommandLine);
    if (args.isEmpty())
        return -1;
    const QString program = args.takeFirst();
    return QProcess::startDetached(program, args) ? 0 : -1;
}

void VarCastToVar(Variant &Dest, const Variant &Source, qint32 VarType)
{
    Dest = VarAsType(Source, TVarType(VarType));
}

// ------------------------------------------------------------------ code pages

// The text's characters as OEM (CP866) bytes, each byte held as the ANSI character it is.
// A character the code page has no byte for is an error (ECodePageError), never lost.
QString StrToOem(const QString &S)
{
    return DecodeCodePage(EncodeCodePage(S, OemCodePage), AnsiCodePage);
}

// The opposite direction of StrToOem: the characters become ANSI bytes again, which are then read
// as OEM text.
QString OemToAnsiStr(const QString &S)
{
    return DecodeCodePage(EncodeCodePage(S, AnsiCodePage), OemCodePage);
}

// ------------------------------------------------------------------ strings

bool IsEmptyStr(const QString &S, const TCharSet &EmptyChars)
{
    // An empty text passes the loop untouched and counts as empty.
    for (QChar c : S)
        if (!EmptyChars.Contains(c))
            return false;
    return true;
}

QString ReplaceStr(const QString &S, const QString &Srch, const QString &Replace)
{
    // QString::replace with an empty search text would insert Replace between the characters.
    if (Srch.isEmpty())
        return S;
    QString r = S;
    return r.replace(Srch, Replace);
}

QString DelSpace(const QString &S)
{
    return DelChars(S, QLatin1Char(' '));
}

QString DelChars(const QString &S, QChar Chr)
{
    QString r = S;
    return r.remove(Chr);
}

QString DelBSpace(const QString &S)
{
    qsizetype i = 0;
    while (i < S.size() && S[i] == QLatin1Char(' '))
        ++i;
    return S.mid(i);
}

QString DelESpace(const QString &S)
{
    qsizetype n = S.size();
    while (n > 0 && S[n - 1] == QLatin1Char(' '))
        --n;
    return S.left(n);
}

QString DelRSpace(const QString &S)
{
    return DelBSpace(DelESpace(S));
}

QString DelSpace1(const QString &S)
{
    QString r;
    r.reserve(S.size());
    // A blank is skipped when the result already ends with one: "a   b" becomes "a b". A run at
    // the start shrinks to one blank and is not removed.
    for (QChar c : S)
        if (c != QLatin1Char(' ') || !r.endsWith(QLatin1Char(' ')))
            r += c;
    return r;
}

QString Tab2Space(const QString &S, quint8 Numb)
{
    QString r = S;
    // Each tab becomes the same number of blanks, whatever its column; with Numb = 0 the tabs
    // disappear.
    return r.replace(QLatin1Char('\t'), QString(Numb, QLatin1Char(' ')));
}

qint32 NPos(const QString &C, const QString &S, qint32 N)
{
    if (C.isEmpty() || N < 1)
        return 0;
    // Starting one length before the text makes the first search begin at 0. Each later one starts
    // behind the previous hit, so hits do not overlap: the second "aa" in "aaaa" is at position 3,
    // counted from 1.
    qsizetype at = -C.size();
    for (qint32 k = 0; k < N; ++k) {
        at = S.indexOf(C, at + C.size());
        if (at < 0)
            return 0;
    }
    return qint32(at + 1);
}

QString MakeStr(QChar C, qint32 N)
{
    return N > 0 ? QString(N, C) : QString();
}

QString MS(QChar C, qint32 N)
{
    return MakeStr(C, N);
}

// Pads on the left up to N characters; a longer text is returned whole, not cut. AddCharR does the
// same on the right.
QString AddChar(QChar C, const QString &S, qint32 N)
{
    return S.size() < N ? QString(N - S.size(), C) + S : S;
}

QString AddCharR(QChar C, const QString &S, qint32 N)
{
    return S.size() < N ? S + QString(N - S.size(), C) : S;
}

// Pads instead of cutting: "ab" with N = 5 becomes "ab" and three blanks. RightStr puts the blanks
// in front.
QString LeftStr(const QString &S, qint32 N)
{
    return AddCharR(QLatin1Char(' '), S, N);
}

QString RightStr(const QString &S, qint32 N)
{
    return AddChar(QLatin1Char(' '), S, N);
}

QString CenterStr(const QString &S, qint32 Len)
{
    if (S.size() >= Len)
        return S;
    // The division rounds down, so an odd blank goes to the right: "ab" in 5 gets one blank before
    // it and two after.
    const qsizetype left = (Len - S.size()) / 2;
    return AddCharR(QLatin1Char(' '), QString(left, QLatin1Char(' ')) + S, Len);
}

// Compares by character code and not by the rules of a language, and reduces the result to -1, 0
// or 1, since QString::compare promises no more than the sign.
qint32 CompStr(const QString &S1, const QString &S2)
{
    const int c = S1.compare(S2, Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

qint32 CompText(const QString &S1, const QString &S2)
{
    const int c = S1.compare(S2, Qt::CaseInsensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

QString Copy2Symb(const QString &S, QChar Symb)
{
    const qsizetype at = S.indexOf(Symb);
    return at < 0 ? S : S.left(at);
}

QString Copy2SymbDel(QString &S, QChar Symb)
{
    const QString r = Copy2Symb(S, Symb);
    // The symbol itself is dropped too: "a;b" returns "a" and leaves "b". Without the symbol the
    // whole text is returned and S becomes empty, because mid() past the end gives nothing.
    S = S.mid(r.size() + 1);
    return r;
}

QString Copy2Space(const QString &S)
{
    return Copy2Symb(S, QLatin1Char(' '));
}

QString Copy2SpaceDel(QString &S)
{
    const QString r = Copy2SymbDel(S, QLatin1Char(' '));
    // Further blanks go as well, so repeated calls yield one word each: "ab   cd" returns "ab" and
    // leaves "cd".
    S = DelBSpace(S);
    return r;
}

QString AnsiProperCase(const QString &S, const TCharSet &WordDelims)
{
    // Everything is lowered first, then the first character after a delimiter is raised: "IVAN
    // PETROV" becomes "Ivan Petrov". A digit also uses up the start of a word, so "1st" stays as
    // it is.
    QString r = S.toLower();
    bool atStart = true;
    for (QChar &c : r) {
        if (WordDelims.Contains(c)) {
            atStart = true;
        } else if (atStart) {
            c = c.toUpper();
            atStart = false;
        }
    }
    return r;
}

qint32 WordCount(const QString &S, const TCharSet &WordDelims)
{
    return qint32(Words(S, WordDelims).size());
}

qint32 WordPosition(qint32 N, const QString &S, const TCharSet &WordDelims)
{
    const auto words = Words(S, WordDelims);
    // Positions count from 1, which leaves 0 free to mean that there is no such word.
    return N >= 1 && N <= words.size() ? qint32(words[N - 1].Start + 1) : 0;
}

QString ExtractWord(qint32 N, const QString &S, const TCharSet &WordDelims)
{
    qint32 pos = 0;
    return ExtractWordPos(N, S, WordDelims, pos);
}

QString ExtractWordPos(qint32 N, const QString &S, const TCharSet &WordDelims, qint32 &Pos)
{
    const auto words = Words(S, WordDelims);
    if (N < 1 || N > words.size()) {
        // Pos is set on this path too, so the caller does not keep a position from an earlier
        // call.
        Pos = 0;
        return {};
    }
    const TWordSpan &w = words[N - 1];
    Pos = qint32(w.Start + 1);
    return S.mid(w.Start, w.End - w.Start);
}

// Unlike ExtractWord, each delimiter closes a field, so empty fields count: in "a,,b" field 2 is
// empty and field 3 is "b". A field past the last one also gives an empty text.
QString ExtractDelimited(qint32 N, const QString &S, const TCharSet &Delims)
{
    qint32 field = 1;
    QString current;
    for (QChar c : S) {
        if (Delims.Contains(c)) {
            if (field == N)
                return current;
            ++field;
            current.clear();
        } else {
            current += c;
        }
    }
    return field == N ? current : QString();
}

// Meant for a loop that runs while Pos is within S. With "ab;c" and Pos = 1 it returns "ab" and
// sets Pos to 4; the next call returns "c" and sets 5, past the end. An empty field inside the
// text is returned as an empty string, so test Pos and not the result.
QString ExtractSubstr(const QString &S, qint32 &Pos, const TCharSet &Delims)
{
    if (Pos < 1 || Pos > S.size())
        return {};
    qsizetype i = Pos - 1;
    const qsizetype start = i;
    while (i < S.size() && !Delims.Contains(S[i]))
        ++i;
    const QString r = S.mid(start, i - start);
    Pos = qint32(i < S.size() ? i + 2 : i + 1);  // past the delimiter
    return r;
}

// Compares whole words, ignoring case; a W that holds a delimiter cannot match.
bool IsWordPresent(const QString &W, const QString &S, const TCharSet &WordDelims)
{
    for (const TWordSpan &w : Words(S, WordDelims))
        if (QStringView(S).mid(w.Start, w.End - w.Start).compare(W, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString QuotedString(const QString &S, QChar Quote)
{
    QString r = S;
    // Quotes inside are doubled so that ExtractQuotedString can tell them from the closing one:
    // it's in single quotes becomes 'it''s'.
    r.replace(Quote, QString(2, Quote));
    return Quote + r + Quote;
}

QString ExtractQuotedString(const QString &S, QChar Quote)
{
    if (S.isEmpty() || S[0] != Quote)
        return {};
    QString r;
    for (qsizetype i = 1; i < S.size(); ++i) {
        if (S[i] == Quote) {
            // Two quotes in a row stand for one character; a single one ends the text, and what
            // follows it is ignored. Without a closing quote the rest of S is taken.
            if (i + 1 < S.size() && S[i + 1] == Quote) {
                r += Quote;
                ++i;
                continue;
            }
            break;
        }
        r += S[i];
    }
    return r;
}

// '?' fits any one character, while '*' has no special meaning here: "b?d" is found in "abcd" at
// position 2. The result counts from 1, and 0 means not found.
qint32 FindPart(const QString &HelpWilds, const QString &InputStr)
{
    const qsizetype n = HelpWilds.size();
    if (n == 0)
        return 0;
    for (qsizetype start = 0; start + n <= InputStr.size(); ++start) {
        qsizetype k = 0;
        while (k < n && (HelpWilds[k] == QLatin1Char('?') || HelpWilds[k] == InputStr[start + k]))
            ++k;
        if (k == n)
            return qint32(start + 1);
    }
    return 0;
}

bool IsWild(const QString &InputStr, const QString &Wilds, bool IgnoreCase)
{
    const QString in = IgnoreCase ? InputStr.toUpper() : InputStr;
    const QString w = IgnoreCase ? Wilds.toUpper() : Wilds;
    // Greedy match with one back-track point for the last '*'.
    qsizetype i = 0, p = 0, star = -1, mark = 0;
    while (i < in.size()) {
        if (p < w.size() && (w[p] == QLatin1Char('?') || w[p] == in[i])) {
            ++i;
            ++p;
        } else if (p < w.size() && w[p] == QLatin1Char('*')) {
            // The '*' first stands for nothing; mark remembers where its text begins.
            star = p++;
            mark = i;
        } else if (star >= 0) {
            // On a mismatch the last '*' takes one character more and matching resumes behind it.
            // With "a*bc" and "abcbc" the first "bc" fits too early, so the star grows until it
            // covers "bc" and the second one fits the end.
            p = star + 1;
            i = ++mark;
        } else {
            return false;
        }
    }
    // What is left of the pattern may match the empty rest only if it consists of stars.
    while (p < w.size() && w[p] == QLatin1Char('*'))
        ++p;
    return p == w.size();
}

// ------------------------------------------------------------------ scrambling (not encryption)

QString XorString(const QString &Key, const QString &Src)
{
    const QByteArray key = AnsiBytes(Key.left(255));
    QByteArray src = AnsiBytes(Src.left(255));
    // An empty key would make the remainder below divide by zero; the text then stays unchanged.
    if (!key.isEmpty())
        for (qsizetype i = 0; i < src.size(); ++i)
            src[i] = char(src[i] ^ key[i % key.size()]);
    return DecodeCodePage(src, AnsiCodePage);
}

// Writes each byte as two hexadecimal digits, so the result is plain text twice as long and,
// unlike that of XorString, is not cut. Byte 41 with key byte 03 gives "42" (all hexadecimal). The
// key repeats when it is shorter than the text.
QString XorEncode(const QString &Key, const QString &Source)
{
    const QByteArray key = AnsiBytes(Key);
    const QByteArray src = AnsiBytes(Source);
    QString r;
    r.reserve(src.size() * 2);
    for (qsizetype i = 0; i < src.size(); ++i) {
        const quint8 b = quint8(src[i]) ^ (key.isEmpty() ? 0 : quint8(key[i % key.size()]));
        r += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    return r;
}

QString XorDecode(const QString &Key, const QString &Source)
{
    // Two digits make one byte, so an odd length is refused before any decoding.
    if (Source.size() % 2 != 0)
        ConvertError(KernelText("'%1' не является зашифрованным текстом: нечётное число шестнадцатеричных цифр",
                                "'%1' не є зашифрованим текстом: непарна кількість шістнадцяткових цифр",
                                "'%1' is not a scrambled text: odd number of hexadecimal digits")
                         .arg(Source));
    const QByteArray key = AnsiBytes(Key);
    QByteArray out;
    for (qsizetype i = 0; i < Source.size(); i += 2) {
        bool ok = false;
        const uint b = Source.mid(i, 2).toUInt(&ok, 16);
        if (!ok)
            ConvertError(KernelText("'%1' не является зашифрованным текстом: '%2' не шестнадцатеричный байт",
                                    "'%1' не є зашифрованим текстом: '%2' не шістнадцятковий байт",
                                    "'%1' is not a scrambled text: '%2' is no hexadecimal byte")
                             .arg(Source, Source.mid(i, 2)));
        // i counts digits, so i / 2 is the byte's number and picks the same key byte as XorEncode
        // did.
        out += char(quint8(b) ^ (key.isEmpty() ? 0 : quint8(key[(i / 2) % key.size()])));
    }
    return DecodeCodePage(out, AnsiCodePage);
}

// ------------------------------------------------------------------ command line and numbers

QString GetCmdLineArg(const QString &Switch, const TCharSet &SwitchChars)
{
    const QStringList args = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    // Starts behind the program's name and stops one short of the end: a switch in last place has
    // no value after it and gives the empty result, like one that is absent.
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        const QString &a = args[i];
        if (!a.isEmpty() && SwitchChars.Contains(a[0]) && a.mid(1).compare(Switch, Qt::CaseInsensitive) == 0)
            return args[i + 1];
    }
    return {};
}

QString Numb2USA(const QString &S)
{
    qsizetype begin = 0;
    if (!S.isEmpty() && (S[0] == QLatin1Char('-') || S[0] == QLatin1Char('+')))
        begin = 1;
    qsizetype end = begin;
    while (end < S.size() && S[end].isDigit())
        ++end;
    QString digits = S.mid(begin, end - begin);
    // Commas go in from the right, so an insertion does not shift the places still to come:
    // "-1234567.5" gets them at 4 and 1 and becomes "-1,234,567.5". The condition at > 0 keeps a
    // comma from leading "123".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return S.left(begin) + digits + S.mid(end);
}

QString Dec2Hex(qint32 N, quint8 A)
{
    // The cast shows a negative number as its 32 bits: -1 gives "FFFFFFFF". A is the least width,
    // not a limit: 10 with A = 4 gives "000A".
    return QStringLiteral("%1").arg(quint32(N), int(A), 16, QLatin1Char('0')).toUpper();
}

QString D2H(qint32 N, quint8 A)
{
    return Dec2Hex(N, A);
}

qint32 Hex2Dec(const QString &S)
{
    return Numb2Dec(S, 16);
}

qint32 H2D(const QString &S)
{
    return Hex2Dec(S);
}

namespace {
// 2 to 36 are the bases Qt's conversions support. Base 0 would make toLongLong guess the base from
// the prefix, so this check must come before the conversion.
void CheckBase(quint8 B)
{
    if (B < 2 || B > 36)
        ConvertError(KernelText("Основание %1 не от 2 до 36", "Основа %1 не від 2 до 36", "Base %1 is not between 2 and 36")
                         .arg(B));
}
} // namespace

QString Dec2Numb(qint32 N, quint8 A, quint8 B)
{
    CheckBase(B);
    // Widened to 64 bits before qAbs, because the lowest 32-bit number has no positive counterpart
    // in 32 bits. A counts the digits without the sign: -5 with A = 4 and B = 2 gives "-0101".
    const QString digits = QString::number(qAbs(qint64(N)), B).toUpper();
    return (N < 0 ? QStringLiteral("-") : QString()) + AddChar(QLatin1Char('0'), digits, A);
}

qint32 Numb2Dec(const QString &S, quint8 B)
{
    CheckBase(B);
    bool ok = false;
    const qint64 v = S.trimmed().toLongLong(&ok, B);
    // A hexadecimal text of eight digits stands for the 32 bits it shows.
    if (!ok || v < std::numeric_limits<qint32>::min() || v > qint64(std::numeric_limits<quint32>::max()))
        ConvertError(KernelText("'%1' не является числом по основанию %2", "'%1' не є числом за основою %2",
                                "'%1' is not a number in base %2")
                         .arg(S, QString::number(B)));
    // Values above the signed range wrap to negative ones in any base: "FFFFFFFF" in base 16 is
    // 4294967295 and becomes -1, which lets Hex2Dec read back what Dec2Hex wrote.
    return qint32(quint32(v));
}

QString IntToBin(qint32 Value, qint32 Digits, qint32 Spaces)
{
    // Kept within 1 to 32, so the shift below stays inside the 32 bits. Bits above Digits are not
    // shown.
    Digits = qBound(1, Digits, 32);
    QString r;
    for (qint32 i = Digits - 1; i >= 0; --i) {
        r += (quint32(Value) >> i) & 1u ? QLatin1Char('1') : QLatin1Char('0');
        // Groups are counted from the lowest bit, and none is followed by a blank at the end: 5
        // with 8 digits and Spaces = 4 gives "0000 0101".
        if (Spaces > 0 && i > 0 && i % Spaces == 0)
            r += QLatin1Char(' ');
    }
    return r;
}

namespace {
// Must stay in falling order with the subtractive pairs among the values; the loop in IntToRoman
// relies on it to write 4 as "IV" and not as "IIII".
const struct {
    int Value;
    const char *Numeral;
} Roman[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
             {40, "XL"},  {10, "X"},   {9, "IX"},   {5, "V"},    {4, "IV"},   {1, "I"}};

int RomanDigit(QChar c)
{
    switch (c.toUpper().unicode()) {
    case 'I': return 1;
    case 'V': return 5;
    case 'X': return 10;
    case 'L': return 50;
    case 'C': return 100;
    case 'D': return 500;
    case 'M': return 1000;
    default: return 0;
    }
}
} // namespace

QString IntToRoman(qint32 Value)
{
    // Larger numbers would need more than three M in a row, and zero has no numeral; both give an
    // empty text.
    if (Value < 1 || Value > 3999)
        return {};
    QString r;
    // Takes the largest value that still fits, again and again: 1994 gives M, CM, XC and IV.
    for (const auto &d : Roman)
        while (Value >= d.Value) {
            r += QLatin1String(d.Numeral);
            Value -= d.Value;
        }
    return r;
}

qint32 RomanToInt(const QString &S)
{
    const QString s = S.trimmed();
    qint64 total = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const int d = RomanDigit(s[i]);
        if (d == 0)
            ConvertError(KernelText("'%1' не является римским числом", "'%1' не є римським числом",
                                    "'%1' is not a Roman numeral")
                             .arg(S));
        const int next = i + 1 < s.size() ? RomanDigit(s[i + 1]) : 0;
        // A digit before a larger one is subtracted: "XIV" is 10 - 1 + 5 = 14. The order is not
        // checked further, so "IIII" gives 4 and "IC" gives 99. An empty text gives 0.
        total += next > d ? -d : d;
        // Tested at each digit on a 64-bit sum, so the total is refused before the cast to 32 bits
        // could change it.
        if (total > std::numeric_limits<qint32>::max())
            ConvertError(KernelText("'%1' слишком велико", "'%1' завелике", "'%1' is too large").arg(S));
    }
    return qint32(total);
}

// ------------------------------------------------------------------ components

namespace {
TFont *FontOf(TComponent *c)
{
    const TPropInfo *p = GetPropInfo(c, QStringLiteral("Font"));
    // Gives null when there is no Font property, when it is no object, or when the object is no
    // TFont, so the caller skips that component.
    return p && p->Kind() == tkClass ? dynamic_cast<TFont *>(GetObjectProp(c, p)) : nullptr;
}
} // namespace

void SetFontCharSet(TComponent *Component, const QString &FontName, qint32 CharSet)
{
    if (!Component)
        return;
    auto apply = [&](TComponent *c) {
        if (TFont *f = FontOf(c)) {
            // An empty name changes the character set alone.
            if (!FontName.isEmpty())
                f->SetName(FontName);
            f->SetCharset(TFontCharset(CharSet));
        }
    };
    apply(Component);
    // One level deep: the component itself and those in its list, but not the ones they hold in
    // turn.
    for (int i = 0; i < Component->ComponentCount(); ++i)
        apply(Component->Components(i));
}

bool haspropery(TComponent *Component, const QString &PropName)
{
    return Component && GetPropInfo(Component, PropName) != nullptr;
}

// Sets the property on the components in the list, not on Component itself. Those without the
// property, or with one that is not ordinal, are passed over, and so are character properties.
void SetAllComponent(TComponent *Component, const QString &PropName, qint32 Value)
{
    if (!Component)
        return;
    for (int i = 0; i < Component->ComponentCount(); ++i) {
        TComponent *c = Component->Components(i);
        const TPropInfo *p = GetPropInfo(c, PropName);
        if (p && p->PropType->IsOrdinal() && p->Kind() != tkChar && p->Kind() != tkWChar)
            SetOrdProp(c, p, Value);
    }
}

// ------------------------------------------------------------------ TypedVar

VEL_PUBLISHED(TypedVar)
{
    p.Property("VarType", &TypedVar::VarType, &TypedVar::SetVarType);
    p.Property("Value", &TypedVar::Value, &TypedVar::SetValue);
}

void TypedVar::SetVarType(qint32 v)
{
    // Converted before the type is stored: if the value has no reading as the new type and
    // VarAsType raises, both fields keep their old state.
    FValue = VarAsType(FValue, TVarType(v));
    FVarType = v;
}

void TypedVar::SetValue(const Variant &v)
{
    // varEmpty means that no type is fixed, so the value is taken as it comes; otherwise it is
    // converted to the fixed type.
    FValue = FVarType == varEmpty ? v : VarAsType(v, TVarType(FVarType));
}

} // namespace vel
