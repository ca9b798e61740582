// The interface-part extractor: a unit's interface written to its .int file, one file or a whole
// folder.
#include "engine/parsers/ModuleParser.h"
#include "engine/parsers/SourceText.h"
#include "engine/parsers/SourceUtils.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace vel {

namespace {

// Copies the start of a unit, up to its "implementation" word, to a .INT file beside it.
// CreateIntFile tokenizes the decoded text to find the cut, then writes that part of the raw
// bytes, so the source's encoding is kept; CreateINTsForDir does this for each .pas file of one
// folder. The number is the word's index in kDelphiWords and must follow any change to that table.
constexpr qint32 ID_implementation = 41;

QString IntFileName(const QString &fileName)
{
    const QFileInfo fi(fileName);
    // "Main.pas" gives "Main.INT" and "a.b.pas" gives "a.b.INT"; only the last suffix is replaced.
    const QString base = fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName();
    return fi.dir().filePath(base + QStringLiteral(".INT"));
}

} // namespace

void CreateIntFile(const QString &fileName)
{
    const QString target = IntFileName(fileName);
    // A unit named *.INT would be replaced by its own interface part.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(fileName).absoluteFilePath())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\": it is the file being read").arg(target));
    QByteArray raw;
    const TSourceText source = LoadSourceFile(fileName, &raw);
    TModuleParser p;
    p.SetLinePtr(source.Text);
    const QChar *start = p.SourcePtr();
    qsizetype chars = 0;
    while (p.NextValidToken() != tokEOF)
        if (p.IsTokenResWord(ID_implementation)) {
            chars = p.SourcePtr() - start;
            break;
        }
    // Opened only after the scan, so an exception while reading leaves an existing target
    // untouched.
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(target, out.errorString()));
    // The scan counts characters and the file holds bytes, which differ in a multi-byte encoding,
    // hence ByteLength. A unit without the word leaves chars at 0 and gets an empty file.
    const QByteArray part = raw.left(chars ? source.ByteLength(chars) : 0);
    if (out.write(part) != part.size())
        throw EWriteError(QStringLiteral("Stream write error: %1").arg(target));
}

void CreateINTsForDir(const QString &folder)
{
    QDir dir(folder);
    QTextStream console(stdout);
    for (const QFileInfo &fi : dir.entryInfoList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name)) {
        // The path is printed after its file is written; an exception ends the run, leaving the
        // later names undone.
        CreateIntFile(fi.absoluteFilePath());
        console << fi.absoluteFilePath() << '\n';
    }
}

} // namespace vel
