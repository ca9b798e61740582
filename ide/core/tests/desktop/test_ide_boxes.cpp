// The boxes a person meets in velmoraide on a Russian desktop speak Russian: the one for a
// damaged project file named on the command line, and the one the insert-object command of
// an OLE container shows where no embeddable objects are installed.
#include "ide/core/tests/desktop/IdeOnDesktop.h"
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

using namespace vel;
using namespace vel::test;
using namespace vel::desktop;

namespace {

class IdeBoxes : public IdeOnDesktop {
protected:
    const TRussianMessages Russian;
};

// The words in Latin letters among what the box shows, besides its title (the program's
// name), its OK and the names given.
QStringList LatinWords(const QList<onscreen::ShownText> &Shown, const QStringList &Names)
{
    QStringList words;
    for (qsizetype i = 1; i < Shown.size(); ++i) {
        QString text = Shown[i].Text;
        for (const QString &name : Names)
            text.remove(name);
        if (text == QLatin1String("OK"))
            continue;
        for (const QRegularExpressionMatch &m : QRegularExpression(QStringLiteral("[A-Za-z]{2,}")).globalMatch(text))
            words << m.captured();
    }
    return words;
}

QString Joined(const QList<onscreen::ShownText> &Shown)
{
    QStringList texts;
    for (const onscreen::ShownText &t : Shown)
        texts << t.Text + (t.Clipped ? QStringLiteral(" [cut]") : QString());
    return texts.join(QLatin1Char('|'));
}

} // namespace

// A damaged project file on the command line: the box says in Russian that the compound file
// is damaged, and the environment stays up.
TEST_F(IdeBoxes, ADamagedProjectIsReportedInRussian)
{
    const QString project = DamageProjectFile(MakeProjectFile(QStringLiteral("касса.vapp")));
    ASSERT_FALSE(project.isEmpty());
    const QList<onscreen::ShownText> box = BoxDuring([&] { Start(project); }, QStringLiteral("damaged_project_box"));
    ASSERT_FALSE(box.isEmpty()) << "no box for the damaged project";
    EXPECT_TRUE(Joined(box).contains(QStringLiteral("Составной файл повреждён."))) << Joined(box).toStdString();
    EXPECT_EQ(LatinWords(box, {project}), QStringList()) << Joined(box).toStdString();
    for (const onscreen::ShownText &t : box)
        EXPECT_FALSE(t.Clipped) << t.Text.toStdString() << " is cut";
    EXPECT_TRUE(Main->isVisible());
}

// An OLE container placed from the palette; its "Вставить объект..." in the designer's menu
// says in Russian that no embeddable objects are installed.
TEST_F(IdeBoxes, TheInsertObjectCommandSaysInRussianThatNoObjectsAreInstalled)
{
    Start(MakeProjectFile(QStringLiteral("kassa.vapp")));
    ASSERT_TRUE(WaitUntil([] { return Surface() != nullptr; })) << "the main form is not designed";
    QToolButton *ole = PaletteButton(QStringLiteral("TOleContainer"));
    ASSERT_TRUE(ole) << "no OLE container on the palette";
    Click(ole);
    const QPoint at(60, 60);
    Click(Surface(), at);
    Pause(300);

    // The designer's menu on the container, its first command chosen.
    bool chosen = false;
    QTimer person;
    person.setInterval(100);
    QObject::connect(&person, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || chosen)
            return;
        for (QAction *a : menu->actions())
            if (a->text() == QStringLiteral("Вставить объект...")) {
                chosen = true;
                const QPoint item = menu->actionGeometry(a).center();
                QTimer::singleShot(0, menu, [menu, item] { QTest::mouseClick(menu, Qt::LeftButton, {}, item); });
            }
    });
    person.start();
    const QPoint inside = at + QPoint(20, 20);
    const QList<onscreen::ShownText> box = BoxDuring(
        [&] {
            QContextMenuEvent right(QContextMenuEvent::Mouse, inside, Surface()->mapToGlobal(inside));
            QApplication::sendEvent(Surface(), &right);
        },
        QStringLiteral("insert_object_box"));
    person.stop();
    ASSERT_TRUE(chosen) << "no \"Вставить объект...\" in the designer's menu";
    ASSERT_FALSE(box.isEmpty()) << "no box for the insert-object command";
    EXPECT_TRUE(Joined(box).contains(QStringLiteral("Встраиваемые объекты не установлены.")))
        << Joined(box).toStdString();
    EXPECT_EQ(LatinWords(box, {}), QStringList()) << Joined(box).toStdString();
    for (const onscreen::ShownText &t : box)
        EXPECT_FALSE(t.Clipped) << t.Text.toStdString() << " is cut";
}
