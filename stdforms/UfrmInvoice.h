#pragma once
// The document form: a header and its lines, edited together and saved or cancelled as one,
// with the save question on close.
#include "project/forms/KRFrm.h"
#include <QPointer>

namespace vel {

class TfrmInvoice;

// The document form's settings (published as the form's InvoiceParams).
class TInvoiceParams : public TPersistent {
    VEL_CLASS(TInvoiceParams, TPersistent)

public:
    TInvoiceParams() = default;
    explicit TInvoiceParams(TfrmInvoice *Form) : FForm(Form) {}
    // From another parameters object all seven settings; anything else is refused.
    void Assign(TPersistent *Source) override;

    bool Edited = false;
    bool AskSaveInvoice = true;
    bool AutoSaveInvoice = false;
    TBasicAction *SaveAction() const { return FSaveAction; }
    void SetSaveAction(TBasicAction *Value) { FSaveAction = Value; }
    TBasicAction *CancelAction() const { return FCancelAction; }
    void SetCancelAction(TBasicAction *Value) { FCancelAction = Value; }
    bool CycleAppend() const { return FCycleAppend; }
    void SetCycleAppend(bool Value);
    TBasicAction *CycleAppendAction() const { return FCycleAppendAction; }
    void SetCycleAppendAction(TBasicAction *Value);
    TfrmInvoice *Form() const { return FForm; }

private:
    TfrmInvoice *FForm = nullptr;
    QPointer<TBasicAction> FSaveAction, FCancelAction, FCycleAppendAction;
    bool FCycleAppend = false;
};

class TfrmInvoice : public TKRForm {
    VEL_CLASS(TfrmInvoice, TKRForm)

public:
    explicit TfrmInvoice(TComponent *AOwner);
    ~TfrmInvoice() override;

    bool CloseQuery() override;
    void SetResources(int Lang) override;

    TInvoiceParams *InvoiceParams() const { return FInvoiceParams; }
    // Copies the given settings: the form keeps its own object.
    void SetInvoiceParams(TInvoiceParams *Value) { FInvoiceParams->Assign(Value); }
    // The language of the last SetResources (0 after creation).
    int Language() const { return FLang; }
    // The close question in the stored language (empty outside 0..2).
    QString SaveQuestion() const;

    // Handlers the layout names.
    void SaveCancelByEditedUpdate(TObject *Sender);
    void DocPrintByEditedUpdate(TObject *Sender);
    void DcoCloseExecute(TObject *Sender);

private:
    TInvoiceParams *FInvoiceParams;
    int FLang = 0;
};

} // namespace vel
