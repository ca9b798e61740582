// TStringsCodeDesigner: methods found, created from the language's template, renamed and deleted
// in a list of lines scanned with the language's tokenizer.
#include "engine/designers/StringsCodeDesigner.h"
#include "engine/parsers/StringsParser.h"
#include <QSet>

namespace vel {

// Finds and edits routines in a borrowed list of lines by running the language's tokenizer over
// it. A search begins with GetParser, which rewinds the shared parser, and a hit leaves the parser
// on the routine's header, where steps such as FindMethodExtent carry on. LookAhead wraps scans
// that must not lose that position. The language rules, such as IsMethodStart and IsBlockEnd, have
// to come from derived classes. Edits change the lines directly, so the parser has to be rewound
// before the next scan.
VEL_PUBLISHED(TStringsCodeDesigner)
{
    p.Property("Link", &TStringsCodeDesigner::Link, &TStringsCodeDesigner::SetLink);
    p.Property("PropName", &TStringsCodeDesigner::PropName, &TStringsCodeDesigner::SetPropName);
    p.Property("Version", &TStringsCodeDesigner::Version).Stored(false);
    p.Event<TGetMethodCodeProc>("OnGetMethodCode", &TStringsCodeDesigner::OnGetMethodCode);
}

namespace {

// ASCII only. A unit name ends at the first character refused here, so "Unit1.bas, x" yields
// "Unit1.bas".
bool IsUnitNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == '.' || u == ':' || u == '\\' || u == '_' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') ||
           (u >= 'a' && u <= 'z');
}

bool ContainsNoCase(const QStringList &List, const QString &S) { return List.contains(S, Qt::CaseInsensitive); }

// What Look finds ahead, with the parser's state put back afterwards, also when Look throws.
template <class TLook> auto LookAhead(TStringsParser *p, TLook Look)
{
    // Every push is matched by one pop on both paths, so look-aheads can be nested.
    p->PushState();
    decltype(Look()) result{};
    try {
        result = Look();
    } catch (...) {
        p->PopState();
        throw;
    }
    p->PopState();
    return result;
}

} // namespace

TStringsCodeDesigner::TStringsCodeDesigner(TComponent *AOwner) : TCodeDesigner(AOwner) {}

TStringsCodeDesigner::~TStringsCodeDesigner() = default;

// ---------------------------------------------------------------- the text

void TStringsCodeDesigner::SetStrings(TStrings *Value) { FStrings = Value; }

void TStringsCodeDesigner::SetLink(TPersistent *Value)
{
    if (Value == FLink)
        return;
    // Only components send free notices. A link that is a plain TPersistent must be unset before
    // it is destroyed.
    if (auto *old = dynamic_cast<TComponent *>(FLink))
        old->RemoveFreeNotification(this);
    FLink = Value;
    if (auto *c = dynamic_cast<TComponent *>(Value))
        c->FreeNotification(this);
    RefreshStrings();
}

void TStringsCodeDesigner::SetPropName(const QString &Value)
{
    if (Value == FPropName)
        return;
    FPropName = Value;
    RefreshStrings();
}

// Follows Link and PropName to the string list. Without a link the strings are cleared, but a link
// whose property is missing or not a string list leaves them as they were. Both setters call this,
// so the two can be set in either order.
void TStringsCodeDesigner::RefreshStrings()
{
    if (!FLink) {
        FStrings = nullptr;
        return;
    }
    const TPropInfo *prop = GetPropInfo(FLink, FPropName);
    if (!prop || prop->PropType->Kind != tkClass)
        return;
    if (auto *list = dynamic_cast<TStrings *>(GetObjectProp(FLink, prop)))
        FStrings = list;
}

void TStringsCodeDesigner::Notification(TComponent *AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent && static_cast<TPersistent *>(AComponent) == FLink)
        SetLink(nullptr);
    if (Operation == opRemove && AComponent == FParser)
        FParser = nullptr;
}

QString TStringsCodeDesigner::Line(int Index) const
{
    // An index out of range, or no list at all, reads as an empty line.
    return FStrings && Index >= 0 && Index < FStrings->Count() ? FStrings->Get(Index) : QString();
}

// Column is 0-based. The line is edited as a copy and put back, so FStrings must be set and
// LineIndex must exist.
void TStringsCodeDesigner::ReplaceAt(int LineIndex, int Column, int Length, const QString &Text)
{
    QString s = Line(LineIndex);
    s.replace(Column, Length, Text);
    FStrings->Put(LineIndex, s);
}

// ---------------------------------------------------------------- the parser

TStringsParser *TStringsCodeDesigner::GetParser()
{
    if (!FParser) {
        // Made on first use: the language's class is known only once the designer is whole.
        if (TClass cls = GetSyntaxParserClass()) {
            TComponent *made = cls->CreateComponent(this);
            FParser = dynamic_cast<TStringsParser *>(made);
            if (!FParser) {
                made->Free();
                throw EComponentError(QStringLiteral("%1 is not a line parser").arg(cls->ClassName()));
            }
        } else {
            // AbstractError does not return, so FParser is set from here on.
            AbstractError();
        }
    }
    // Done on every call: the list may have been replaced since, and positions from before an edit
    // no longer fit the text.
    FParser->SetStrings(FStrings);
    FParser->ResetParser();
    return FParser;
}

TStringsParser *TStringsCodeDesigner::GetSyntaxParser()
{
    // Unlike GetParser, this leaves the position of an existing parser alone.
    if (!FParser)
        GetParser();
    return FParser;
}

QPoint TStringsCodeDesigner::TokenPoint() const { return QPoint(FParser->GetTokenCharPos() + 1, FParser->LinePos); }

bool TStringsCodeDesigner::TokenTextIs(const QString &Text, Qt::CaseSensitivity Cs) const
{
    return FParser->TokenString().compare(Text, Cs) == 0;
}

// ---------------------------------------------------------------- finding methods

QString TStringsCodeDesigner::GetMethodName()
{
    // Reads the name ahead, so the parser stays on the header word.
    return LookAhead(FParser, [this] { return ScanMethodName(); });
}

QString TStringsCodeDesigner::ScanMethodName() { return FParser->NextValidTokenStr(); }

// Continues from the current token and tests it before moving on, so a header the parser already
// stands on is not missed. Point is the header word, not the name.
bool TStringsCodeDesigner::ScanForMethodStart(const QString &Name, QPoint &Point)
{
    for (;;) {
        if (FParser->Token() == tokResWord && IsMethodStart() && IdentsEqual(GetMethodName(), Name)) {
            Point = TokenPoint();
            return true;
        }
        if (FParser->NextToken() == tokEOF)
            return false;
    }
}

bool TStringsCodeDesigner::FindMethodStart(const QString &Name, QPoint &Point)
{
    GetParser();
    SkipToMethods();
    return ScanForMethodStart(Name, Point);
}

bool TStringsCodeDesigner::FindMethod(const QString &Name, QPoint &Point)
{
    if (!FindMethodStart(Name, Point))
        return false;
    // Steps from the header word to the next valid token, which is taken as the name. The parser
    // stays there.
    FParser->NextValidToken();
    Point = TokenPoint();
    return true;
}

bool TStringsCodeDesigner::MethodExists(const QString &Name)
{
    QPoint p;
    return FindMethodStart(Name, p);
}

// Starts on a header and finds where the routine closes. End.x is the column just past the last
// token, so it can be used as an exclusive bound. The result is false when no body begins or it
// never closes. The parser is left moved, so callers that still need the header go through
// LookAhead.
bool TStringsCodeDesigner::FindMethodExtent(QPoint &End, bool &Empty)
{
    TStringsParser *p = FParser;
    const int headerLine = p->LinePos;
    if (p->Token() == tokResWord && IsMethodStart())
        ScanMethodName();
    if (BodyAfterHeaderLine()) {
        // Everything else on the header line belongs to the header.
        for (;;) {
            // Peeks first and consumes a token only if it is still on the header line, so the
            // first token of the next line is left to be counted as body.
            p->PushState();
            const qint32 t = p->NextToken();
            const int line = p->LinePos;
            p->PopState();
            if (t == tokEOF || line > headerLine)
                break;
            p->NextToken();
        }
    } else {
        // Skips the parameter list, so that nothing inside the parentheses is tested as the start
        // of the body.
        if (p->NextValidToken() == tokWhiteChar && p->IsTokenChar(QLatin1Char('(')))
            while (p->Token() != tokEOF && !p->IsTokenChar(QLatin1Char(')')))
                p->NextToken();
        while (!IsBlockBegin(true)) {
            if (p->NextToken() == tokEOF)
                return false;
            // Another header before any body: this one has none here.
            if (p->Token() == tokResWord && IsMethodStart())
                return false;
        }
    }
    int depth = 1;
    // Starts at -1 so that the closing token is not counted. If the end follows the header
    // directly, one token is read and count is 0, meaning empty; one token in between makes it 1.
    int count = -1;
    bool ended = false;
    while (depth > 0) {
        ++count;
        if (p->NextToken() == tokEOF)
            break;
        // A nested block raises depth from 1 to 2, and its end brings it back to 1 without
        // finishing. A method end finishes at any depth.
        switch (IsBlockEnd()) {
        case TBlockEnd::Block:
            ended = --depth == 0;
            break;
        case TBlockEnd::Method:
            ended = true;
            depth = 0;
            break;
        default:
            if (IsBlockBegin(false))
                ++depth;
        }
    }
    // The text ran out before the routine closed.
    if (!ended)
        return false;
    End = QPoint(p->GetCharPos(), p->LinePos);
    Empty = count == 0;
    // Looks at the token after the end, which the language may count as part of it; End then moves
    // past that token. At the end of the text there is nothing to check and the routine counts as
    // closed.
    p->PushState();
    p->NextValidToken();
    const TAfterEnd after = p->Token() != tokEOF ? TokenAfterEnd() : TAfterEnd::NotPart;
    if (after == TAfterEnd::Part)
        End = QPoint(p->GetCharPos(), p->LinePos);
    p->PopState();
    return after != TAfterEnd::NotClosing;
}

// The result tells whether the method is empty, not whether its end was found. An unclosed method
// gets the end of the text as its end, for example (7, 9) for ten lines with seven characters in
// the last, and never counts as empty.
bool TStringsCodeDesigner::GetMethodEnd(QPoint &Point)
{
    bool empty = false;
    if (FindMethodExtent(Point, empty))
        return empty;
    // Not closed before the end of the text.
    const int last = FStrings ? FStrings->Count() - 1 : -1;
    Point = QPoint(last >= 0 ? int(Line(last).size()) : 0, qMax(last, 0));
    return false;
}

bool TStringsCodeDesigner::IsMethodEmpty()
{
    QPoint end;
    // The parser must stand on the method's header, as FindMethodStart leaves it.
    return LookAhead(FParser, [&] { return GetMethodEnd(end); });
}

// Gives 1 when the method is missing, 0 when it is empty and 2 when it has a body.
int TStringsCodeDesigner::GetMethodState(const QString &Name)
{
    QPoint p;
    if (!FindMethodStart(Name, p))
        return 1;
    return IsMethodEmpty() ? 0 : 2;
}

void TStringsCodeDesigner::ShowMethod(const QString &Name)
{
    QPoint p;
    if (FindMethodStart(Name, p))
        ShowSource(0, GetMethodStart(p.y()));
}

void TStringsCodeDesigner::GetMethods(const TEventTypeDesc *TypeData, TStrings &List)
{
    TStringsParser *p = GetParser();
    // Names are compared without case; a set keeps a unit of thousands of routines linear.
    QSet<QString> listed;
    // Names the caller already put in List count as listed and are not added twice.
    for (int i = 0; i < List.Count(); ++i)
        listed.insert(List[i].toCaseFolded());
    while (p->NextToken() != tokEOF) {
        if (p->Token() != tokResWord || !IsMethodStart())
            continue;
        const QString name = GetMethodName();
        if (!IsValidIdent(name))
            continue;
        if (TypeData) {
            // Comes before the duplicate check, so a name whose first declaration does not match
            // can still be listed through a later one that does.
            if (!LookAhead(p, [&] { return IsEqualDeclaration(*TypeData); }))
                continue;
        }
        if (!listed.contains(name.toCaseFolded())) {
            listed.insert(name.toCaseFolded());
            List.Add(name);
        }
    }
}

// ---------------------------------------------------------------- editing methods

void TStringsCodeDesigner::GetMethodTemplate(const QString &Name, const TEventTypeDesc *, TStrings &List)
{
    // The text comes entirely from the event handler; Name and TypeData add nothing by themselves
    // here.
    TGetMethodCodeProc::Call(OnGetMethodCode, this, Name, &List);
}

void TStringsCodeDesigner::CreateMethod(const QString &Name, const TEventTypeDesc *TypeData)
{
    TStringList lines;
    GetMethodTemplate(Name, TypeData, lines);
    FStrings->BeginUpdate();
    // A blank line separates the new method from the text, unless the last line is already blank.
    if (FStrings->Count() > 0 && !Line(FStrings->Count() - 1).isEmpty())
        FStrings->Add(QString());
    FStrings->AddStrings(lines);
    FStrings->EndUpdate();
    // The last line but one. After ten lines, a blank one and a three-line template there are 14
    // lines, and 12 is the 0-based index of the template's middle line.
    ShowSource(0, FStrings->Count() - 2);
}

void TStringsCodeDesigner::RenameMethod(const QString &OldName, const QString &NewName)
{
    QPoint p;
    // Only the name in the declaration changes, not its uses. The column from FindMethod is
    // 1-based, hence the minus one, and the name found differs from OldName at most in case, so
    // the lengths agree.
    if (FindMethod(OldName, p))
        ReplaceAt(p.y(), p.x() - 1, int(OldName.size()), NewName);
}

bool TStringsCodeDesigner::MethodBounds(QPoint &Start, QPoint &End)
{
    // 0-based, unlike TokenPoint, because DeleteRange uses it directly as a string index.
    Start = QPoint(FParser->GetTokenCharPos(), FParser->LinePos);
    bool empty = false;
    return LookAhead(FParser, [&] { return FindMethodExtent(End, empty); });
}

void TStringsCodeDesigner::DeleteMethod(const QString &Name)
{
    QPoint p;
    if (Name.isEmpty() || !FindMethodStart(Name, p))
        return;
    QPoint start, end;
    // A method whose end is not in the text is left whole: what follows it is not its own.
    if (MethodBounds(start, end))
        DeleteMethodAt(Name, start, end);
}

void TStringsCodeDesigner::DeleteMethodAt(const QString &, QPoint Start, QPoint End) { DeleteRange(Start, End); }

void TStringsCodeDesigner::DeleteRange(QPoint Start, QPoint End)
{
    FStrings->BeginUpdate();
    if (Start.y() == End.y()) {
        QString s = Line(Start.y());
        s.remove(Start.x(), End.x() - Start.x());
        FStrings->Put(Start.y(), s);
    } else {
        // Both remainders are read before any line is changed or removed.
        const QString head = Line(Start.y()).left(Start.x());
        const QString tail = Line(End.y()).mid(End.x());
        if (tail.trimmed().isEmpty())
            FStrings->Delete(End.y());
        else
            FStrings->Put(End.y(), tail);
        for (int i = End.y() - 1; i > Start.y(); --i)
            FStrings->Delete(i);
        if (head.trimmed().isEmpty())
            FStrings->Delete(Start.y());
        else
            FStrings->Put(Start.y(), head);
    }
    FStrings->EndUpdate();
}

// Deletes at most one method, because the edit makes the parser's position useless. True asks the
// caller to rewind and scan again.
bool TStringsCodeDesigner::DoDeleteEmptyMethods()
{
    TStringsParser *p = FParser;
    for (;;) {
        if (p->Token() == tokResWord && IsMethodStart()) {
            const QString name = GetMethodName();
            QPoint start, end;
            bool empty = false;
            // Looking ahead keeps the parser on the header, so the start can be read from it
            // below, or the scan can go on from it if the method stays.
            const bool found = LookAhead(p, [&] { return FindMethodExtent(end, empty); });
            if (found && empty) {
                start = QPoint(p->GetTokenCharPos(), p->LinePos);
                DeleteMethodAt(name, start, end);
                return true;
            }
        }
        if (p->NextToken() == tokEOF)
            return false;
    }
}

void TStringsCodeDesigner::DeleteEmptyMethods()
{
    if (!FStrings)
        return;
    // Starts over from the top after each deletion and stops when a whole pass finds no empty
    // method.
    do {
        GetParser();
        SkipToMethods();
    } while (DoDeleteEmptyMethods());
}

// ---------------------------------------------------------------- identifiers and units

bool TStringsCodeDesigner::ValidIdentifier(const QString &Ident)
{
    if (Ident.isEmpty() || !IsFirstIdentChar(Ident[0].unicode()))
        return false;
    for (QChar c : Ident)
        if (!IsOtherIdentChar(c.unicode()))
            return false;
    // This rewinds the shared parser, so a check made in the middle of a scan loses the scan's
    // position.
    GetParser();
    return !FParser->FindResWord(Ident);
}

bool TStringsCodeDesigner::IdentsEqual(const QString &A, const QString &B) const
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

QString TStringsCodeDesigner::GetUseUnitString() { return GetComment() + QStringLiteral("USEUNIT "); }

void TStringsCodeDesigner::GetUsedUnits(TStrings &List, bool)
{
    const QString prefix = GetUseUnitString();
    const int n = FStrings ? FStrings->Count() : 0;
    for (int i = 0; i < n; ++i) {
        const QString line = FStrings->Get(i);
        // The directive must begin in the first column and match in case.
        if (!line.startsWith(prefix))
            continue;
        // Trimming is needed because UseUnits writes a second space after the one that already
        // ends the prefix.
        const QString rest = line.mid(prefix.size()).trimmed();
        int len = 0;
        while (len < rest.size() && IsUnitNameChar(rest[len]))
            ++len;
        if (len > 0)
            List.Add(rest.left(len));
    }
}

void TStringsCodeDesigner::FilterUsedUnits(const QStringList &Names, QStringList &Result, bool InterfaceSection)
{
    TStringList current;
    GetUsedUnits(current, InterfaceSection);
    const QStringList used = current.ToStringList();
    // Drops names in use and repeats within Names, both without regard to case: "A" and "a"
    // together add only "A".
    for (const QString &name : Names)
        if (!ContainsNoCase(used, name) && !ContainsNoCase(Result, name))
            Result.append(name);
}

void TStringsCodeDesigner::UseUnits(const QStringList &Names, bool InterfaceSection)
{
    QStringList added;
    FilterUsedUnits(Names, added, InterfaceSection);
    const QString prefix = GetUseUnitString();
    // Each line goes to the top, so the names end up in reverse order: adding A and B leaves B on
    // the first line and A on the second.
    for (const QString &name : added)
        FStrings->Insert(0, prefix + QLatin1Char(' ') + name);
}

// ---------------------------------------------------------------- rules without a base

bool TStringsCodeDesigner::IsMethodStart() { AbstractError(); }
// No value is returned in these stubs because AbstractError does not come back.
bool TStringsCodeDesigner::IsEqualDeclaration(const TEventTypeDesc &) { AbstractError(); }
int TStringsCodeDesigner::GetMethodStart(int) { AbstractError(); }
QString TStringsCodeDesigner::GetComment() { AbstractError(); }
bool TStringsCodeDesigner::IsBlockBegin(bool) { AbstractError(); }
TBlockEnd TStringsCodeDesigner::IsBlockEnd() { AbstractError(); }

} // namespace vel
