// The declarations' identifiers and the in-process debug manager's document tree.
#include "platform/axscript/Dcaxscript.h"
#include "platform/axscript/ProcessDebugManager.h"
#include <gtest/gtest.h>

using namespace vel;

// Pins five identifiers to their braced text, then takes the debug manager through the life of an
// application and two document helpers. The second test checks its steps through
// DebugApplicationsAdded and DebugDocumentsOf, which give the manager's state and the
// application's attached documents.
TEST(AxScriptIds, EngineIdentifiersAreThePublishedOnes)
{
    EXPECT_EQ(GUIDToString(CATID_VBScript), "{B54F3741-5B07-11CF-A4B0-00AA004A55E8}");
    EXPECT_EQ(GUIDToString(CATID_JScript), "{F414C260-6AC0-11CF-B6D1-00AA00BBBB58}");
    EXPECT_EQ(GUIDToString(CATID_CypressEnable), "{3C6F3220-4A4A-11D0-89EB-444553540001}");
    EXPECT_EQ(GUIDToString(IID_IActiveScriptParse), "{BB1A2AE2-A4F9-11CF-8F20-00805F2CD064}");
    EXPECT_EQ(GUIDToString(CLSID_ProcessDebugManager), "{78A51822-51F4-11D0-8F20-00805F2CD064}");
}

TEST(ProcessDebugManager, DocumentsAttachUnderTheirParentAndDetachWhenReleased)
{
    RegisterProcessDebugManager();
    ComPtr<IProcessDebugManager> pdm = CreateComObject<IProcessDebugManager>(CLSID_ProcessDebugManager);
    ComPtr<IDebugApplication> app;
    ASSERT_EQ(pdm->CreateApplication(app.Put()), S_OK);
    app->SetName(QStringLiteral("Sample"));
    uint32_t cookie = 0;
    ASSERT_EQ(pdm->AddApplication(app.Get(), &cookie), S_OK);
    EXPECT_EQ(DebugApplicationsAdded(pdm.Get()), 1);

    ComPtr<IDebugDocumentHelper> parent, child;
    ASSERT_EQ(pdm->CreateDebugDocumentHelper(nullptr, parent.Put()), S_OK);
    ASSERT_EQ(pdm->CreateDebugDocumentHelper(nullptr, child.Put()), S_OK);
    parent->AddUnicodeText(QStringLiteral("x = 1"));
    uint32_t ctx = 0;
    // The block starts at 0 and spans 5 characters, exactly the length of "x = 1". Text and block
    // are set before Init, so the later record check also proves that earlier text survives it.
    parent->DefineScriptBlock(0, 5, nullptr, false, &ctx);
    // 99 differs from the expected 0, so the position check passes only if the call writes it.
    uint32_t pos = 99, chars = 0;
    EXPECT_EQ(parent->GetScriptBlockInfo(ctx, nullptr, &pos, &chars), S_OK);
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(chars, 5u);
    parent->Init(app.Get(), QStringLiteral("Main"), QStringLiteral("/p/Main.vbs"), TEXT_DOC_ATTR_READONLY);
    child->Init(app.Get(), QStringLiteral("Unit"), QStringLiteral("/p/Unit.vbs"), TEXT_DOC_ATTR_READONLY);
    parent->Attach(nullptr);
    child->Attach(parent.Get());
    QList<TDebugDocumentRecord> docs = DebugDocumentsOf(app.Get());
    ASSERT_EQ(docs.size(), 2);
    // The parent's record comes first and the child's second.
    EXPECT_EQ(docs[1].ParentShortName, "Main");
    EXPECT_EQ(docs[0].Text, "x = 1");
    EXPECT_TRUE(docs[0].ReadOnly);
    // Nothing detaches explicitly here, so the fall from two records to one comes from releasing
    // the helper.
    child.Reset();
    EXPECT_EQ(DebugDocumentsOf(app.Get()).size(), 1);
    EXPECT_EQ(pdm->RemoveApplication(cookie), S_OK);
    EXPECT_EQ(pdm->CreateDebugDocumentHelper(app.Get(), child.Put()), CLASS_E_NOAGGREGATION);
}
