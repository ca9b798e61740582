// The control grid and the field controls it repeats.
#include "kernel/DBControls.h"
#include "platform/vcl/ComponentReference.h"
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace vel {

namespace {

// Tells a control that its data set moved or changed.
class TFollowLink : public TDataLink {
public:
    explicit TFollowLink(std::function<void()> Changed) : FChanged(std::move(Changed)) {}

protected:
    // All three events run the same callback without saying what happened, so the receiver has to
    // read its state anew each time.
    void ActiveChanged() override { FChanged(); }
    void DataSetChanged() override { FChanged(); }
    void RecordChanged(TField *) override { FChanged(); }

private:
    std::function<void()> FChanged;
};

} // namespace

// ------------------------------------------------------------------ field controls

TFieldDataLink::TFieldDataLink(TControl *Control, std::function<void()> Changed)
    : FControl(Control), FChanged(std::move(Changed)), FLink(std::make_unique<TFollowLink>([this] { FChanged(); }))
{
}

TFieldDataLink::~TFieldDataLink() = default;

TDataSource *TFieldDataLink::DataSource() const { return FLink->DataSource(); }

// The callback also runs after a source is cleared. The field controls then call Attach, so a
// control on a control grid goes back to the grid's source instead of staying unbound.
void TFieldDataLink::SetDataSource(TDataSource *Value)
{
    FLink->SetDataSource(Value);
    FChanged();
}

void TFieldDataLink::SetFieldName(const QString &v)
{
    FFieldName = v;
    FChanged();
}

TDataSet *TFieldDataLink::DataSet() const { return FLink->DataSet(); }

TField *TFieldDataLink::Field() const
{
    TDataSet *ds = FLink->DataSet();
    // Looked up by name on each call and not kept, so no field pointer outlives the closing of its
    // data set. A closed set, an empty name or an unknown field gives nullptr.
    return ds && ds->Active() && !FFieldName.isEmpty() ? ds->FindField(FFieldName) : nullptr;
}

void TFieldDataLink::Attach()
{
    if (FLink->DataSource())
        return;
    // Climbs the parents, so a control inside a panel or group box on the grid is found too. The
    // search ends at the nearest control grid, even when that one has no source.
    for (TWinControl *p = FControl->Parent(); p; p = p->Parent())
        if (auto *grid = dynamic_cast<TDBCtrlGrid *>(p)) {
            if (grid->DataSource())
                FLink->SetDataSource(grid->DataSource());
            return;
        }
}

TDBText::TDBText(TComponent *AOwner) : TLabel(AOwner), TFieldControl(this) {}

void TDBText::DataChanged()
{
    // Attach comes before the field is read, because the control may have been placed on a grid
    // since the last call.
    FData.Attach();
    TField *f = Field();
    // Without a field the label shows its own name in the designer, where an empty one could
    // hardly be found, and nothing at run time.
    SetCaption(f ? f->DisplayText() : (ComponentState().Contains(csDesigning) ? Name() : QString()));
}

TDBEdit::TDBEdit(TComponent *AOwner) : TEdit(AOwner), TFieldControl(this) {}

// Shown in the field's display format; while the box has the keys, as the value's own text
// for typing ("12.00 руб." reads as money, "12" is what is edited).
void TDBEdit::DataChanged()
{
    FData.Attach();
    TField *f = Field();
    // While this is set UpdateRecord returns at once, so text put in by the code is not taken for
    // the user's and written back.
    FShowing = true;
    SetText(f ? (Focused() ? f->AsString() : f->DisplayText()) : QString());
    FShowing = false;
}

void TDBEdit::DoEnter()
{
    // Changes to the editable text only if the box still shows the display text; anything else in
    // it is left alone. DataChanged picks the editable form only if Focused() is already true
    // here.
    if (TField *f = Field(); f && Text() == f->DisplayText())
        DataChanged();
    TEdit::DoEnter();
}

void TDBEdit::UpdateRecord()
{
    TField *f = Field();
    // The text is compared with both forms, so passing through the box does not start an edit.
    // With "12.00 руб." shown for a value of "12", neither text is written back, but "15" is.
    if (FShowing || !f || f->DisplayText() == Text() || f->AsString() == Text())
        return;
    TDataSet *ds = FData.DataSet();
    // In edit or insert state the record is already open for changes. The data set is not null
    // here, as Field() found its field in it.
    if (ds->State() == dsBrowse)
        ds->Edit();
    f->SetAsString(Text());
}

void TDBEdit::DoExit()
{
    // First, so that the inherited exit handling already finds the new value in the field. The
    // record is not posted here.
    UpdateRecord();
    TEdit::DoExit();
    FShowing = true;
    // Set directly and not through DataChanged, whose choice of text depends on Focused(), which
    // may still be true during the exit.
    if (TField *f = Field())
        SetText(f->DisplayText());
    FShowing = false;
}

// ------------------------------------------------------------------ the grid

// The grid's picture: the panels of the records around the current one, the live panel
// (the controls' own widgets) over the current record's place, a scroll bar at the side.
class TCtrlGridWidget : public QWidget {
public:
    TCtrlGridWidget(TDBCtrlGrid *Grid, QWidget *Parent) : QWidget(Parent), G(Grid)
    {
        setFocusPolicy(Qt::StrongFocus);
        setAutoFillBackground(true);
        Host = new QWidget(this);
        Host->setObjectName(QStringLiteral("CurrentPanel"));
        Host->setAutoFillBackground(true);
        Bar = new QScrollBar(Qt::Vertical, this);
        // Layout moves the bar to match the data set; without the Filling test that would come
        // back here as a request to move the record.
        connect(Bar, &QScrollBar::valueChanged, this, [this](int v) {
            if (!Filling)
                G->FromPeer([&] { MoveTo(v); });
        });
    }

    void Layout()
    {
        const int barWidth = Bar->sizeHint().width();
        Bar->setGeometry(width() - barWidth, 0, barWidth, height());
        TDataSet *ds = G->DataSet();
        Filling = true;
        const int count = ds && ds->Active() ? ds->RecordCount() : 0;
        // One step of the bar is one record, counted from 0: with 10 records the range is 0 to 9,
        // and record number 4 puts the bar at 3.
        Bar->setRange(0, qMax(0, count - 1));
        Bar->setValue(ds && ds->Active() ? qMax(0, ds->RecNo() - 1) : 0);
        Filling = false;
        const int panel = G->CurrentPanel();
        // Shown without an open data set too, so that the controls stay reachable, for instance in
        // the designer. With an open set it is hidden when no panel holds the current record.
        Host->setVisible(panel >= 0 || !ds || !ds->Active());
        // One pixel smaller on each side than its place, so that the frame drawn by paintEvent
        // stays visible: a 200 by 72 panel gives a host of 198 by 70.
        Host->setGeometry(QRect(Slot(qMax(0, panel)), QSize(G->PanelWidth(), G->PanelHeight())).adjusted(1, 1, -1, -1));
        update();
    }

    QPoint Slot(int Panel) const
    {
        // Panels are numbered row by row. With 2 columns of 200 by 72 panels, panel 3 lies at
        // (200, 72). The setters keep ColCount at 1 or more, so the division holds.
        return QPoint((Panel % G->ColCount()) * G->PanelWidth(), (Panel / G->ColCount()) * G->PanelHeight());
    }

    void MoveTo(int Record)
    {
        // Records are counted from 0 in the grid and from 1 by the data set's RecNo.
        if (TDataSet *ds = G->DataSet(); ds && ds->Active())
            ds->SetRecNo(Record + 1);
    }

protected:
    void resizeEvent(QResizeEvent *) override { Layout(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        TDataSet *ds = G->DataSet();
        const int panels = G->RowCount() * G->ColCount();
        for (int i = 0; i < panels; ++i) {
            const QRect r(Slot(i), QSize(G->PanelWidth(), G->PanelHeight()));
            const int record = G->TopRecord() + i;
            // A place past the last record gives false here and is left as an empty frame.
            const bool has = ds && ds->Active() && ds->FetchRow(record);
            p.setPen(QColor(0xA0, 0xA0, 0xA0));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            // The current record's panel gets just its frame, as the live host with the real
            // controls lies over it.
            if (!has || i == G->CurrentPanel())
                continue;
            for (TControl *c : G->ControlList()) {
                if (!c->Visible())
                    continue;
                // The control's bounds are relative to its panel: a control at (8, 10) is drawn at
                // (208, 82) in a panel placed at (200, 72).
                const QRect cr = c->BoundsRect().translated(r.topLeft());
                const QString text = G->PanelText(c, record);
                p.setFont(c->Font()->ToQFont());
                // Edits are imitated with a white box and a grey border; other controls are drawn
                // as bare text.
                if (dynamic_cast<TCustomEdit *>(c)) {
                    p.fillRect(cr, Qt::white);
                    p.setPen(QColor(0x80, 0x80, 0x80));
                    p.drawRect(cr.adjusted(0, 0, -1, -1));
                    p.setPen(Qt::black);
                    p.drawText(cr.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
                } else {
                    p.setPen(Qt::black);
                    p.drawText(cr, Qt::AlignLeft | Qt::AlignVCenter, text);
                }
            }
        }
    }

    void mousePressEvent(QMouseEvent *Event) override
    {
        // The focus first: an edit box of the current panel writes its text into its record
        // before another record becomes current.
        setFocus();
        const QPoint at = Event->position().toPoint();
        const int col = at.x() / G->PanelWidth(), row = at.y() / G->PanelHeight();
        // Clicks beside or below the panels are ignored: with 2 columns of 200, x = 450 gives
        // column 2, which does not exist. With the top record 4, row 1 and column 0 lead to record
        // 6.
        if (col < G->ColCount() && row < G->RowCount())
            G->FromPeer([&] { MoveTo(G->TopRecord() + row * G->ColCount() + col); });
    }

    void wheelEvent(QWheelEvent *Event) override
    {
        TDataSet *ds = G->DataSet();
        // One record per wheel event, whatever the size of its delta.
        if (ds && ds->Active())
            G->FromPeer([&] { ds->MoveBy(Event->angleDelta().y() > 0 ? -1 : 1); });
    }

    void keyPressEvent(QKeyEvent *Event) override
    {
        TDataSet *ds = G->DataSet();
        // The inherited handler ignores the key, so that a parent widget can still use it.
        if (!ds || !ds->Active())
            return QWidget::keyPressEvent(Event);
        const int page = G->RowCount() * G->ColCount();
        switch (Event->key()) {
        // Up and down move by a row of panels, left and right by one record, the page keys by a
        // full grid. With 2 columns and 3 rows that is 2, 1 and 6 records.
        case Qt::Key_Down: G->FromPeer([&] { ds->MoveBy(G->ColCount()); }); break;
        case Qt::Key_Up: G->FromPeer([&] { ds->MoveBy(-G->ColCount()); }); break;
        case Qt::Key_Right: G->FromPeer([&] { ds->Next(); }); break;
        case Qt::Key_Left: G->FromPeer([&] { ds->Prior(); }); break;
        case Qt::Key_PageDown: G->FromPeer([&] { ds->MoveBy(page); }); break;
        case Qt::Key_PageUp: G->FromPeer([&] { ds->MoveBy(-page); }); break;
        default: QWidget::keyPressEvent(Event);
        }
    }

public:
    TDBCtrlGrid *G;
    QWidget *Host;
    QScrollBar *Bar;
    bool Filling = false;
};

TDBCtrlGrid::TDBCtrlGrid(TComponent *AOwner)
    : TWinControl(AOwner), FLink(std::make_unique<TFollowLink>([this] { DataChanged(); }))
{
    // Room for the default layout: one column of 200 and three rows of 72, which make 216.
    SetBounds(0, 0, 200, 216);
}

TDBCtrlGrid::~TDBCtrlGrid() = default;

TDataSet *TDBCtrlGrid::DataSet() const { return FLink->DataSet(); }

void TDBCtrlGrid::SetDataSource(TDataSource *Value)
{
    if (!SetComponentReference(this, FDataSource, Value))
        return;
    // FDataSource is what is published, but DataSet() reads through the link, so both have to
    // change together.
    FLink->SetDataSource(Value);
    DataChanged();
}

void TDBCtrlGrid::Notification(TComponent *AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDataSource) {
        FDataSource = nullptr;
        // The link has to let go as well, or DataSet() would still reach the destroyed source.
        FLink->SetDataSource(nullptr);
    }
}

int TDBCtrlGrid::CurrentPanel() const
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || ds->RecNo() < 1)
        return -1;
    // With FTop 4 and 6 panels, record number 6 is in panel 1, while number 11 gives 6, past the
    // last panel, and so -1.
    const int panel = ds->RecNo() - 1 - FTop;
    return panel >= 0 && panel < FRowCount * FColCount ? panel : -1;
}

QString TDBCtrlGrid::PanelText(TControl *Control, int Record) const
{
    TDataSet *ds = DataSet();
    auto *bound = dynamic_cast<TFieldControl *>(Control);
    TField *field = bound ? bound->Field() : nullptr;
    // An unbound label repeats its caption in every panel; other controls without a field give an
    // empty text.
    if (!field)
        return dynamic_cast<TLabel *>(Control) ? Control->Caption() : QString();
    if (!ds || !ds->FetchRow(Record))
        return {};
    return VarToStr(ds->RowFieldValue(Record, field));
}

void TDBCtrlGrid::DataChanged()
{
    // The current record stays in view: the panels scroll by whole rows of panels.
    TDataSet *ds = DataSet();
    // With 2 columns and 3 rows and FTop 0, moving to record number 8 makes current 7, past the 6
    // panels. FTop becomes 7 - 1 - 4 = 2, so records 2 to 7 show and the current row is the last.
    // Going back to record number 2 makes its row the first, with FTop 0.
    const int panels = FRowCount * FColCount;
    if (ds && ds->Active() && ds->RecNo() >= 1) {
        const int current = ds->RecNo() - 1;
        if (current < FTop)
            FTop = current - current % FColCount;
        else if (current >= FTop + panels)
            FTop = current - current % FColCount - (FRowCount - 1) * FColCount;
    } else {
        // Closed or without a current record, so the next opening starts from the first record.
        FTop = 0;
    }
    // Field controls of the panel follow the grid's source.
    for (TControl *c : ControlList())
        if (auto *bound = dynamic_cast<TFieldControl *>(c))
            bound->DataChanged();
    // Last, because the host's place and the painted panels depend on the FTop set above.
    Relayout();
}

void TDBCtrlGrid::Relayout()
{
    // The setters can run before the widget exists; there is nothing to arrange then, and the
    // values are read when it is laid out later.
    if (auto *w = dynamic_cast<TCtrlGridWidget *>(Peer()))
        w->Layout();
}

QWidget *TDBCtrlGrid::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *w = new TCtrlGridWidget(this, ParentWidget);
    // From here on ClientWidget returns the live panel, so the child controls' widgets belong in
    // it and move with the current record. FHost turns null by itself when that widget is
    // destroyed.
    FHost = w->Host;
    return w;
}

QWidget *TDBCtrlGrid::ClientWidget() const { return FHost ? FHost.data() : TWinControl::ClientWidget(); }

void TDBCtrlGrid::UpdatePeer()
{
    TWinControl::UpdatePeer();
    Relayout();
}

} // namespace vel
