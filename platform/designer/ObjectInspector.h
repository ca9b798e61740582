#pragma once
// TObjectInspector: the published properties and events of the designer's selection (the
// ones all selected objects share), read and edited as text by the property editors
// registered for them (DesignRegistry.h), else by their kind. Properties are named by
// paths: "Caption", "Font.Style", "Panels[1].Width" (an item of a collection).
// Every change goes through the form designer, so it is one undo step and a value that
// does not convert leaves everything as it was.
#include "platform/designer/DesignRegistry.h"
#include "platform/designer/FormDesigner.h"

namespace vel {

// One line of the inspector.
struct TInspectorRow {
    QString Path;
    QString Name;
    QString Value;
    TTypeKind Kind = tkUnknown;
    QString TypeName;
    int Level = 0;
    bool Expandable = false;   // a sub-object (font) or a collection
    bool HasValueList = false;
    bool HasDialog = false;    // string lists, collections, fonts, colours, registered dialogs
    bool ReadOnly = false;
};

class TObjectInspector : public QObject {
    Q_OBJECT
public:
    explicit TObjectInspector(TFormDesigner *Designer);

    TFormDesigner *Designer() const { return FDesigner; }
    // The objects shown: the selection, else the designed root.
    QList<TPersistent *> Objects() const;

    // Top-level names, in the class's order.
    QStringList PropertyNames() const;
    QStringList EventNames() const;
    // The names one level under a sub-object or a collection item path.
    QStringList SubPropertyNames(const QString &Path) const;
    // The rows of one page; sub-objects whose paths are in Expanded are opened.
    QList<TInspectorRow> Rows(bool Events, const QStringList &Expanded = {}) const;

    // The common value (empty when the objects differ).
    QString Value(const QString &Path) const;
    // Raises EPropertyValueError (naming the property) for a value that does not convert;
    // nothing changes then.
    void SetValue(const QString &Path, const QString &Text);
    QStringList ValueList(const QString &Path) const;
    // What the property's registered editor answers (nullptr when none: the kind decides).
    std::unique_ptr<TPropertyEditor> EditorFor(const QString &Path) const;
    // Runs a registered editor's dialog.
    void EditDialog(const QString &Path);

    // ---- string lists ----
    QStringList Strings(const QString &Path) const;
    void SetStrings(const QString &Path, const QStringList &Lines);

    // ---- collections ----
    int CollectionCount(const QString &Path) const;
    // The new item's index.
    int AddCollectionItem(const QString &Path);
    void DeleteCollectionItem(const QString &Path, int Index);
    void MoveCollectionItem(const QString &Path, int From, int To);

    // ---- events ----
    QString EventValue(const QString &Event) const;
    // A new name creates the handler (or renames the event's handler); an existing
    // routine that fits is bound; empty clears the event.
    void SetEventValue(const QString &Event, const QString &ProcName);
    // Double click: the handler, made when there is none; its name.
    QString EventDoubleClick(const QString &Event);
    QStringList EventMethods(const QString &Event) const;

signals:
    void Refreshed();

private:
    struct TTarget {
        TPersistent *Instance = nullptr;
        const TPropInfo *Prop = nullptr;
    };
    // The property a path names on one object (Instance null when it has none).
    TTarget Resolve(TPersistent *Object, const QString &Path) const;
    QList<TTarget> Targets(const QString &Path) const;
    TCollection *CollectionAt(const QString &Path) const;
    QStringList CommonNames(const QList<TPersistent *> &Objects, bool Events) const;
    void AddRows(QList<TInspectorRow> &Rows, const QString &Prefix, const QList<TPersistent *> &Objects, int Level,
                 const QStringList &Expanded) const;

    TFormDesigner *FDesigner;
};

} // namespace vel
