// The table of error numbers with their English and Russian texts, chosen by the language the
// user chose, else by the system's message language, and the error sources.
#include "platform/vbscript/VbsErrors.h"
#include "platform/rtl/UserLanguage.h"
#include <QHash>

namespace vel::vbs {

namespace {

// Supplies the wording of script errors: the description and the source name, each in one of two
// languages. VbsErrorText finds a row by number and takes the column VbsRussianTexts picks; the
// two source functions ask the same question, so description and source agree. EVbsError's
// constructor calls them when it gets no text of its own, which fixes the language at the moment
// the error is built. The English column is decoded as Latin-1 and the Russian one as UTF-8, so a
// new row has to keep to that. The remaining functions sort numbers: a failure HRESULT into a
// script error number, and a number into compile or run-time.
struct TErrorText {
    int32_t Number;
    const char *English;
    const char *Russian; // as the language's engine gives it on a Russian system
};

// The one table of numbers and texts.
constexpr TErrorText ErrorTexts[] = {
    {5, "Invalid procedure call or argument", "Недопустимый вызов или аргумент процедуры"},
    {6, "Overflow", "Переполнение"},
    {7, "Out of memory", "Недостаточно памяти"},
    {9, "Subscript out of range", "Индекс вне диапазона"},
    {10, "This array is fixed or temporarily locked", "Массив фиксирован или временно заблокирован"},
    {11, "Division by zero", "Деление на ноль"},
    {13, "Type mismatch", "Несоответствие типа"},
    {14, "Out of string space", "Недостаточно памяти для строк"},
    {28, "Out of stack space", "Недостаточно места в стеке"},
    {35, "Sub or Function not defined", "Sub или Function не определена"},
    {51, "Internal error", "Внутренняя ошибка"},
    {91, "Object variable not set", "Переменная объекта не задана"},
    {92, "For loop not initialized", "Цикл For не инициализирован"},
    {94, "Invalid use of Null", "Недопустимое использование Null"},
    {52, "Bad file name or number", "Недопустимое имя или номер файла"},
    {53, "File not found", "Файл не найден"},
    {54, "Bad file mode", "Неверный режим файла"},
    {58, "File already exists", "Файл уже существует"},
    {61, "Disk full", "Диск заполнен"},
    {62, "Input past end of file", "Ввод за пределами конца файла"},
    {67, "Too many files", "Слишком много файлов"},
    {68, "Device unavailable", "Устройство недоступно"},
    {70, "Permission denied", "Отказано в разрешении"},
    {71, "Disk not ready", "Диск не готов"},
    {74, "Can't rename with different drive", "Невозможно переименование с другим диском"},
    {75, "Path/File access error", "Ошибка доступа к пути/файлу"},
    {76, "Path not found", "Путь не найден"},
    {424, "Object required", "Требуется объект"},
    {429, "ActiveX component can't create object", "Невозможно создание объекта сервером программирования объектов"},
    {438, "Object doesn't support this property or method", "Объект не поддерживает это свойство или метод"},
    {445, "Object doesn't support this action", "Объект не поддерживает это действие"},
    {449, "Argument not optional", "Аргумент не является необязательным"},
    {450, "Wrong number of arguments or invalid property assignment",
     "Неверное число аргументов или недопустимое присвоение значения свойства"},
    {451, "Object not a collection", "Объект не является семейством"},
    {457, "This key is already associated with an element of this collection",
     "Этот ключ уже связан с элементом этого семейства"},
    {500, "Variable is undefined", "Переменная не определена"},
    {501, "Illegal assignment", "Недопустимое присваивание"},
    {506, "Class not defined", "Класс не определен"},
    {507, "An exception occurred", "Произошла исключительная ситуация"},
    {5017, "Syntax error in regular expression", "Синтаксическая ошибка в регулярном выражении"},
    {5020, "Expected ')' in regular expression", "Ожидается ')' в регулярном выражении"},
    {32811, "Element not found", "Элемент не найден"},
    {1002, "Syntax error", "Синтаксическая ошибка"},
    {1003, "Expected ':'", "Ожидается ':'"},
    {1005, "Expected '('", "Ожидается '('"},
    {1006, "Expected ')'", "Ожидается ')'"},
    {1010, "Expected identifier", "Ожидается идентификатор"},
    {1011, "Expected '='", "Ожидается '='"},
    {1012, "Expected 'If'", "Ожидается 'If'"},
    {1013, "Expected 'To'", "Ожидается 'To'"},
    {1014, "Expected 'End'", "Ожидается 'End'"},
    {1015, "Expected 'Function'", "Ожидается 'Function'"},
    {1016, "Expected 'Sub'", "Ожидается 'Sub'"},
    {1017, "Expected 'Then'", "Ожидается 'Then'"},
    {1018, "Expected 'Wend'", "Ожидается 'Wend'"},
    {1019, "Expected 'Loop'", "Ожидается 'Loop'"},
    {1020, "Expected 'Next'", "Ожидается 'Next'"},
    {1021, "Expected 'Case'", "Ожидается 'Case'"},
    {1022, "Expected 'Select'", "Ожидается 'Select'"},
    {1023, "Expected expression", "Ожидается выражение"},
    {1024, "Expected statement", "Ожидается оператор"},
    {1025, "Expected end of statement", "Ожидается конец оператора"},
    {1026, "Expected integer constant", "Ожидается целочисленная константа"},
    {1027, "Expected 'While' or 'Until'", "Ожидается 'While' или 'Until'"},
    {1029, "Expected 'With'", "Ожидается 'With'"},
    {1031, "Invalid number", "Недопустимое число"},
    {1032, "Invalid character", "Недопустимый символ"},
    {1033, "Unterminated string constant", "Незавершенная строковая константа"},
    {1037, "Invalid use of 'Me' keyword", "Недопустимое использование ключевого слова 'Me'"},
    {1038, "'loop' without 'do'", "'loop' без 'do'"},
    {1039, "Invalid 'exit' statement", "Недопустимый оператор 'exit'"},
    {1040, "Invalid 'for' loop control variable", "Недопустимая управляющая переменная цикла 'for'"},
    {1041, "Name redefined", "Имя переопределено"},
    {1044, "Cannot use parentheses when calling a Sub", "Нельзя использовать скобки при вызове Sub"},
    {1045, "Expected literal constant", "Ожидается литеральная константа"},
    {1046, "Expected 'In'", "Ожидается 'In'"},
    {1047, "Expected 'Class'", "Ожидается 'Class'"},
    {1050, "Expected 'Property'", "Ожидается 'Property'"},
    {1052, "Cannot have multiple default property/method in a Class",
     "Класс не может иметь несколько свойств или методов по умолчанию"},
    {1053, "Class initialize or terminate do not have arguments",
     "Для инициализации или завершения класса не задаются аргументы"},
    {1055, "Unexpected 'Next'", "Непредвиденный 'Next'"},
    {0x7FFF0001, "The script was stopped", "Сценарий остановлен"},
};

} // namespace

// Worked out afresh on each call and kept nowhere, so a change of language shows in the next error
// raised. The low ten bits of a language id are the primary language, whatever the country: 0x0419
// & 0x3FF is 0x19, Russian, while 0x0409 leaves 0x09 and gives English. A choice of 0 means none
// was made, and the environment decides.
bool VbsRussianTexts()
{
    // The language chosen in the settings wins, as for every other text of the interface.
    if (const quint16 chosen = ChosenLanguage())
        return (chosen & 0x3FF) == 0x19;
    // The locale of messages as the C library reads it: LC_ALL, else LC_MESSAGES, else LANG.
    QByteArray locale;
    // The first variable that is not empty ends the search even when it names another language:
    // LC_ALL=C with LANG=ru_RU.UTF-8 gives English. One that is set but empty is passed over.
    for (const char *var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (locale = qgetenv(var); !locale.isEmpty())
            break;
    // A test of the prefix, so "ru" and "ru_RU.UTF-8" both pass. With none of the variables set
    // the string is empty and the answer is English.
    return locale.startsWith("ru");
}

// A number without a row still gets a text, the general one, so the result can go straight into an
// error's description: 11 gives "Division by zero", 12 gives "Unknown runtime error".
QString VbsErrorText(int32_t number)
{
    // Built once, at the first call; the language guarantees that threads arriving together wait
    // for it. The values point into ErrorTexts, which lives as long as the program, so they stay
    // valid.
    static const QHash<int32_t, const TErrorText *> texts = [] {
        QHash<int32_t, const TErrorText *> h;
        // The rows need no order in the table, but their numbers must differ: inserting a number
        // again replaces the earlier row.
        for (const TErrorText &e : ErrorTexts)
            h.insert(e.Number, &e);
        return h;
    }();
    const bool russian = VbsRussianTexts();
    // For an absent number value() gives a null pointer, which leads to the general text below.
    if (const TErrorText *e = texts.value(number))
        return russian ? QString::fromUtf8(e->Russian) : QString::fromLatin1(e->English);
    return russian ? QStringLiteral("Неизвестная ошибка выполнения") : QStringLiteral("Unknown runtime error");
}

// Goes with the numbers IsCompileError turns down; EVbsError chooses between this and the compile
// source.
QString VbsRuntimeErrorSource()
{
    return VbsRussianTexts() ? QStringLiteral("Ошибка выполнения Microsoft VBScript")
                             : QStringLiteral("Microsoft VBScript runtime error");
}

QString VbsCompileErrorSource()
{
    return VbsRussianTexts() ? QStringLiteral("Ошибка компиляции Microsoft VBScript")
                             : QStringLiteral("Microsoft VBScript compilation error");
}

// The switch works on the unsigned value because the labels lie above the range of int32_t. What
// has no case here goes on to VbsNumberOfHResult: 0x800A000D comes back as 13, while 0x80004005
// belongs to another facility and comes back unchanged, as a negative number.
int32_t VbsNumberOfFailure(int32_t hr)
{
    switch (uint32_t(hr)) {
    case 0x8007000Eu: return vbeOutOfMemory; // E_OUTOFMEMORY
    case 0x80070057u: return vbeInvalidCall; // E_INVALIDARG
    default: return VbsNumberOfHResult(hr);
    }
}

// Tells the phase of an error by its number alone. The compile errors in use run from 1002 to
// 1055; 507, 5017 and the number of a stopped script fall outside. A new compile error needs a
// number from 1000 to 1099, or EVbsError labels it with the run-time source.
bool IsCompileError(int32_t number)
{
    return number >= 1000 && number < 1100;
}

} // namespace vel::vbs
