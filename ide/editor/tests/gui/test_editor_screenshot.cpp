// The script editor on a real X display (xvfb-run): a DelphiScript unit coloured by its
// scheme with a breakpoint and the execution point. Saves editor_screenshot.png in the
// build folder. Skips when there is no display.
#include "engine/pascal/DelphiRunner.h"
#include "ide/editor/CodeNavigator.h"
#include "ide/editor/ScriptEditor.h"
#include "ide/editor/SyntaxParser.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/rtl/IniFiles.h"
#include "project/model/KRItems.h"
#include "project/model/Projects.h"
#include "project/model/tests/ProjectFixture.h"
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vel;

// Checks the drawn editor by its pixels as well as by its state. Lines count from 0 throughout:
// the breakpoint on 6 is the "Total := Total + N" line, the execution point on 12 is "Add(3);".
TEST(EditorScreenshot, HighlightedScriptWithABreakpointAndTheExecutionPoint)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("ide_editor_gui_tests");
    RegisterDelphiRunner();
    QTemporaryDir dir;
    // A bare pointer, deleted at the end of the test once the editor and navigator are gone.
    TRootItem *root = test::NewKassaRoot(dir.filePath(QStringLiteral("kassa.vapp")));
    ASSERT_EQ(root->Init(), S_OK);
    TProjectItem *item = ProjectItemManager->GetItemFactory(ITEMID_UNIT)->CreateItem();
    item->SetParent(root);
    item->SetCaption(QStringLiteral("Приход"));
    item->SetName(QStringLiteral("Prihod"));
    ASSERT_EQ(item->Init(), S_OK);
    item->Load();
    item->Designer()->SetScriptText(QStringLiteral("unit Prihod;\r\n"
                                                   "{ Приход товара на склад }\r\n"
                                                   "var Total: Integer;\r\n"
                                                   "\r\n"
                                                   "procedure Add(N: Integer);\r\n"
                                                   "begin\r\n"
                                                   "  Total := Total + N * $10;\r\n"
                                                   "  ShowMessage('Итого: ' + IntToStr(Total));\r\n"
                                                   "end;\r\n"
                                                   "\r\n"
                                                   "begin\r\n"
                                                   "  Total := 0; // с нуля\r\n"
                                                   "  Add(3);\r\n"
                                                   "end."));
    TBreakPoint *bp = item->BreakPoints()->Add(6);
    bp->Enabled = true;
    bp->Break = true;
    item->Unlock();

    // Declared outside the block below, because the editor's syntax settings point to it until the
    // editor is destroyed.
    TMemIniFile ini(dir.filePath(QStringLiteral("VelmoraIDE.ini")));
    {
        TScriptEditor editor;
        editor.SetSyntaxSettings(TSyntaxSettings(dir.filePath(QStringLiteral("Schemes")), &ini));
        // The schemes go into a folder inside the temporary one, and before the unit is opened, so
        // that its memo can be coloured by them.
        editor.SyntaxSettings().InstallDefaultSchemes();
        // The navigator lives on the stack, yet the dock becomes its Qt parent. It is declared
        // after the editor and so is destroyed before it.
        TCodeNavigator navigator(&editor);
        auto *dock = new QDockWidget(navigator.windowTitle(), &editor);
        dock->setWidget(&navigator);
        editor.addDockWidget(Qt::LeftDockWidgetArea, dock);
        editor.resize(760, 420);
        TEditorEntry *e = editor.OpenEditor(item);
        editor.ShowExecPoint(item, 2, false, 12);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, 30000));
        // Scintilla styles text lazily, as it comes to be shown. Colouring from 0 to -1 (the end)
        // at once makes the style read further down certain to be there.
        e->Memo->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
        QCoreApplication::processEvents();

        const QImage shot = editor.grab().toImage();
        const QString file = screenshot::ShotPath(QStringLiteral("editor_screenshot.png"));
        // Saved before the checks, so that the picture is there to look at when one of them fails.
        shot.save(file);

        // The breakpoint's line is drawn on its colour, the execution line yellow.
        const QImage memo = e->Memo->viewport()->grab().toImage();
        const int lineHeight = int(e->Memo->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 6));
        const auto lineColour = [&](int Line) {
            const int y = int(e->Memo->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0,
                                                     e->Memo->positionFromLineIndex(Line, 0))) + lineHeight / 2;
            // Eight pixels in from the right edge the short script lines have ended, so the pixel
            // shows the line's background and not a letter.
            return memo.pixelColor(memo.width() - 8, y);
        };
        EXPECT_EQ(lineColour(6), IdeMark(lsBreakPoint).Background) << file.toStdString();
        EXPECT_EQ(lineColour(12), IdeMark(lsCurrentLine).Background);
        EXPECT_EQ(lineColour(3), QColor(Qt::white));
        EXPECT_EQ(navigator.Routines(), QStringList({QStringLiteral("Add")}));
        // "begin" in the key word style of the installed scheme.
        const long at = e->Memo->positionFromLineIndex(5, 1);
        EXPECT_EQ(e->Memo->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, at),
                  e->SyntaxParser->Scheme().StyleIndex(QStringLiteral("KeyWord")));
        // Emptying the dock does not clear the navigator's parent, so that is done separately. A
        // Qt parent deletes its children, which must not happen to an object on the stack.
        dock->setWidget(nullptr);
        navigator.setParent(nullptr);
    }
    delete root;
}
