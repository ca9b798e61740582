// The text of a compile error with its line and column.
#include "engine/pcode/CompilerHost.h"

namespace vel {

QString CompileErrorText(const QString &message, qint32 line, qint32 column)
{
    return Format(QStringLiteral("Синтаксическая ошибка в строке: %d столбце: %d\r\n%s"), {line, column, message});
}

} // namespace vel
