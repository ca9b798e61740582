#pragma once
// The code editor's templates by script language: a name to type, a description for the
// picker and the code put in its place ("|" marks where the caret goes).
#include <QList>
#include <QString>

namespace vel {

struct TCodeTemplate {
    QString Name;
    QString Description;
    QString Code;
};

// Adds a template of the language (names compare without case); one of the same name is
// replaced.
void RegisterCodeTemplate(const QString &Language, const TCodeTemplate &Template);
// Removes the language's template of that name; false when there was none.
bool UnregisterCodeTemplate(const QString &Language, const QString &Name);
// The language's templates in registration order.
QList<TCodeTemplate> CodeTemplates(const QString &Language);

// The code without its caret mark, and where the caret goes (-1 without a mark).
QString TemplateCodeText(const TCodeTemplate &Template, int *CaretPos = nullptr);

} // namespace vel
