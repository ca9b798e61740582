#pragma once
// The base of every project data module: it takes the main form's character set.
#include "platform/forms/DataModule.h"
#include "project/forms/KRFormLinks.h"

namespace vel {

class TKRDataModule : public TDataModule {
    VEL_CLASS(TKRDataModule, TDataModule)

public:
    explicit TKRDataModule(TComponent *AOwner);
    // The data-module item that loaded this module; empty otherwise.
    IKRProjectItem *DataModuleItem = nullptr;
    void WndProc(TMessage &Message) override;
    void Loaded() override;

private:
    void SXLoadresource();
};

} // namespace vel
