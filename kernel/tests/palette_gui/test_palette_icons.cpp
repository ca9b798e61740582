// The palette as a person sees it: every class on every page has a picture of its own (no
// two alike, none the lettered stand-in) with the class name as its tooltip. Skips
// without a display.
#include "platform/designer/DesignerWidgets.h"
#include "platform/forms/Forms.h"
#include "platform/forms/testing/Screenshot.h"
#include "project/run/VelStdInit.h"
#include <QFile>
#include <QPainter>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vel;

TEST(PaletteIcons, EveryClassShowsAPictureOfItsOwnWithItsNameAsTooltip)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("kernel_palette_gui_tests");
    InitVelStd();
    {
        TComponentPalette palette;
        TPaletteWidget widget(&palette);
        widget.resize(1000, widget.sizeHint().height());
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget, 30000));
        QHash<QString, QString> seen;  // picture bytes -> the class that showed them
        QList<QImage> shots;
        int classes = 0;
        for (int page = 0; page < widget.count(); ++page) {
            QTest::mouseClick(widget.tabBar(), Qt::LeftButton, {}, widget.tabBar()->tabRect(page).center());
            const QList<QToolButton *> buttons = widget.currentWidget()->findChildren<QToolButton *>();
            const QList<TClass> onPage = palette.Classes(widget.tabText(page));
            ASSERT_EQ(buttons.size(), onPage.size()) << widget.tabText(page).toStdString();
            for (int i = 0; i < buttons.size(); ++i) {
                const QString name = onPage.at(i)->ClassName();
                EXPECT_EQ(buttons.at(i)->toolTip(), name);
                EXPECT_TRUE(QFile::exists(QStringLiteral(":/palette/%1.svg").arg(name))) << name.toStdString();
                // What the button draws, compared as pixels.
                const QImage picture = buttons.at(i)->icon().pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
                const QString key = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(picture.constBits()),
                                                                   int(picture.sizeInBytes())).toBase64());
                EXPECT_FALSE(seen.contains(key)) << name.toStdString() << " looks like " << seen.value(key).toStdString();
                seen.insert(key, name);
                ++classes;
            }
            shots << widget.grab().toImage();
        }
        // Every page, one under the other, to look at.
        QImage sheet(shots.first().width(), shots.first().height() * int(shots.size()), QImage::Format_RGB32);
        QPainter p(&sheet);
        for (int i = 0; i < shots.size(); ++i)
            p.drawImage(0, i * shots.first().height(), shots.at(i));
        p.end();
        sheet.save(screenshot::ShotPath(QStringLiteral("palette_pages.png")));
        EXPECT_GE(classes, 60);
    }
    DoneVelStd();
}
