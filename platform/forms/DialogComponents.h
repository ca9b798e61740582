/*
 * Holds the settings of a file prompt as properties and shows the prompt on Execute. Both classes
 * run the same protected DoExecute, whose flag tells saving from opening. FileName is the name the
 * prompt starts from as well as the result, so read it as the choice only after Execute returns
 * true.
 */
#pragma once
// Open and save dialog components, as forms carry them, over the dialog service.
#include "platform/forms/Dialogs.h"
#include "platform/vcl/Component.h"

namespace vel {

VEL_ENUM(TOpenOption, ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
         ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware,
         ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog,
         ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent, ofForceShowHidden)
VEL_SET(TOpenOptions, TOpenOption)

class TOpenDialog : public TComponent {
    VEL_CLASS(TOpenDialog, TComponent)

public:
    explicit TOpenDialog(TComponent *AOwner) : TComponent(AOwner) {}

    // Asks for a file; true with FileName set when one was chosen.
    virtual bool Execute();

    QString DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const QString &v) { FDefaultExt = v; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &v) { FFileName = v; }
    QString Filter() const { return FFilter; }
    void SetFilter(const QString &v) { FFilter = v; }
    int FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int v) { FFilterIndex = v; }
    QString InitialDir() const { return FInitialDir; }
    void SetInitialDir(const QString &v) { FInitialDir = v; }
    TOpenOptions Options() const { return FOptions; }
    void SetOptions(TOpenOptions v) { FOptions = v; }
    QString Title() const { return FTitle; }
    void SetTitle(const QString &v) { FTitle = v; }
    TMethod OnShow, OnClose, OnCanClose;

protected:
    // Save also picks the check made after the prompt: ofFileMustExist counts only when opening,
    // ofOverwritePrompt only when saving.
    bool DoExecute(bool Save);

private:
    QString FDefaultExt, FFileName, FFilter, FInitialDir, FTitle;
    int FFilterIndex = 1;
    // Neither existence check is on at first; a form has to add ofFileMustExist or
    // ofOverwritePrompt to get it.
    TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
};

class TSaveDialog : public TOpenDialog {
    VEL_CLASS(TSaveDialog, TOpenDialog)
public:
    explicit TSaveDialog(TComponent *AOwner) : TOpenDialog(AOwner) {}
    bool Execute() override;
};

} // namespace vel
