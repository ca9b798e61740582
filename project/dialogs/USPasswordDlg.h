#pragma once
// A password prompt form ("Password Dialog"); no operation of the project opens it.
#include "project/dialogs/DialogRun.h"

namespace vel {

class TSPasswordDlg : public TForm {
    VEL_CLASS(TSPasswordDlg, TForm)

public:
    explicit TSPasswordDlg(TComponent *AOwner);
    TEdit *Password = nullptr;
    TButton *OKBtn = nullptr, *CancelBtn = nullptr;
};

} // namespace vel
