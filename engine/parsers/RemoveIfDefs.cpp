// The conditional-compilation remover: a source with the IFDEF branches of the given defines kept
// and the others taken out, from text or from a file.
#include "engine/parsers/SourceUtils.h"

namespace vel {

namespace {

void FillList(TSortedStrings<> &list, const QString &text)
{
    list.Clear();
    for (const QString &s : text.split(u';', Qt::SkipEmptyParts))
        if (!s.trimmed().isEmpty())
            list.Add(s.trimmed());
}

// Blanks come out as tokens so the spacing of the source is kept; directives
// take effect; strings are not told apart from other text.
void SetRemoverSyntax(TDCIncludeParser &p)
{
    p.ClearParserStates();
    p.InitCommon();
    const TByteSet visible = TByteSet::Visible();
    p.RegisterProc({psNormal}, TByteSet::Of(" "), &TCustomDCParser::ParseWhiteChar);
    p.RegisterProc({psNormal}, TByteSet::Of("{"), &TCustomDCParser::ParseComment);
    p.RegisterProc({psComment}, visible, &TCustomDCParser::ParseComment);
    p.RegisterProc({psNormal}, TByteSet::IdentStart(), &TCustomDCParser::ParseIdentifier);
    p.RegisterProc({psNormal}, TByteSet::Of("("), &TCustomDCParser::ParseComplexComment);
    p.RegisterProc({psNormal}, TByteSet::Of("/"), &TCustomDCParser::ParseCComment);
    p.RegisterProc({psComment2}, visible, &TCustomDCParser::ParseComplexCommentEnd);
    p.InitEolState(psComment2);
    p.InitEolState(psComment);
}

} // namespace

QString DCRemoveIfDefsEx(const QString &source, const QString &defines, const QString &ignoreDefines,
                         const QString &unitPaths, bool isFile, const TDCIncludeParser::TDCFileConfirm &handler)
{
    TDCIncludeParser p;
    SetRemoverSyntax(p);
    p.OnFileConfirm = handler;
    FillList(p.Defines(), defines);
    FillList(p.IgnoreDefines(), ignoreDefines);
    p.LoadUnitPaths(unitPaths);
    if (isFile) {
        p.ParsedFileName = source;
        p.SetLinePtr(QString());
        p.AddIncludeFile(source, true);
    } else {
        p.SetLinePtr(source);
    }
    // A new line starts wherever the line or the text being read changes, so
    // the first line of an include is not glued to the line before it.
    QString out;
    qint32 lastLine = p.LinePos;
    int lastText = p.IncludeBufferCount();
    do {
        if (p.LinePos != lastLine || p.IncludeBufferCount() != lastText) {
            out += QStringLiteral("\r\n");
            lastLine = p.LinePos;
            lastText = p.IncludeBufferCount();
        }
        out += p.TokenString();
    } while (p.NextValidToken() != tokEOF);
    return out;
}

QString DCRemoveIfDefs(const QString &source, const QString &defines, const QString &ignoreDefines,
                       const QString &unitPaths, bool isFile)
{
    return DCRemoveIfDefsEx(source, defines, ignoreDefines, unitPaths, isFile, {});
}

QString LoadAndParseIfDefs(const QString &fileName, const QString &defines, const QString &ignoreDefines,
                           const QString &unitPaths)
{
    return DCRemoveIfDefs(fileName, defines, ignoreDefines, unitPaths, true);
}

} // namespace vel
