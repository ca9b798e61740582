#pragma once
// An error dropped on purpose: a catch block that neither rethrows nor reports says so
// through DropError with its reason, and the drop is logged under the category
// "vel.dropped" at info level, off unless QT_LOGGING_RULES="vel.dropped.info=true".
// A drop that a person or an operator should hear about (a handle let go without the
// server, settings that could not be written) is logged as a warning instead.
#include <QLoggingCategory>
#include <QString>
#include <exception>

namespace vel {

Q_DECLARE_LOGGING_CATEGORY(lcDroppedError)

enum class TDropKind {
    Expected,   // the failure is one of the answers (no such value, no such item)
    Noteworthy, // something did not happen that should have; logged as a warning
};

// Call only inside a catch block: the message of the exception being handled joins the entry.
// Where the call stands comes from the compiler's builtins as default arguments (what
// std::source_location holds; clang 14 with this standard library has no source_location).
void DropError(const char *Why, TDropKind Kind = TDropKind::Expected, const char *File = __builtin_FILE(),
               int Line = __builtin_LINE(), const char *Function = __builtin_FUNCTION());

// The message of an exception: the system's own by their message, any other by what().
QString ExceptionText(const std::exception &e);
// The same of a caught exception ("unknown error" for one that is no std::exception); by
// default of the one being handled.
QString ExceptionText(std::exception_ptr Error = std::current_exception());

} // namespace vel
