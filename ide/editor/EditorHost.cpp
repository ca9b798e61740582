// The working defaults of what the script editor asks of the main window and the debugger's lists.
#include "ide/editor/EditorHost.h"
#include "project/model/KRDebugInfo.h"
#include "project/model/ProjectItem.h"

namespace vel {

bool EditorHost::CanEvaluate() const
{
    return bool(EvalFunc);
}

void EditorHost::Evaluate(const QString &Expression, std::function<void(const QString &)> Done)
{
    QString value;
    if (EvalFunc)
        EvalFunc(Expression, 0, value);
    Done(value);
}

TBreakPoint *EditorHost::AddBreakPointAtLine(TProjectItem *Item, int Line)
{
    TBreakPoint *bp = Item->BreakPoints()->Add(Line);
    bp->Enabled = true;
    bp->Break = true;
    bp->SetPassCount(0);
    bp->Condition.clear();
    return bp;
}

void EditorHost::RemoveBreakPointAtLine(TProjectItem *Item, int Line)
{
    delete Item->BreakPoints()->BreakPointByLine(Line);
}

void EditorHost::RefreshBreakPointLine(TProjectItem *Item, int Line) {}

} // namespace vel
