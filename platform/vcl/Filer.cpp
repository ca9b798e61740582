#include "platform/vcl/Filer.h"

namespace vel {

// The reader and writer land in the next step; until then a component cannot be streamed.
void TReader::ReadData(TComponent *)
{
    throw EReadError(QStringLiteral("Component streams are not available yet"));
}

void TWriter::WriteData(TComponent *)
{
    throw EWriteError(QStringLiteral("Component streams are not available yet"));
}

} // namespace vel
