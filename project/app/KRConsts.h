/*
 * Holds the Russian texts that the project framework shows: names of item kinds in singular and
 * plural, labels for product details, and messages. They are inline constants, so every source
 * file that includes the header shares one object for each text. Some are complete texts and
 * others are printf-style patterns whose placeholders the caller has to fill. KRAppInitialize
 * takes one of them as the fallback for the edition name.
 */
#pragma once
// Resource strings of the project framework.
#include <QString>

namespace vel::KRConsts {

// Kinds of item come in pairs, the singular first and the plural under the same name with an added
// "s". A new kind needs both.
inline const QString SApp = QStringLiteral("Приложение");
inline const QString SApps = QStringLiteral("Приложения");
inline const QString SLib = QStringLiteral("Библиотека");
inline const QString SLibs = QStringLiteral("Библиотеки");
inline const QString SForm = QStringLiteral("Форма");
inline const QString SForms = QStringLiteral("Формы");
inline const QString SDataModule = QStringLiteral("Модуль данных");
inline const QString SDataModules = QStringLiteral("Модули данных");
inline const QString SUnit = QStringLiteral("Модуль");
inline const QString SUnits = QStringLiteral("Модули");
inline const QString SFolder = QStringLiteral("Папка");
inline const QString SFolders = QStringLiteral("Папки");
inline const QString SFormGuide = QStringLiteral("Табличный справочник");
inline const QString SFormGuides = QStringLiteral("Табличные справочники");
inline const QString SFormTreeGuide = QStringLiteral("Комбинированый справочник");
inline const QString SFormTreeGuides = QStringLiteral("Комбинированые справочники");
inline const QString SFormTreeGuideSim = QStringLiteral("Структурный справочник");
inline const QString SFormTreeGuidesSim = QStringLiteral("Структурные справочники");
inline const QString SGuideExt = QStringLiteral("Специальная форма");
inline const QString SGuideExts = QStringLiteral("Специальные формы");
inline const QString SFormInvoice = QStringLiteral("Документ");
inline const QString SFormInvoices = QStringLiteral("Документы");
inline const QString SFormInvoiceList = QStringLiteral("Список документов");
inline const QString SFormInvoiceLists = QStringLiteral("Списки документов");
inline const QString SDLGEVENT = QStringLiteral("Диалог события");
inline const QString SDLGEVENTS = QStringLiteral("Диалог событиий");
inline const QString SCopmanyName = QStringLiteral("Компания-производитель");
inline const QString SDeveloperName = QStringLiteral("Разработчик");
inline const QString SVersion = QStringLiteral("Версия");
inline const QString SReleaseYear = QStringLiteral("Год выпуска");
inline const QString SProductName = QStringLiteral("Приложение Велмора");
inline const QString SProductInfo = QStringLiteral("Дополнительные сведения о продукте");
inline const QString SInProgress = QStringLiteral("Проект в стадии разработки");
inline const QString SCreationDate = QStringLiteral("Дата создания");
// The %s here and in the patterns below is a printf-style placeholder. QString::arg looks for %1
// and would leave it unfilled, and a translation must keep the number and types of the
// placeholders.
inline const QString SParamAlreadyExists = QStringLiteral("Параметр '%s' уже существует");
inline const QString SItemCopy = QStringLiteral("Копия");
// Takes a text and then an integer, in that order: "Отчёт" and 2 give "Копия Отчёт (2)".
inline const QString SItemCopyN = QStringLiteral("Копия %s (%d)");
// The first placeholder is the item, the second the type of the target folder; swapping the
// arguments still formats but reverses the meaning.
inline const QString SCantCopyItemToFolder = QStringLiteral("Элемент '%s' нельзя скопировать в папку типа '%s'.");
inline const QString SItemIsOpen = QStringLiteral("Элемент '%s' открыт.");
inline const QString SAppTypeNotSupported = QStringLiteral("Незарегистрированный тип приложения");
inline const QString SCloseConfirm = QStringLiteral("Сохранить изменения в '%s'?");
inline const QString SStdRuntimeSystem = QStringLiteral("Стандартная исполнительная система");
inline const QString SAll = QStringLiteral("Все");
inline const QString SAllProjects = QStringLiteral("Все проекты");
inline const QString SAppAlreadyOpen = QStringLiteral("Приложение уже открыто");
// KRAppInitialize puts this into SEdition when the machine key has no "Edition" value or it is
// empty.
inline const QString SEditionType = QStringLiteral("Велмора 1.2.4, стандартная редакция");

} // namespace vel::KRConsts
