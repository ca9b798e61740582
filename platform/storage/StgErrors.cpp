// The texts of the storage status codes, and StgCheck / StgError that raise them.
#include "platform/storage/StgErrors.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UserLanguage.h"

namespace vel {

// Maps storage status codes to text in the user's language and turns failures into exceptions.
// StgErrorMessage picks the text by code and passes codes outside its list on to HResultMessage.
// StgError appends the name of the file or element concerned and throws, and StgCheck calls it
// only for failing codes, so a call can be wrapped in StgCheck and its result still used. Nothing
// here keeps state of its own.
QString StgErrorMessage(HRESULT hr)
{
    // In the user's language, as the rest of the interface.
    const auto text = [](const char *Russian, const char *Ukrainian, const char *English) {
        // All three parameters have the same type, so swapped languages would still compile: every
        // call must keep the order Russian, Ukrainian, English.
        return UserLanguageText(Russian, Ukrainian, English);
    };
    switch (hr) {
    case STG_E_INVALIDFUNCTION:
        return text("Недопустимая функция хранилища.", "Неприпустима функція сховища.",
                    "The storage function is not valid.");
    case STG_E_FILENOTFOUND:
        return text("Файл или элемент не найден.", "Файл або елемент не знайдено.",
                    "The file or element could not be found.");
    case STG_E_PATHNOTFOUND: return text("Путь не найден.", "Шлях не знайдено.", "The path could not be found.");
    case STG_E_TOOMANYOPENFILES:
        return text("Открыто слишком много файлов.", "Відкрито забагато файлів.", "There are too many open files.");
    case STG_E_ACCESSDENIED: return text("Отказано в доступе.", "Відмовлено в доступі.", "Access denied.");
    case STG_E_INVALIDHANDLE:
        return text("Недопустимый дескриптор хранилища.", "Неприпустимий дескриптор сховища.",
                    "The storage handle is not valid.");
    case STG_E_INSUFFICIENTMEMORY:
        return text("Недостаточно памяти для выполнения операции.", "Недостатньо пам'яті для виконання операції.",
                    "There is not enough memory for the operation.");
    case STG_E_INVALIDPOINTER:
        return text("Недопустимый указатель.", "Неприпустимий покажчик.", "Invalid pointer error.");
    case STG_E_NOMOREFILES:
        return text("Больше нет элементов.", "Більше немає елементів.", "There are no more entries to return.");
    case STG_E_DISKISWRITEPROTECTED:
        return text("Диск защищён от записи.", "Диск захищений від запису.", "The disk is write-protected.");
    case STG_E_SEEKERROR:
        return text("Ошибка при позиционировании в файле.", "Помилка під час позиціонування у файлі.",
                    "An error occurred during a seek operation.");
    case STG_E_WRITEFAULT:
        return text("Ошибка диска при записи.", "Помилка диска під час запису.",
                    "A disk error occurred during a write operation.");
    case STG_E_READFAULT:
        return text("Ошибка диска при чтении.", "Помилка диска під час читання.",
                    "A disk error occurred during a read operation.");
    // The text names this program too, because the lock taken on opening also conflicts with a
    // second open of the same file inside one process.
    case STG_E_SHAREVIOLATION:
        return text("Файл открыт другой программой или другой частью этой программы.",
                    "Файл відкрито іншою програмою або іншою частиною цієї програми.",
                    "The file is open in another program or another part of this one.");
    case STG_E_LOCKVIOLATION:
        return text("Файл заблокирован другой программой.", "Файл заблоковано іншою програмою.",
                    "The file is locked by another program.");
    case STG_E_FILEALREADYEXISTS:
        return text("Файл или элемент уже существует.", "Файл або елемент уже існує.",
                    "The file or element already exists.");
    case STG_E_INVALIDPARAMETER:
        return text("Недопустимый параметр.", "Неприпустимий параметр.", "Invalid parameter error.");
    // The code covers two cases, a full disk or quota and a stream that would pass the size limit
    // of the format, so the text has to mention both.
    case STG_E_MEDIUMFULL:
        return text("Недостаточно места на диске, или поток слишком велик.",
                    "Недостатньо місця на диску, або потік завеликий.",
                    "There is not enough free space on the disk, or the stream is too large.");
    case STG_E_INVALIDHEADER:
        return text("Файл не является составным файлом.", "Файл не є складеним файлом.",
                    "The file is not a compound file.");
    // The length and the four characters repeat the rule in StgCheckName; a change there needs a
    // change in all three texts.
    case STG_E_INVALIDNAME:
        return text("Недопустимое имя элемента: оно должно содержать от 1 до 31 символа и ни одного из / \\ : !",
                    "Неприпустиме ім'я елемента: воно має містити від 1 до 31 символу і жодного з / \\ : !",
                    "The element name is not valid: it must have 1 to 31 characters and none of / \\ : !");
    case STG_E_UNKNOWN:
        return text("Непредвиденная ошибка хранилища.", "Непередбачена помилка сховища.",
                    "An unexpected storage error occurred.");
    case STG_E_UNIMPLEMENTEDFUNCTION:
        return text("Эта функция хранилища не реализована.", "Ця функція сховища не реалізована.",
                    "That storage function is not implemented.");
    case STG_E_INVALIDFLAG: return text("Недопустимый флаг.", "Неприпустимий прапорець.", "Invalid flag error.");
    case STG_E_INUSE: return text("Объект хранилища занят.", "Об'єкт сховища зайнятий.", "The storage object is busy.");
    // Reaches callers that still hold a storage or stream after it, or a storage above it, was
    // destroyed or replaced.
    case STG_E_REVERTED:
        return text("Элемент удалён или откачен и больше не может использоваться.",
                    "Елемент видалено або відкочено, і його більше не можна використовувати.",
                    "The element was destroyed or reverted and can no longer be used.");
    case STG_E_CANTSAVE:
        return text("Не удалось сохранить составной файл.", "Не вдалося зберегти складений файл.",
                    "The compound file could not be saved.");
    case STG_E_DOCFILECORRUPT:
        return text("Составной файл повреждён.", "Складений файл пошкоджено.", "The compound file is damaged.");
    // Statuses from outside the storage range also arrive here, so the function has a text source
    // for each code.
    default: return HResultMessage(hr);
    }
}

HRESULT StgCheck(HRESULT hr, const QString &what)
{
    // StgError does not return, so the line below is reached with success codes only. S_FALSE is
    // one of them and passes through unchanged; callers that care must compare it themselves.
    if (Failed(hr))
        StgError(hr, what);
    return hr;
}

void StgError(HRESULT hr, const QString &what)
{
    // The text is fixed at the moment of throwing, in the language in force then.
    QString text = StgErrorMessage(hr);
    // An empty name leaves out the brackets. With "a.doc" and STG_E_FILENOTFOUND the English text
    // becomes "The file or element could not be found. (a.doc)". Both values go into one arg call,
    // so a "%1" inside a file name is not taken for a placeholder.
    if (!what.isEmpty())
        text = QStringLiteral("%1 (%2)").arg(text, what);
    // The code travels with the text, so a handler can tell the cases apart without reading the
    // message.
    throw EOleSysError(text, hr);
}

} // namespace vel
