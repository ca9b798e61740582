#pragma once
// The entry editor of the application list: a name, a project file with a browse button
// and a description.
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

namespace vel {

class TfrmProjectsFile : public TForm {
    VEL_CLASS(TfrmProjectsFile, TForm)
public:
    explicit TfrmProjectsFile(TComponent *AOwner);

    TGroupBox *GroupBox1;
    TLabel *Label1, *Label2, *Label3;
    TEdit *Name1, *File1;
    TButton *btnBrowse;
    TMemo *Desc1;
    TButton *cxButton1, *cxButton2;

    // The browse button: a chosen file replaces the file text.
    void BrowseClick();
    bool CloseQuery() override;

private:
    void SetTexts();
};

} // namespace vel
