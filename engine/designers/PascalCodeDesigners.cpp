// TUnitCodeDesigner (a unit's uses clauses) and TDelphiCodeDesigner (a form module's methods
// qualified by its class, the class declaration kept in step).
#include "engine/designers/PascalCodeDesigners.h"
#include "engine/parsers/LanguageParsers.h"
#include <QHash>
#include <algorithm>
#include <mutex>

namespace vel {

// Edits Pascal source held as a list of lines: a token parser finds the places and line edits
// change them. TUnitCodeDesigner handles the unit name and uses clauses; TDelphiCodeDesigner adds
// the methods and class declaration of the module owner, whose class is BuildClassName of its
// name. The parser is shared: GetParser starts a scan from the top, while GetSyntaxParser reads on
// from where a find method stopped. Points hold the column in x and the line in y, and edits can
// make them stale, so positions are looked up again or applied in a careful order.
VEL_PUBLISHED(TUnitCodeDesigner) {}
VEL_PUBLISHED(TDelphiCodeDesigner) {}

namespace {

// Reserved words of the Pascal-like word list, by number.
constexpr qint32 rwAsm = 5, rwBegin = 8, rwCase = 10, rwClass = 12, rwEnd = 26, rwFunction = 38,
                 rwImplementation = 41, rwInterface = 47, rwProcedure = 67, rwRecord = 76, rwTry = 93,
                 rwType = 94, rwUnit = 95, rwUses = 97;

// Line length at which UseUnits starts a new line. Text already in the clause is not rewrapped.
constexpr int MaxUsesLine = 80;

bool Before(QPoint A, QPoint B) { return A.y() < B.y() || (A.y() == B.y() && A.x() < B.x()); }

// The line's first word, upper-cased ("PROCEDURE" of "  procedure X;").
QString FirstWordUpper(const QString &Line)
{
    // A blank line, or one that starts with some other character, gives an empty word and so
    // matches no keyword.
    const QString t = Line.trimmed();
    int n = 0;
    while (n < t.size() && IsOtherIdentChar(t[n].unicode()))
        ++n;
    return t.left(n).toUpper();
}

// A run of neighbouring parameters that share one type and one modifier, as in "X, Y: Integer".
struct TParamGroup {
    quint8 Flags;
    QString TypeName;
    QStringList Names;
};

// Only neighbours are merged, since parameter order is part of the signature. X: Integer, Y:
// Integer, S: string, Z: Integer gives three groups: X and Y, S, Z.
QList<TParamGroup> GroupParams(const TEventTypeDesc &TypeData)
{
    QList<TParamGroup> groups;
    for (const TDesignParam &p : TypeData.Params) {
        if (!groups.isEmpty() && groups.last().Flags == p.Flags && SameText(groups.last().TypeName, p.TypeName))
            groups.last().Names << p.Name;
        else
            groups.append({p.Flags, p.TypeName, {p.Name}});
    }
    return groups;
}

// Writes the list without its parentheses, such as "X, Y: Integer; var S: string". With
// NamesAsHash it becomes "#, #: Integer; var #: string", so declarations that differ only in
// parameter names compare equal.
QString ParamText(const TEventTypeDesc &TypeData, bool NamesAsHash)
{
    QStringList parts;
    for (const TParamGroup &g : GroupParams(TypeData)) {
        QString prefix;
        // At most one modifier is written; if several flags are set, var wins over const and const
        // over out.
        if (g.Flags & dpVar)
            prefix = QStringLiteral("var ");
        else if (g.Flags & dpConst)
            prefix = QStringLiteral("const ");
        else if (g.Flags & dpOut)
            prefix = QStringLiteral("out ");
        QStringList names = g.Names;
        if (NamesAsHash)
            names.fill(QStringLiteral("#"));
        const QString type = (g.Flags & dpArray ? QStringLiteral("Array of ") : QString()) + g.TypeName;
        parts << prefix + names.join(QStringLiteral(", ")) + QStringLiteral(": ") + type;
    }
    return parts.join(QStringLiteral("; "));
}

QString WithoutBlanks(QString S)
{
    S.removeIf([](QChar c) { return c.isSpace(); });
    return S;
}

// Units may be touched only while Lock is held; the functions below take it for each access.
struct TClassUnits {
    std::mutex Lock;
    QHash<QString, QString> Units;  // lower-case class name -> unit
};

TClassUnits &ClassUnits()
{
    // C++ runs this initialiser once even with several threads, so filling the table takes no
    // lock. The object is never deleted, which keeps it usable while other statics are destroyed
    // at exit.
    static TClassUnits *units = [] {
        auto *u = new TClassUnits;
        static const char *const known[][2] = {
            {"TButton", "StdCtrls"},     {"TEdit", "StdCtrls"},        {"TLabel", "StdCtrls"},
            {"TMemo", "StdCtrls"},       {"TCheckBox", "StdCtrls"},    {"TRadioButton", "StdCtrls"},
            {"TListBox", "StdCtrls"},    {"TComboBox", "StdCtrls"},    {"TGroupBox", "StdCtrls"},
            {"TScrollBar", "StdCtrls"},  {"TPanel", "ExtCtrls"},       {"TImage", "ExtCtrls"},
            {"TTimer", "ExtCtrls"},      {"TBevel", "ExtCtrls"},       {"TShape", "ExtCtrls"},
            {"TSplitter", "ExtCtrls"},   {"TRadioGroup", "ExtCtrls"},  {"TPaintBox", "ExtCtrls"},
            {"TMainMenu", "Menus"},      {"TPopupMenu", "Menus"},      {"TMenuItem", "Menus"},
            {"TBitBtn", "Buttons"},      {"TSpeedButton", "Buttons"},  {"TStringGrid", "Grids"},
            {"TDrawGrid", "Grids"},      {"TPageControl", "ComCtrls"}, {"TTabSheet", "ComCtrls"},
            {"TStatusBar", "ComCtrls"},  {"TToolBar", "ComCtrls"},     {"TToolButton", "ComCtrls"},
            {"TTreeView", "ComCtrls"},   {"TListView", "ComCtrls"},    {"TProgressBar", "ComCtrls"},
            {"TTrackBar", "ComCtrls"},   {"TActionList", "ActnList"},  {"TAction", "ActnList"},
            {"TOpenDialog", "Dialogs"},  {"TSaveDialog", "Dialogs"},   {"TFontDialog", "Dialogs"},
            {"TColorDialog", "Dialogs"}, {"TImageList", "ImgList"},    {"TDataSource", "DB"},
            {"TDCScripter", "Dcscript"}, {"TForm", "Forms"},           {"TDataModule", "Classes"}};
        for (const auto &k : known)
            u->Units.insert(QString::fromLatin1(k[0]).toLower(), QString::fromLatin1(k[1]));
        return u;
    }();
    return *units;
}

} // namespace

QString BuildClassName(const QString &Name) { return ClassPrefix + Name; }

void RegisterClassUnit(const QString &ClassName, const QString &UnitName)
{
    std::lock_guard lock(ClassUnits().Lock);
    // A later registration for the same class replaces the earlier one, including an entry of the
    // built-in table.
    ClassUnits().Units.insert(ClassName.toLower(), UnitName);
}

QString ClassUnitName(TClass Class)
{
    std::lock_guard lock(ClassUnits().Lock);
    // Climbs from the class to its ancestors until one is registered, so an unregistered
    // descendant of TButton gives StdCtrls. An empty result means that no class in the chain is
    // known.
    for (TClass c = Class; c; c = c->ClassParent()) {
        const auto it = ClassUnits().Units.constFind(c->ClassName().toLower());
        if (it != ClassUnits().Units.cend())
            return it.value();
    }
    return {};
}

// ---------------------------------------------------------------- TUnitCodeDesigner

TClass TUnitCodeDesigner::GetSyntaxParserClass() { return TDelphiParser::StaticClass(); }

// Leaves the parser on the word it found, so callers can read on from there. Point is left
// untouched when the word is missing.
bool TUnitCodeDesigner::FindResWord(qint32 Id, QPoint &Point, int FromLine)
{
    TStringsParser *p = GetParser();
    if (FromLine > 0)
        p->SetLinePos(FromLine);
    while (p->NextToken() != tokEOF) {
        if (p->IsTokenResWord(Id)) {
            Point = QPoint(p->GetTokenCharPos(), p->LinePos);
            return true;
        }
    }
    return false;
}

// Ends with the search for uses itself, so on success the parser stands on that word. GetUsedUnits
// and UseUnits depend on this to read the clause.
bool TUnitCodeDesigner::FindUses(QPoint &Point, bool InterfaceSection)
{
    QPoint i, m;
    const bool hasInterface = FindResWord(rwInterface, i);
    const bool hasImplementation = FindResWord(rwImplementation, m);
    // The search starts at the line of the implementation keyword, which skips the clause of the
    // interface section.
    if (!InterfaceSection)
        return hasInterface && hasImplementation && FindResWord(rwUses, Point, m.y());
    if (!FindResWord(rwUses, Point))
        return false;
    // The first uses in the text has to lie between the two keywords. A missing keyword sets no
    // bound, so a text without sections still has its clause found.
    return (!hasInterface || Before(i, Point)) && (!hasImplementation || Before(Point, m));
}

void TUnitCodeDesigner::GetUsedUnits(TStrings &List, bool InterfaceSection)
{
    // Cleared before the search, so a unit without the clause gives an empty list and not the old
    // contents.
    List.Clear();
    QPoint at;
    if (!FindUses(at, InterfaceSection))
        return;
    TStringsParser *p = GetSyntaxParser();
    while (p->NextValidToken() != tokEOF && !p->IsTokenChar(QLatin1Char(';')))
        if (!p->IsTokenChar(QLatin1Char(',')))
            List.Add(p->TokenString());
}

void TUnitCodeDesigner::UseUnits(const QStringList &Names, bool InterfaceSection)
{
    QStringList added;
    FilterUsedUnits(Names, added, InterfaceSection);
    // Nothing left to add means the text is not touched at all.
    if (added.isEmpty())
        return;
    TStrings *s = GetStrings();
    int target = -1;
    QString text, after;
    QPoint at;
    if (FindUses(at, InterfaceSection)) {
        TStringsParser *p = GetSyntaxParser();
        while (p->NextValidToken() != tokEOF && !p->IsTokenChar(QLatin1Char(';'))) {
        }
        // A clause without its ';' is not ours to extend.
        if (p->Token() == tokEOF)
            return;
        target = p->LinePos;
        const QString line = Line(target);
        // The closing semicolon becomes a comma and the new names follow it. What stood behind the
        // semicolon, such as a comment, is kept in after and put back at the end.
        text = line.left(p->GetTokenCharPos()) + QLatin1Char(',');
        after = line.mid(p->GetTokenCharPos() + 1);
    } else {
        QPoint key;
        // Without the section keyword, or with no line below it, there is no place for a new
        // clause and the text stays as it is.
        if (!FindResWord(InterfaceSection ? rwInterface : rwImplementation, key) || key.y() >= s->Count() - 1)
            return;
        s->Insert(key.y() + 1, QStringLiteral("uses"));
        // This empty line under uses is the one that the loop below fills.
        s->Insert(key.y() + 2, QString());
        target = key.y() + 2;
        text = QStringLiteral("  ");
    }
    s->BeginUpdate();
    for (const QString &name : added) {
        // The extra 1 is the comma or semicolon after the name: 69 characters plus a name of 10
        // make 80 and fit, while 70 make 81 and start a new line. The blank after the comma is not
        // counted.
        if (name.size() + text.size() + 1 > MaxUsesLine) {
            s->Put(target, text);
            s->Insert(target + 1, QString());
            ++target;
            text = QStringLiteral("  ");
        }
        text += name + QStringLiteral(", ");
    }
    // Each name was added with a comma behind it, so the last comma is the one that has to close
    // the clause.
    text[text.lastIndexOf(QLatin1Char(','))] = QLatin1Char(';');
    s->Put(target, text + after);
    s->EndUpdate();
}

void TUnitCodeDesigner::FillWithTemplate(const QString &ModuleName, bool)
{
    GetStrings()->SetText(
        QStringLiteral("unit %1;\r\n\r\ninterface\r\n\r\nimplementation\r\n\r\nend.\r\n").arg(ModuleName));
}

void TUnitCodeDesigner::RenameModule(const QString &OldName, const QString &NewName)
{
    // Compared with case, so a rename that changes only the casing is still written.
    if (OldName == NewName)
        return;
    QPoint at;
    if (!FindResWord(rwUnit, at))
        return;
    TStringsParser *p = GetSyntaxParser();
    if (p->NextValidToken() == tokEOF)
        return;
    // The length comes from the name standing in the text, so it is replaced whole even if OldName
    // differs from it.
    ReplaceAt(p->LinePos, p->GetTokenCharPos(), int(p->TokenString().size()), NewName);
}

QString TUnitCodeDesigner::TypeToString(int TypeCode)
{
    // The order of entries carries the meaning: TypeCodeName gets the bare table and the code, so
    // inserting or moving an entry would shift the names of the codes after it.
    static const char *const names[] = {
        "",         "",           "Smallint", "Integer",  "Single",    "Double",   "Currency",  "TDateTime",
        "WideString", "IDispatch", "HResult",  "WordBool", "OleVariant", "IUnknown", "Currency", "",
        "Shortint", "Byte",       "Word",     "LongWord", "Int64",     "Int64",    "Integer",   "Cardinal",
        "",         "HResult",    "Pointer",  "PSafeArray", "Pointer", "Pointer",  "PChar",     "PWideChar"};
    return TypeCodeName(names, TypeCode);
}

// ---------------------------------------------------------------- TDelphiCodeDesigner: rules

bool TDelphiCodeDesigner::IsMethodStart()
{
    // Callers such as FindMethod first check that the token is a reserved word, then use this to
    // tell a method header from other keywords.
    const qint32 id = GetSyntaxParser()->ResWordID();
    return id == rwProcedure || id == rwFunction;
}

QString TDelphiCodeDesigner::ScanMethodName()
{
    TStringsParser *p = GetSyntaxParser();
    QString name = p->NextValidTokenStr();
    // The class is stripped only when it is the owner's: TForm1.Button1Click gives Button1Click
    // for Form1. For a method of another class the class name itself is returned, so it is not
    // mistaken for one of the owner's methods.
    if (ModuleOwner() && SameText(name, BuildClassName(ModuleOwner()->Name())) &&
        p->PeekValidTokenStr() == QLatin1String(".")) {
        p->NextValidToken();
        name = p->NextValidTokenStr();
    }
    return name;
}

// With Body set, asks whether the token opens the method's own body; otherwise whether it opens
// any nested level. case, try and record count there because each has its own end, which would
// otherwise be taken for the end of the method.
bool TDelphiCodeDesigner::IsBlockBegin(bool Body)
{
    TStringsParser *p = GetSyntaxParser();
    if (p->Token() != tokResWord)
        return false;
    const qint32 id = p->ResWordID();
    if (Body)
        return id == rwBegin || id == rwAsm;
    // Every construct that closes with end opens a level.
    return id == rwBegin || id == rwCase || id == rwTry || id == rwRecord || id == rwAsm;
}

TBlockEnd TDelphiCodeDesigner::IsBlockEnd() { return GetSyntaxParser()->IsTokenResWord(rwEnd) ? TBlockEnd::Block : TBlockEnd::None; }

TAfterEnd TDelphiCodeDesigner::TokenAfterEnd()
{
    TStringsParser *p = GetSyntaxParser();
    if (p->IsTokenChar(QLatin1Char(';')))
        return TAfterEnd::Part;
    // "end." closes the unit: the method itself never closed.
    return p->IsTokenChar(QLatin1Char('.')) ? TAfterEnd::NotClosing : TAfterEnd::NotPart;
}

void TDelphiCodeDesigner::SkipToMethods()
{
    // A failed search has run to the end of the text, so the parser is restarted and the whole
    // text is scanned for methods.
    if (!GetSyntaxParser()->SkipToResWord(rwImplementation))
        GetParser();
}

// Expects the parser on the procedure or function keyword and compares only the parameter list.
// The list is rebuilt in the shape of ComparisonForm: "(Sender: TObject; var Key: Char)" becomes
// "#:TObject;var#:Char" once blanks are removed.
bool TDelphiCodeDesigner::IsEqualDeclaration(const TEventTypeDesc &TypeData)
{
    TStringsParser *p = GetSyntaxParser();
    p->NextValidToken();
    // A qualified header has two more tokens to pass, the dot and the method name behind the
    // class.
    if (p->PeekValidTokenStr() == QLatin1String(".")) {
        p->NextValidToken();
        p->NextValidToken();
    }
    if (p->NextValidToken() == tokEOF)
        return false;
    // A header without parentheses can match only an event that takes no parameters.
    if (!p->IsTokenChar(QLatin1Char('(')))
        return TypeData.ParamCount() == 0;
    QString form;
    bool inType = false;
    while (p->NextValidToken() != tokEOF && !p->IsTokenChar(QLatin1Char(')'))) {
        if (p->IsTokenChar(QLatin1Char(':'))) {
            form += QStringLiteral(": ");
            inType = true;
        } else if (p->IsTokenChar(QLatin1Char(';'))) {
            form += QStringLiteral("; ");
            inType = false;
        } else if (p->IsTokenChar(QLatin1Char(','))) {
            // Before the colon a symbol is a parameter name and becomes a hash; after it, the
            // symbol is part of the type and is kept. Reserved words such as var are kept in both
            // places.
            form += QStringLiteral(", ");
        } else if (inType || p->Token() != tokSymbol) {
            form += p->TokenString() + QLatin1Char(' ');
        } else {
            form += QLatin1Char('#');
        }
    }
    if (p->Token() == tokEOF)
        return false;
    // Blanks are the writer's choice; the tokens decide.
    return SameText(WithoutBlanks(form), WithoutBlanks(ComparisonForm(TypeData)));
}

// ---------------------------------------------------------------- TDelphiCodeDesigner: methods

bool TDelphiCodeDesigner::FindMethod(const QString &Name, QPoint &Point)
{
    QPoint decl;
    // Runs before GetParser because it moves the shared parser. Its answer sets the rule: with a
    // class declaration in the text only headers qualified by that class match, without one the
    // method name alone decides.
    const bool hasDecl = GetOwnerTypeDesc(decl);
    const QString cls = ModuleOwner() ? BuildClassName(ModuleOwner()->Name()) : QString();
    TStringsParser *p = GetParser();
    SkipToMethods();
    for (;;) {
        if (p->Token() == tokResWord && IsMethodStart()) {
            // The name is read ahead and the state then restored, so the scan goes on from the
            // keyword whether or not it matched.
            p->PushState();
            QString name = p->NextValidTokenStr();
            QPoint at = TokenPoint();
            const QString first = name;
            const bool qualified = p->PeekValidTokenStr() == QLatin1String(".");
            if (qualified) {
                p->NextValidToken();
                name = p->NextValidTokenStr();
                at = TokenPoint();
            }
            p->PopState();
            const bool match = hasDecl ? qualified && SameText(first, cls) && IdentsEqual(name, Name)
                                       : IdentsEqual(name, Name);
            if (match) {
                Point = at;
                return true;
            }
        }
        if (p->NextToken() == tokEOF)
            return false;
    }
}

QString TDelphiCodeDesigner::ComparisonForm(const TEventTypeDesc &TypeData) { return ParamText(TypeData, true); }

// Gives the header line, such as "procedure TForm1.Button1Click(Sender: TObject);" for the
// implementation, or the same without the class for the declaration. Null TypeData makes a
// procedure without parameters.
QString TDelphiCodeDesigner::CreateEventName(const QString &Name, const TEventTypeDesc *TypeData, bool Qualified)
{
    const bool isFunction = TypeData && TypeData->IsFunction();
    QString s = isFunction ? QStringLiteral("function ") : QStringLiteral("procedure ");
    // The dot is added before the prefix, so Form1 becomes "TForm1." in one call.
    if (Qualified && ModuleOwner() && !ModuleOwner()->Name().isEmpty())
        s += BuildClassName(ModuleOwner()->Name() + QLatin1Char('.'));
    s += Name;
    if (TypeData && TypeData->ParamCount() > 0)
        s += QLatin1Char('(') + ParamText(*TypeData, false) + QLatin1Char(')');
    if (isFunction)
        s += QStringLiteral(": ") + TypeData->ResultType;
    return s + QLatin1Char(';');
}

void TDelphiCodeDesigner::GetMethodTemplate(const QString &Name, const TEventTypeDesc *TypeData, TStrings &List)
{
    List.Add(CreateEventName(Name, TypeData, true));
    List.Add(QStringLiteral("begin"));
    // CreateMethod looks for an empty line directly below begin to place the caret, so these two
    // lines belong together.
    List.Add(QString());
    List.Add(QStringLiteral("end;"));
    List.Add(QString());
    TStringsCodeDesigner::GetMethodTemplate(Name, TypeData, List);
}

// Returns the line of the end that closes the unit, or -1. The dot is only peeked at, so the
// parser stays on the end whose line is returned.
int TDelphiCodeDesigner::SkipToFinalEnd()
{
    TStringsParser *p = GetParser();
    while (p->NextToken() != tokEOF)
        if (p->IsTokenResWord(rwEnd) && p->PeekValidTokenStr() == QLatin1String("."))
            return p->LinePos;
    return -1;
}

void TDelphiCodeDesigner::CreateMethod(const QString &Name, const TEventTypeDesc *TypeData)
{
    TStrings *s = GetStrings();
    s->BeginUpdate();
    // The declaration goes in first because it sits above the final end and moves it down.
    // SkipToFinalEnd scans afresh afterwards, so its line number already includes the new line.
    InsertMethodInTypeDesc(Name, TypeData);
    int e = SkipToFinalEnd();
    TStringList lines;
    GetMethodTemplate(Name, TypeData, lines);
    // The caret goes into the new body: the template's first empty line after "begin".
    int body = lines.Count() - 1;
    for (int i = 1; i < lines.Count(); ++i)
        if (lines.Get(i).trimmed().isEmpty() &&
            lines.Get(i - 1).trimmed().compare(QLatin1String("begin"), Qt::CaseInsensitive) == 0) {
            body = i;
            break;
        }
    int start;
    if (e < 0) {
        // No final "end.": the method goes to the end of the text.
        if (s->Count() > 0 && !Line(s->Count() - 1).isEmpty())
            s->Add(QString());
        start = s->Count();
        s->AddStrings(lines);
    } else {
        // Separates the method from the text above. Advancing e puts the method below the blank
        // line and keeps start correct.
        if (e > 0 && !Line(e - 1).isEmpty())
            s->Insert(e++, QString());
        for (int i = 0; i < lines.Count(); ++i)
            s->Insert(e + i, lines.Get(i));
        start = e;
    }
    s->EndUpdate();
    ShowSource(0, start + body);
}

void TDelphiCodeDesigner::RenameMethod(const QString &OldName, const QString &NewName)
{
    TStringsCodeDesigner::RenameMethod(OldName, NewName);
    QPoint decl;
    // The match ignores case but not length, so replacing as many characters as OldName has covers
    // exactly the declared name.
    if (FindMethodInTypeDesc(OldName, decl))
        ReplaceAt(decl.y(), decl.x(), int(OldName.size()), NewName);
}

void TDelphiCodeDesigner::DeleteMethodAt(const QString &Name, QPoint Start, QPoint End)
{
    TStrings *s = GetStrings();
    s->BeginUpdate();
    // Start and End hold only for the text as passed in. The class declaration lies above the
    // method, so deleting its line first would shift both points.
    DeleteRange(Start, End);
    QPoint decl;
    if (FindMethodInTypeDesc(Name, decl))
        s->Delete(decl.y());
    // At most one empty line stays before the final "end.".
    const int e = SkipToFinalEnd();
    for (int i = e - 1; i >= 1 && Line(i).trimmed().isEmpty() && Line(i - 1).trimmed().isEmpty(); --i)
        s->Delete(i);
    s->EndUpdate();
}

// ---------------------------------------------------------------- TDelphiCodeDesigner: the class declaration

bool TDelphiCodeDesigner::GetOwnerTypeDesc(QPoint &Point)
{
    // Finds the owner's class declaration in the interface section and gives the point of the
    // class name. On success the parser is back on that name, and GetOwnerCompsDesc counts tokens
    // from there.
    if (!ModuleOwner() || !GetStrings())
        return false;
    const QString cls = BuildClassName(ModuleOwner()->Name());
    TStringsParser *p = GetParser();
    if (!p->SkipToResWord(rwInterface))
        return false;
    p->NextToken();
    if (!p->SkipToResWord(rwType))
        return false;
    while (p->NextToken() != tokEOF) {
        if (p->IsTokenResWord(rwImplementation))
            return false;
        if (p->Token() != tokSymbol || !SameText(p->TokenString(), cls))
            continue;
        const QPoint at(p->GetTokenCharPos(), p->LinePos);
        p->PushState();
        // Accepts only the form "TForm1 = class(TForm)" with a single ancestor. A forward
        // declaration "TForm1 = class;" fails the test and the scan goes on to the full one.
        const bool isDecl = p->NextValidToken() != tokEOF && p->IsTokenChar(QLatin1Char('=')) &&
                            p->NextValidToken() == tokResWord && p->IsTokenResWord(rwClass) &&
                            p->NextValidToken() != tokEOF && p->IsTokenChar(QLatin1Char('(')) &&
                            p->NextValidToken() == tokSymbol && p->NextValidToken() != tokEOF &&
                            p->IsTokenChar(QLatin1Char(')'));
        p->PopState();
        if (isDecl) {
            Point = at;
            return true;
        }
    }
    return false;
}

int TDelphiCodeDesigner::GetOwnerCompsDesc()
{
    QPoint at;
    if (!GetOwnerTypeDesc(at))
        return -1;
    TStringsParser *p = GetSyntaxParser();
    // Five tokens follow the class name in the accepted form: =, class, (, the ancestor and ). The
    // sixth is the first token of the body, and its line is returned; in an empty class that is
    // the line of end.
    for (int i = 0; i < 6; ++i)
        if (p->NextValidToken() == tokEOF)
            return -1;
    return p->LinePos;
}

// Gives the number of lines when no end is found. Callers that insert compare the result with
// Count first, so nothing is written past the text.
int TDelphiCodeDesigner::ClassBodyEnd(int FirstLine) const
{
    const int n = GetStrings()->Count();
    for (int i = FirstLine; i < n; ++i)
        if (FirstWordUpper(Line(i)) == QLatin1String("END"))
            return i;
    return n;
}

void TDelphiCodeDesigner::InsertMethodInTypeDesc(const QString &Name, const TEventTypeDesc *TypeData)
{
    const int first = GetOwnerCompsDesc();
    if (first < 0)
        return;
    const int end = ClassBodyEnd(first);
    // The declaration goes above the private line, or above end if there is none, so it lands in
    // the part of the class that precedes private.
    int at = end;
    for (int i = first; i < end; ++i)
        if (Line(i).trimmed().compare(QLatin1String("PRIVATE"), Qt::CaseInsensitive) == 0) {
            at = i;
            break;
        }
    if (at < GetStrings()->Count())
        GetStrings()->Insert(at, QStringLiteral("    ") + CreateEventName(Name, TypeData, false));
}

void TDelphiCodeDesigner::InsertComponent(TComponent *Component, const QString &Name)
{
    if (!Component || Component == ModuleOwner())
        return;
    const int first = GetOwnerCompsDesc();
    if (first < 0)
        return;
    const int end = ClassBodyEnd(first);
    int at = end;
    for (int i = first; i < end; ++i) {
        const QString word = FirstWordUpper(Line(i));
        // Pascal wants fields ahead of methods within a section, so the first method line also
        // ends the search for a place.
        if (word == QLatin1String("PRIVATE") || word.startsWith(QLatin1String("FUNCTION")) ||
            word.startsWith(QLatin1String("PROCEDURE"))) {
            at = i;
            break;
        }
    }
    if (at < GetStrings()->Count())
        GetStrings()->Insert(at, QStringLiteral("    %1: %2;")
                                     .arg(Name.isEmpty() ? Component->Name() : Name, Component->ClassName()));
}

int TDelphiCodeDesigner::GetCompStringIndex(TComponent *Component)
{
    const int first = GetOwnerCompsDesc();
    if (first < 0 || !Component)
        return -1;
    // The whole line has to read like the one InsertComponent writes, apart from case and outer
    // blanks. A field declared together with others, as in "A, B: TButton;", gives -1.
    const QString decl = QStringLiteral("%1: %2;").arg(Component->Name(), Component->ClassName());
    const int end = ClassBodyEnd(first);
    for (int i = first; i < end; ++i) {
        const QString t = Line(i).trimmed();
        if (t.compare(QLatin1String("PRIVATE"), Qt::CaseInsensitive) == 0)
            break;
        if (SameText(t, decl))
            return i;
    }
    return -1;
}

void TDelphiCodeDesigner::DeleteComponent(TComponent *Component)
{
    const int i = GetCompStringIndex(Component);
    if (i >= 0)
        GetStrings()->Delete(i);
}

// Finds the line by the component's current name, so it has to be called before the component
// itself is renamed. The owner appears in more places than one line and goes to RenameOwner.
void TDelphiCodeDesigner::RenameComponent(TComponent *Component, const QString &NewName)
{
    if (!Component)
        return;
    if (Component == ModuleOwner()) {
        RenameOwner(NewName);
        return;
    }
    const int i = GetCompStringIndex(Component);
    if (i < 0)
        return;
    const QString line = Line(i);
    qsizetype indent = 0;
    while (indent < line.size() && line[indent].isSpace())
        ++indent;
    // The declaration is written anew behind the old indentation, which keeps the line aligned
    // with its neighbours.
    GetStrings()->Put(i, line.left(indent) + QStringLiteral("%1: %2;").arg(NewName, Component->ClassName()));
}

void TDelphiCodeDesigner::RenameOwner(const QString &NewName)
{
    if (!ModuleOwner())
        return;
    // The old name comes from the owner itself, so the owner must not have taken NewName yet. All
    // places are collected first and edited afterwards, because the parser scans need unchanged
    // text.
    const QString old = ModuleOwner()->Name();
    const QString cls = BuildClassName(old);
    const int prefix = int(ClassPrefix.size());
    QList<QPoint> edits;  // (column of the old name, line)

    QPoint decl;
    // Only the part behind the class prefix is replaced: for TForm1 the edit starts at Form1, so
    // the prefix stays in the text.
    if (GetOwnerTypeDesc(decl))
        edits << QPoint(decl.x() + prefix, decl.y());

    // The form variable: "Form1: TForm1" in the interface section.
    TStringsParser *p = GetParser();
    if (p->SkipToResWord(rwInterface)) {
        while (p->NextToken() != tokEOF && !p->IsTokenResWord(rwImplementation)) {
            if (p->Token() != tokSymbol || !SameText(p->TokenString(), old))
                continue;
            const QPoint var(p->GetTokenCharPos(), p->LinePos);
            // Looks ahead for the colon and the class name, then returns, so another use of the
            // same identifier is passed over without losing the scan position.
            p->PushState();
            const bool isVar = p->NextValidToken() != tokEOF && p->IsTokenChar(QLatin1Char(':')) &&
                               p->NextValidToken() == tokSymbol && SameText(p->TokenString(), cls);
            const QPoint type(p->GetTokenCharPos() + prefix, p->LinePos);
            p->PopState();
            if (isVar)
                edits << var << type;
        }
    }

    // Method headers qualified by the class.
    p = GetParser();
    // Scans the whole text; headers inside the class declaration carry no class name and so are
    // not collected.
    while (p->NextToken() != tokEOF) {
        if (p->Token() != tokResWord || !IsMethodStart())
            continue;
        p->PushState();
        const bool qualified = p->NextValidToken() == tokSymbol && SameText(p->TokenString(), cls) &&
                               p->PeekValidTokenStr() == QLatin1String(".");
        const QPoint at(p->GetTokenCharPos() + prefix, p->LinePos);
        p->PopState();
        if (qualified)
            edits << at;
    }

    // Right to left, so earlier positions on a line stay valid.
    std::sort(edits.begin(), edits.end(), [](QPoint a, QPoint b) { return Before(b, a); });
    edits.erase(std::unique(edits.begin(), edits.end()), edits.end());
    GetStrings()->BeginUpdate();
    for (const QPoint &e : edits)
        ReplaceAt(e.y(), e.x(), int(old.size()), NewName);
    GetStrings()->EndUpdate();
}

// Works on lines, not tokens, and looks only at the part of the class above private. The scan runs
// on after a match, so the last of several equal names gives the point.
bool TDelphiCodeDesigner::FindMethodInTypeDesc(const QString &Name, QPoint &Point)
{
    const int first = GetOwnerCompsDesc();
    if (first < 0)
        return false;
    const int end = ClassBodyEnd(first);
    bool found = false;
    for (int i = first; i < end; ++i) {
        const QString line = Line(i);
        const QString word = FirstWordUpper(line);
        if (word == QLatin1String("PRIVATE"))
            break;
        if (word != QLatin1String("PROCEDURE") && word != QLatin1String("FUNCTION"))
            continue;
        // Column just behind the keyword: in "    procedure Click;" the indent of 4 plus 9 letters
        // gives 13. Skipping the blank moves c to 14, where the name starts with n = 5.
        int c = int(line.indexOf(line.trimmed())) + int(word.size());
        while (c < line.size() && line[c].isSpace())
            ++c;
        int n = 0;
        while (c + n < line.size() && IsOtherIdentChar(line[c + n].unicode()))
            ++n;
        if (n > 0 && IdentsEqual(line.mid(c, n), Name)) {
            Point = QPoint(c, i);
            found = true;
        }
    }
    return found;
}

void TDelphiCodeDesigner::FillWithTemplate(const QString &ModuleName, bool Flag)
{
    TComponent *owner = ModuleOwner();
    // Without an owner there is no class to declare, so the plain unit is used. With one, Flag
    // chooses between the fixed skeleton below and code that lists the owner's components.
    if (!owner) {
        TUnitCodeDesigner::FillWithTemplate(ModuleName, Flag);
        return;
    }
    if (!Flag) {
        GetStrings()->SetText(GenerateCodeForComp(owner, ModuleName));
        return;
    }
    GetStrings()->SetText(
        QStringLiteral("unit %1;\r\n\r\ninterface\r\n\r\nuses\r\n  Windows, Messages, SysUtils, Classes, Graphics, "
                       "Controls, Forms, Dialogs;\r\n\r\ntype\r\n  T%2 = class(%3)\r\n  private\r\n    { Private "
                       "declarations }\r\n  public\r\n    { Public declarations }\r\n  end;\r\n\r\nvar\r\n  %4: "
                       "T%5;\r\n\r\nimplementation\r\n\r\n{$R *.DFM}\r\n\r\nend.\r\n")
            .arg(ModuleName, owner->Name(), owner->ClassName(), owner->Name(), owner->Name()));
}

// ---------------------------------------------------------------- a unit for a form

QString GenerateCodeForComp(TComponent *Component, const QString &UnitName)
{
    // These units are listed whatever the form holds; the loop below adds a component's unit only
    // if it is known and not yet present.
    QStringList units = {QStringLiteral("Windows"),  QStringLiteral("Messages"), QStringLiteral("SysUtils"),
                         QStringLiteral("Classes"),  QStringLiteral("Graphics"), QStringLiteral("Controls"),
                         QStringLiteral("Forms"),    QStringLiteral("Dialogs")};
    QString decls;
    for (TComponent *c : Component->ComponentList()) {
        const QString unit = ClassUnitName(ClassOf(c));
        if (!unit.isEmpty() && !units.contains(unit, Qt::CaseInsensitive))
            units << unit;
        decls += QStringLiteral("    %1: %2;\r\n").arg(c->Name(), c->ClassName());
    }
    QString uses;
    int running = 0;
    for (int i = 0; i < units.size(); ++i) {
        if (i > 0)
            uses += QStringLiteral(", ");
        // Each name counts its length plus 2 for the comma and blank. The first seven units add up
        // to 65, so the line breaks before Dialogs.
        if (running > 60) {
            uses += QStringLiteral("\r\n     ");
            running = 0;
        }
        uses += units[i];
        running += int(units[i].size()) + 2;
    }
    // The field lines in %5 bring their own line ends, so a form without components leaves no gap
    // there. All values go into one arg call, which keeps a percent sign inside a value from being
    // taken for a placeholder.
    return QStringLiteral("unit %1;\r\n\r\ninterface\r\n\r\nuses %2;\r\n\r\ntype\r\n  %3 = class(%4)\r\n%5  "
                          "private\r\n    {private declarations}\r\n  protected\r\n    {protected declarations}\r\n  "
                          "public\r\n    {public declarations}\r\n  end;\r\n\r\nvar\r\n  %6: %7;\r\n\r\n"
                          "implementation\r\n\r\n{$R *.DFM}\r\n\r\nend.")
        .arg(UnitName, uses, BuildClassName(Component->Name()), Component->ClassName(), decls, Component->Name(),
             BuildClassName(Component->Name()));
}

} // namespace vel
