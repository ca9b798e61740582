// The code editor's templates by language, registered and found by name.
#include "project/model/CodeTemplates.h"
#include <QHash>
#include <QMutex>

namespace vel {

namespace {

// Keeps one process-wide table of templates, keyed by upper-cased language, with a list per
// language that preserves registration order. The functions that register, remove and list take
// the table's lock for their whole run, so they can be called from several threads. Expanding a
// template's text works on its argument alone.
struct TTemplateTable {
    QMutex Lock;
    QHash<QString, QList<TCodeTemplate>> ByLanguage;  // the language upper-cased
};

// Built on first use, so registration during static initialisation finds it ready.
TTemplateTable &Table()
{
    static TTemplateTable table;
    return table;
}

// The caller must hold the lock while it uses the list and the returned index.
qsizetype FindTemplate(const QList<TCodeTemplate> &List, const QString &Name)
{
    for (qsizetype i = 0; i < List.size(); ++i)
        if (List[i].Name.compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

void RegisterCodeTemplate(const QString &Language, const TCodeTemplate &Template)
{
    TTemplateTable &t = Table();
    QMutexLocker lock(&t.Lock);
    QList<TCodeTemplate> &list = t.ByLanguage[Language.toUpper()];
    const qsizetype at = FindTemplate(list, Template.Name);
    // Replacing in place keeps the template's position in the list.
    if (at >= 0)
        list[at] = Template;
    else
        list.append(Template);
}

bool UnregisterCodeTemplate(const QString &Language, const QString &Name)
{
    TTemplateTable &t = Table();
    QMutexLocker lock(&t.Lock);
    auto it = t.ByLanguage.find(Language.toUpper());
    if (it == t.ByLanguage.end())
        return false;
    const qsizetype at = FindTemplate(*it, Name);
    if (at < 0)
        return false;
    it->removeAt(at);
    if (it->isEmpty())
        t.ByLanguage.erase(it);
    return true;
}

QList<TCodeTemplate> CodeTemplates(const QString &Language)
{
    TTemplateTable &t = Table();
    QMutexLocker lock(&t.Lock);
    // Returns a list of its own, which stays valid after the lock is released.
    return t.ByLanguage.value(Language.toUpper());
}

// Only the first mark is removed: "a|b|c" gives "ab|c" with the caret at 1.
QString TemplateCodeText(const TCodeTemplate &Template, int *CaretPos)
{
    const qsizetype at = Template.Code.indexOf(QLatin1Char('|'));
    if (CaretPos)
        *CaretPos = int(at);
    if (at < 0)
        return Template.Code;
    QString text = Template.Code;
    text.remove(at, 1);
    return text;
}

} // namespace vel
