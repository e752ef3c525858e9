/*
 * Builds the operator's main window (button bar, entry panel, recipient panel, three tabbed grids
 * and a status bar) and passes each control's event to the SmsPlatform it owns, which holds the
 * result sets, timers, queue monitor and message entry. The constructor only builds and connects
 * the widgets. FormCreate must then run the platform's start-up, and only when that succeeds do
 * layoutViews and wireWork attach the grids' columns, the counters and the recipient list. Until
 * the platform has a monitor, ready() is false and most handlers return at once. The queue grid's
 * highlighted row and the monitor's chosen message follow each other both ways: a left or right
 * click chooses through DBGrid1CellClick, and the result set's currentRowChanged moves the
 * selection back.
 */
#include "frmmain.h"

#include "checkEmpty.h"
#include "fillComboBox.h"
#include "frmdr.h"
#include "frmsendset.h"
#include "frmxgxx.h"
#include "messageEntry.h"
#include "namedWidget.h"
#include "prompter.h"
#include "queueMonitor.h"
#include "resultSet.h"
#include "sendService.h"
#include "smsPlatform.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

// A push button with its object name and caption, as a child of the given widget.
QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    return namedWidget<QPushButton>(name, caption, parent);
}

// A read-only table that selects one whole row at a time, so a row is the unit the operator
// chooses and acts on.
QTableView *grid(QWidget *parent, const char *name)
{
    auto *g = namedWidget<QTableView>(name, parent);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    // One line a message: a long text is cut at the column's end, the time stays whole.
    g->setWordWrap(false);
    return g;
}

// Shows the named fields under their captions, in this order, and hides the other columns.
void layoutColumns(QTableView *view, ResultSet *model, const QList<std::pair<QString, QString>> &columns)
{
    // Narrow enough that the message text keeps most of the width at 1024 pixels; a cut value
    // shows whole in its tooltip. The type column also holds the gateway's answers: room for a
    // short one, the text keeping 250 pixels.
    static const QHash<QString, int> widths{{QStringLiteral("fname"), 80}, {QStringLiteral("fphone"), 100},
                                            {QStringLiteral("ftype"), 110}, {QStringLiteral("fdatetime"), 140},
                                            {QStringLiteral("fstate"), 70}};
    // Columns are hidden first and then shown one by one, so any field of the result set not named
    // in the list stays out of sight.
    QHeaderView *header = view->horizontalHeader();
    for (int i = 0; i < model->columnCount(); ++i)
        view->setColumnHidden(i, true);
    for (int i = 0; i < columns.size(); ++i) {
        // A name the result set lacks gives a negative index and is skipped; the next field still
        // takes its list position.
        const int logical = model->fieldIndex(columns.at(i).first);
        if (logical < 0)
            continue;
        model->setHeaderData(logical, Qt::Horizontal, columns.at(i).second);
        view->setColumnHidden(logical, false);
        // Each shown field is moved to visual slot i, after the ones already placed. For DBGrid2's
        // {phone, text, time}, fphone goes to slot 0, fmess to 1 and fdatetime to 2.
        header->moveSection(header->visualIndex(logical), i);
        // The message text takes what the other columns leave.
        if (columns.at(i).first == QLatin1String("fmess"))
            header->setSectionResizeMode(logical, QHeaderView::Stretch);
        else
            view->setColumnWidth(logical, widths.value(columns.at(i).first, 120));
    }
}

} // namespace

// The base class handles the double-click first; the signal is wired to Panel1DblClick, which
// shows the hidden test button.
void ButtonBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    QFrame::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

// m_log is declared before m_platform, so it already exists when the platform is given it. The
// build steps run before any connect below because they set the widget pointers the connects use.
Tfmmain::Tfmmain(const SmsGateEnvironment &env, QWidget *parent)
    : QMainWindow(parent), m_platform(std::make_unique<SmsPlatform>(env, m_log))
{
    setObjectName(QStringLiteral("fmmain"));
    setWindowTitle(QStringLiteral("信息发送平台"));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    buildButtonBar();
    layout->addWidget(Panel1);
    buildEntryPanel();
    layout->addWidget(Panel5);
    auto *lower = new QHBoxLayout;
    lower->addWidget(buildRecipientPanel());
    buildViews();
    lower->addWidget(PageControl1, 1);
    layout->addLayout(lower, 1);
    setCentralWidget(central);

    const QStringList panels{QStringLiteral("发送服务"), QStringLiteral("等待发送数："), QStringLiteral("已发送条数"),
                             QStringLiteral("发送失败数")};
    // Panel 0 holds the service state and is narrower; panels 1 to 3 hold the counters that
    // wireWork fills.
    for (int i = 0; i < 4; ++i) {
        StatusBar1[i] = new QLabel(panels.at(i), this);
        StatusBar1[i]->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        StatusBar1[i]->setFrameShape(QFrame::StyledPanel);
        StatusBar1[i]->setMinimumWidth(i == 0 ? 110 : 150);
    }
    // The reason takes the room between the state and the counters and is cut there; the whole
    // text is its tooltip.
    StatusReason = new QLabel(this);
    StatusReason->setObjectName(QStringLiteral("StatusReason"));
    StatusReason->setFrameShape(QFrame::StyledPanel);
    // An Ignored width lets the label shrink below its text, so a long reason is cut instead of
    // pushing the counters aside.
    StatusReason->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusReason->setStyleSheet(QStringLiteral("color: #b00000;"));
    // The state and the stretching reason sit on the left; addPermanentWidget keeps the three
    // counters at the right end.
    statusBar()->addWidget(StatusBar1[0]);
    statusBar()->addWidget(StatusReason, 1);
    for (int i = 1; i < 4; ++i)
        statusBar()->addPermanentWidget(StatusBar1[i]);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    // Timer1's tick is the platform's; the window shows what it finds.
    Timer1 = &m_platform->Timer1;
    // Both timer pointers alias the platform's own timers; the window creates none.
    Timer2 = &m_platform->Timer2;
    // The state panel changes only while a send service exists. The trouble text is set on every
    // signal, so an empty text clears an earlier reason.
    connect(m_platform.get(), &SmsPlatform::statusChanged, this, [this] {
        if (const SendService *service = m_platform->sendService())
            StatusBar1[0]->setText(service->stateText());
        const QString trouble = m_platform->troubleText();
        StatusReason->setText(trouble);
        StatusReason->setToolTip(trouble);
    });

    // Log lines reach the console in batches through printLog while the window runs.
    m_log.subscribe(this, 200, [](const CoreLog::Batch &batch) { printLog(batch); });

    // Each button is paired with its handler and all are connected in one loop. Button1 is
    // included even though it starts hidden.
    const std::pair<QPushButton *, void (Tfmmain::*)()> buttons[] = {
        {BitBtn2, &Tfmmain::BitBtn2Click},   {BitBtn7, &Tfmmain::BitBtn7Click}, {BitBtn10, &Tfmmain::BitBtn10Click},
        {BitBtn8, &Tfmmain::BitBtn8Click},   {BitBtn4, &Tfmmain::BitBtn4Click}, {BitBtn3, &Tfmmain::BitBtn3Click},
        {BitBtn1, &Tfmmain::BitBtn1Click},   {BitBtn5, &Tfmmain::BitBtn5Click}, {BitBtn9, &Tfmmain::BitBtn9Click},
        {BitBtn11, &Tfmmain::BitBtn11Click}, {Button1, &Tfmmain::Button1Click}, {Button2, &Tfmmain::Button2Click},
        {Button3, &Tfmmain::Button3Click},
    };
    for (const auto &[b, handler] : buttons)
        connect(b, &QPushButton::clicked, this, handler);
    connect(N1, &QAction::triggered, this, &Tfmmain::N1Click);
    connect(N5, &QAction::triggered, this, &Tfmmain::N5Click);
    connect(N4, &QAction::triggered, this, &Tfmmain::N4Click);
    connect(N6, &QAction::triggered, this, &Tfmmain::N6Click);
    connect(Panel1, &ButtonBar::doubleClicked, this, &Tfmmain::Panel1DblClick);
    connect(ComboBox3, &QComboBox::textActivated, this, &Tfmmain::ComboBox3Change);
    // The member list follows the type both when an item is picked and on each keystroke typed
    // into the box.
    connect(ComboBox3->lineEdit(), &QLineEdit::textEdited, this, &Tfmmain::ComboBox3Change);
    connect(Edit5, &QLineEdit::textChanged, this, &Tfmmain::Edit5Change);
    connect(DBGrid1, &QTableView::clicked, this, &Tfmmain::DBGrid1CellClick);
    // The row the operator moves to, with the mouse or the keys, is their choice: the boxes show
    // it and 删除, 修改 and 重发 act on it. A refresh that put the grid back on the chosen
    // message leaves the boxes as the operator has them.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        // The grid taking the focus makes a row current without selecting it: no choice.
        if (current.isValid() && current.row() != ADODataSet1->currentRow()
            && DBGrid1->selectionModel()->isRowSelected(current.row(), {}))
            DBGrid1CellClick(current);
    });
    // A right-click chooses the row too: 重发 in its menu acts on the row under the pointer; on
    // the grid's empty part there is no row, and no menu.
    DBGrid1->viewport()->installEventFilter(this);
    // The menu request arrives after the right-button press that eventFilter has already turned
    // into a choice.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, &Tfmmain::DBGrid1ContextPopup);
    // The type lists are filled when the operator opens a box, not when the window is built.
    ComboBox1->setOnOpen([this] { ComboBox1Enter(); });
    ComboBox3->setOnOpen([this] { ComboBox3Enter(); });
    // Key presses in the phone box go to Edit4KeyPress through eventFilter before the box sees
    // them.
    Edit4->installEventFilter(this);
}

Tfmmain::~Tfmmain()
{
    // The grids let go of the platform's result sets before the platform goes.
    for (QTableView *view : {DBGrid1, DBGrid2, DBGrid3})
        view->setModel(nullptr);
    // The recipient list's model belongs to the platform's message entry, so it is released too.
    CheckListBox1->setModel(nullptr);
    // Whatever the log still holds is printed last, while m_log still exists.
    printLog(m_log.take());
}

void Tfmmain::buildButtonBar()
{
    Panel1 = new ButtonBar(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto *bar = new QHBoxLayout(Panel1);
    BitBtn2 = button(Panel1, "BitBtn2", QStringLiteral("开启服务"));
    BitBtn7 = button(Panel1, "BitBtn7", QStringLiteral("停止服务"));
    BitBtn10 = button(Panel1, "BitBtn10", QStringLiteral("复位"));
    BitBtn8 = button(Panel1, "BitBtn8", QStringLiteral("新增发送"));
    BitBtn4 = button(Panel1, "BitBtn4", QStringLiteral("修改"));
    BitBtn3 = button(Panel1, "BitBtn3", QStringLiteral("删除"));
    BitBtn1 = button(Panel1, "BitBtn1", QStringLiteral("查找"));
    BitBtn5 = button(Panel1, "BitBtn5", QStringLiteral("导出"));
    BitBtn9 = button(Panel1, "BitBtn9", QStringLiteral("导入"));
    BitBtn11 = button(Panel1, "BitBtn11", QStringLiteral("发送设置"));
    // The ten action buttons are laid out left to right in this order, with the test button pushed
    // to the far right.
    for (QPushButton *b : {BitBtn2, BitBtn7, BitBtn10, BitBtn8, BitBtn4, BitBtn3, BitBtn1, BitBtn5, BitBtn9, BitBtn11})
        bar->addWidget(b);
    bar->addStretch(1);
    Button1 = button(Panel1, "Button1", QStringLiteral("测试信息"));
    // Hidden until the button bar is double-clicked.
    Button1->hide();
    bar->addWidget(Button1);
}

void Tfmmain::buildEntryPanel()
{
    Panel5 = new QFrame(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFrameShape(QFrame::StyledPanel);
    auto *form = new QGridLayout(Panel5);
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(Panel5);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto combo = [](QWidget *parent, const char *name) {
        auto *c = new RefillComboBox(parent);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto date = [this](const char *name) {
        auto *d = new QDateEdit(Panel5);
        d->setObjectName(QLatin1String(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // the list is refreshed for a whole date, not for each piece typed
        d->setKeyboardTracking(false);
        return d;
    };
    Edit1 = edit("Edit1");
    Edit4 = edit("Edit4");
    Edit2 = edit("Edit2");
    Edit3 = edit("Edit3");
    Edit6 = edit("Edit6");
    ComboBox1 = combo(Panel5, "ComboBox1");
    ComboBox1->setEditable(true);
    // The type can be typed freely, but typed text is never added to the list.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox2 = new QComboBox(Panel5);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems({QStringLiteral("等待发送"), QStringLiteral("发送失败"), QStringLiteral("已发送"), QStringLiteral("全部")});
    // The queue view starts with every state shown.
    ComboBox2->setCurrentText(QStringLiteral("全部"));
    DateTimePicker1 = date("DateTimePicker1");
    DateTimePicker2 = date("DateTimePicker2");

    const QList<std::pair<QString, QWidget *>> fields{
        {QStringLiteral("姓名："), Edit1},       {QStringLiteral("电话："), Edit4},
        {QStringLiteral("地址："), Edit2},       {QStringLiteral("发送内容："), Edit3},
        {QStringLiteral("类型："), ComboBox1},   {QStringLiteral("发送状态："), ComboBox2},
        {QStringLiteral("电子邮箱："), Edit6},   {QStringLiteral("发送日期："), DateTimePicker1},
        {QStringLiteral("查找日期："), DateTimePicker2},
    };
    for (int i = 0; i < fields.size(); ++i) {
        // Three fields share a row, each as a label and box pair. For example, i = 4 (类型,
        // ComboBox1) gives row 1 with its label in column 2 and the box in column 3.
        const int row = i / 3, column = (i % 3) * 2;
        auto *label = new QLabel(fields.at(i).first, Panel5);
        label->setBuddy(fields.at(i).second);
        // The 发送内容 label is kept as Label3 because it is handed to CheckEmpty together with Edit3.
        if (fields.at(i).second == Edit3) {
            label->setObjectName(QStringLiteral("Label3"));
            Label3 = label;
        }
        form->addWidget(label, row, column);
        form->addWidget(fields.at(i).second, row, column + 1);
    }
    // The phone box takes digits only, also when a number is pasted.
    Edit4->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,11}")), Edit4));
}

QWidget *Tfmmain::buildRecipientPanel()
{
    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    // Wide enough for a name and a mobile number; the rest goes to the message texts.
    panel->setMaximumWidth(220);
    auto *column = new QVBoxLayout(panel);
    auto *buttons = new QHBoxLayout;
    Button2 = button(panel, "Button2", QStringLiteral("全选"));
    Button3 = button(panel, "Button3", QStringLiteral("全不选"));
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    column->addLayout(buttons);
    column->addWidget(new QLabel(QStringLiteral("发送类型："), panel));
    ComboBox3 = new RefillComboBox(panel);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    ComboBox3->setEditable(true);
    ComboBox3->setInsertPolicy(QComboBox::NoInsert);
    column->addWidget(ComboBox3);
    column->addWidget(new QLabel(QStringLiteral("姓名定位："), panel));
    Edit5 = new QLineEdit(panel);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    column->addWidget(Edit5);
    CheckListBox1 = new QListView(panel);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    // A list of thousands of members lays out at once.
    CheckListBox1->setUniformItemSizes(true);
    // N1, N5 and N4 become the right-click menu of the recipient list.
    CheckListBox1->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto action = [](QWidget *owner, const char *name, const QString &caption) {
        auto *a = new QAction(caption, owner);
        a->setObjectName(QLatin1String(name));
        owner->addAction(a);
        return a;
    };
    N1 = action(CheckListBox1, "N1", QStringLiteral("添加到发送列表"));
    N5 = action(CheckListBox1, "N5", QStringLiteral("详细信息"));
    N4 = action(CheckListBox1, "N4", QStringLiteral("修改对象"));
    column->addWidget(CheckListBox1, 1);
    return panel;
}

void Tfmmain::buildViews()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Each tab gets one grid, which is stored through the view pointer into the matching DBGrid
    // member.
    auto page = [this](const char *name, QTableView **view, const char *gridName, const QString &caption) {
        auto *sheet = new QWidget(PageControl1);
        sheet->setObjectName(QLatin1String(name));
        auto *l = new QVBoxLayout(sheet);
        *view = grid(sheet, gridName);
        l->addWidget(*view);
        PageControl1->addTab(sheet, caption);
        return sheet;
    };
    TabSheet1 = page("TabSheet1", &DBGrid1, "DBGrid1", QStringLiteral("实时信息发送"));
    TabSheet2 = page("TabSheet2", &DBGrid2, "DBGrid2", QStringLiteral("接收到的信息"));
    TabSheet3 = page("TabSheet3", &DBGrid3, "DBGrid3", QStringLiteral("信息发送查询"));
    // A custom menu lets DBGrid1ContextPopup offer 重发 only over a row.
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(DBGrid1);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N6 = PopupMenu1->addAction(QStringLiteral("重发"));
    N6->setObjectName(QStringLiteral("N6"));

    // The grids show the platform's result sets directly as their models.
    ADODataSet1 = &m_platform->ADODataSet1;
    ADODataSet2 = &m_platform->ADODataSet2;
    ADODataSet3 = &m_platform->ADODataSet3;
    DBGrid1->setModel(ADODataSet1);
    DBGrid2->setModel(ADODataSet2);
    DBGrid3->setModel(ADODataSet3);
}

// This runs from FormCreate once the platform's start-up has succeeded. The queue grid shows five
// fields, the received grid three and the query grid six.
void Tfmmain::layoutViews()
{
    const auto name = std::pair{QStringLiteral("fname"), QStringLiteral("对象姓名")};
    const auto phone = std::pair{QStringLiteral("fphone"), QStringLiteral("电话号码")};
    const auto text = std::pair{QStringLiteral("fmess"), QStringLiteral("发送内容")};
    const auto time = std::pair{QStringLiteral("fdatetime"), QStringLiteral("发送时间")};
    const auto state = std::pair{QStringLiteral("fstate"), QStringLiteral("发送状态")};
    const auto kind = std::pair{QStringLiteral("ftype"), QStringLiteral("对象类型")};
    layoutColumns(DBGrid1, ADODataSet1, {name, phone, text, time, state});
    layoutColumns(DBGrid2, ADODataSet2, {phone, text, time});
    layoutColumns(DBGrid3, ADODataSet3, {name, phone, kind, text, time, state});
}

int Tfmmain::FormCreate()
{
    const int code = m_platform->FormCreate();
    // On any other code the views are left unlaid and unwired, and the caller ends the program.
    if (code != ExitRunning)
        return code;
    // The gateway client is taken only after the start-up has made it.
    idhtp1 = m_platform->gateway();
    const QDate today = m_platform->today();
    DateTimePicker1->setDate(today);
    DateTimePicker2->setDate(today);
    layoutViews();
    wireWork();
    // After a failed start-up step the steps after it are skipped, this one too.
    if (m_platform->startCompleted())
        PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), false);
    return code;
}

void Tfmmain::wireWork()
{
    QueueMonitor *monitor = m_platform->monitor();
    connect(monitor, &QueueMonitor::countersChanged, this, [this](const QStringList &texts) {
        // At most three texts go to panels 1 to 3. Extra texts are ignored, and missing ones leave
        // their panels as they were.
        for (int i = 0; i < texts.size() && i < 3; ++i)
            StatusBar1[i + 1]->setText(texts.at(i));
    });
    // The view and the counters are there from the start, not from the first tick.
    pushRange();
    // Any change to the state box or to either date pushes the new range and refreshes at once.
    connect(ComboBox2, &QComboBox::currentTextChanged, this, &Tfmmain::pushRange);
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, &Tfmmain::pushRange);
    connect(DateTimePicker2, &QDateEdit::dateChanged, this, &Tfmmain::pushRange);

    // The queue view's current row is the operator's choice, made by a click (DBGrid1CellClick);
    // the grid shows it, also after a refresh, and shows no row once it is gone.
    connect(ADODataSet1, &ResultSet::currentRowChanged, this, [this](int row) {
        // A row of -1 means the chosen message is gone, so nothing stays highlighted. selectRow
        // runs only when the grid is not already on that row, which keeps the operator's current
        // cell.
        if (row < 0)
            DBGrid1->clearSelection();
        else if (DBGrid1->currentIndex().row() != row)
            DBGrid1->selectRow(row);
    });

    // The recipient list shows the message entry's recipients, with their check boxes, from here
    // on.
    CheckListBox1->setModel(&m_platform->entry()->recipients());
}

void Tfmmain::pushRange()
{
    // Without a monitor the range is not stored, so wireWork pushes it again once the monitor
    // exists.
    if (QueueMonitor *monitor = m_platform->monitor()) {
        // For example, two dates of today with the state 全部 asks for the whole of today's queue in
        // every state.
        monitor->setRange({DateTimePicker1->date(), DateTimePicker2->date(), ComboBox2->currentText()});
        showQueue();
    }
}

void Tfmmain::showQueue()
{
    // This runs the same work as a timer tick, so the operator sees the result of their own action
    // without waiting for the tick.
    if (ready())
        m_platform->monitor()->Timer1Timer();
}

bool Tfmmain::ready() const
{
    return m_platform->monitor() != nullptr;
}

void Tfmmain::BitBtn2Click()
{
    m_platform->startService();
}

void Tfmmain::BitBtn7Click()
{
    m_platform->stopService();
}

void Tfmmain::BitBtn10Click()
{
    // Emptying 姓名定位 runs its change handler, which leaves the recipient list as it is.
    for (QLineEdit *box : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6})
        box->clear();
    // The boxes no longer show a message of the queue: 修改 and 删除 have nothing to act on.
    if (ready())
        m_platform->monitor()->forgetChoice();
}

void Tfmmain::BitBtn8Click()
{
    // The mail address is checked first and its box gets the focus when refused; an empty text
    // stops the entry next.
    if (!ready())
        return;
    MessageEntry &entry = *m_platform->entry();
    if (!entry.mailAccepted(Edit6->text())) {
        Edit6->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (CheckEmpty(m_platform->prompter(), Label3, Edit3))
        return;
    // On success the name and phone boxes are cleared but the text and type stay, so the same text
    // can go to another number. The boxes then no longer show a chosen row, hence forgetChoice.
    if (entry.queueTyped({Edit1->text(), Edit4->text(), ComboBox1->currentText(), Edit3->text()})) {
        Edit1->clear();
        Edit4->clear();
        m_platform->monitor()->forgetChoice();
        showQueue();
    }
}

void Tfmmain::BitBtn4Click()
{
    if (!ready())
        return;
    // The boxes show the queue view's row: on another tab its row is out of sight.
    if (PageControl1->currentWidget() == TabSheet1)
        m_platform->monitor()->changeCurrent(Edit1->text(), Edit4->text(), Edit3->text());
    else
        m_platform->monitor()->refuseChangeOutOfSight();
}

void Tfmmain::BitBtn3Click()
{
    // 删除 acts only on the queue tab; on the other tabs it does nothing.
    if (ready() && PageControl1->currentWidget() == TabSheet1)
        m_platform->monitor()->deleteCurrent();
}

void Tfmmain::BitBtn1Click()
{
    // The search uses the name, phone, address and type boxes, and runs only on the query tab.
    if (ready() && PageControl1->currentWidget() == TabSheet3)
        m_platform->monitor()->search({Edit1->text(), Edit4->text(), Edit2->text(), ComboBox1->currentText()});
}

void Tfmmain::BitBtn5Click()
{
    // Only the grid of the current tab is exported; on the received tab nothing happens.
    if (PageControl1->currentWidget() == TabSheet1)
        ExportGrids({DBGrid1}, m_platform->prompter(), openWorkbook);
    else if (PageControl1->currentWidget() == TabSheet3)
        ExportGrids({DBGrid3}, m_platform->prompter(), openWorkbook);
}

void Tfmmain::BitBtn9Click()
{
    if (!ready())
        return;
    // The dialog is modal. Once it closes, the queue is refreshed so that messages the dialog
    // added can appear.
    Tfmdr dialog(*m_platform, this);
    dialog.exec();
    showQueue();
}

void Tfmmain::BitBtn11Click()
{
    // This opens without the ready() check, so the settings can be changed even when the start-up
    // has stopped early.
    Tfmsendset dialog(*m_platform, this);
    dialog.exec();
}

void Tfmmain::Button1Click()
{
    // Sent from the phone and text boxes as they stand, with no ready() check.
    m_platform->sendTestMessage(Edit4->text(), Edit3->text());
}

void Tfmmain::Button2Click()
{
    if (ready())
        m_platform->entry()->recipients().setAllChecked(true);
}

void Tfmmain::Button3Click()
{
    if (ready())
        m_platform->entry()->recipients().setAllChecked(false);
}

void Tfmmain::N1Click()
{
    // A message text is required before the checked recipients are queued with it and the address
    // box.
    if (!ready() || CheckEmpty(m_platform->prompter(), Label3, Edit3))
        return;
    if (m_platform->entry()->queueChecked(Edit3->text(), Edit2->text()))
        showQueue();
}

int Tfmmain::highlightedRecipient() const
{
    // Before a model is set the list has no selection model, which counts as no highlight;
    // otherwise the first selected row is used.
    const QModelIndexList selected = CheckListBox1->selectionModel() ? CheckListBox1->selectionModel()->selectedIndexes()
                                                                      : QModelIndexList{};
    return selected.isEmpty() ? -1 : selected.first().row();
}

void Tfmmain::openContact(bool change)
{
    if (!ready())
        return;
    const int row = highlightedRecipient();
    if (row < 0)
        return;
    // The highlighted entry itself: another contact may share its number.
    const Recipient &chosen = m_platform->entry()->recipients().entries().at(row);
    Tfmxgxx dialog(*m_platform, chosen.phone, chosen.contactKey, change ? Tfmxgxx::Use::Change : Tfmxgxx::Use::Look,
                   this);
    dialog.exec();
}

void Tfmmain::N5Click()
{
    openContact(false);
}

void Tfmmain::N4Click()
{
    openContact(true);
}

void Tfmmain::N6Click()
{
    if (ready())
        m_platform->monitor()->resendCurrent();
}

void Tfmmain::ComboBox1Enter()
{
    if (ready())
        ComboBox1->refill(m_platform->entry()->contactTypes());
}

void Tfmmain::ComboBox3Enter()
{
    if (ready())
        ComboBox3->refill(m_platform->entry()->memberTypes());
}

void Tfmmain::ComboBox3Change()
{
    // Lists the members of the type now in the box, typed or picked.
    if (ready())
        m_platform->entry()->listMembers(ComboBox3->currentText());
}

void Tfmmain::Edit5Change()
{
    // Each change of the name box searches the contacts again with the whole text.
    if (ready())
        m_platform->entry()->findContacts(Edit5->text());
}

void Tfmmain::DBGrid1ContextPopup(const QPoint &pos)
{
    // The position is in viewport coordinates, so the menu opens at the viewport's mapping of it.
    if (DBGrid1->indexAt(pos).isValid())
        PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos));
}

void Tfmmain::DBGrid1CellClick(const QModelIndex &index)
{
    if (!ready())
        return;
    // When choose gives no message, the boxes keep what they show.
    if (const std::optional<QueueMonitor::Message> m = m_platform->monitor()->choose(index.row())) {
        Edit1->setText(m->name);
        Edit4->setText(m->phone);
        Edit3->setText(m->text);
    }
}

void Tfmmain::Panel1DblClick()
{
    Button1->show();
}

void Tfmmain::Timer1Timer()
{
    // The same work as showQueue, kept as the tick's handler.
    if (ready())
        m_platform->monitor()->Timer1Timer();
}

bool Tfmmain::Edit4KeyPress(QKeyEvent *event)
{
    // Backspace always works; keys that type nothing into the box (arrows, Delete, Tab, Enter,
    // shortcuts) are not the phone box's business.
    const QString typed = event->text();
    // Backspace gives a control character below a space, so it passes like the other non-typing
    // keys.
    if (typed.isEmpty() || typed.at(0) < QLatin1Char(' ') || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // For example, with the ten digits 1380013800 a digit still passes and makes eleven; the next
    // key that types anything is refused with the prompt. A letter typed into a shorter number is
    // dropped without a prompt.
    if (Edit4->text().size() >= 11) {
        m_platform->prompter().information(QStringLiteral("系统提示"), QStringLiteral("手机号码输入错误"));
        return true;
    }
    // True swallows the key: anything but a single digit.
    return !(typed.size() == 1 && typed.at(0) >= QLatin1Char('0') && typed.at(0) <= QLatin1Char('9'));
}

bool Tfmmain::eventFilter(QObject *watched, QEvent *event)
{
    // Only a swallowed key stops here; every other event still reaches the watched widget.
    if (event->type() == QEvent::KeyPress && watched == Edit4 && Edit4KeyPress(static_cast<QKeyEvent *>(event)))
        return true;
    if (event->type() == QEvent::MouseButtonPress && watched == DBGrid1->viewport()) {
        const auto *press = static_cast<QMouseEvent *>(event);
        const QModelIndex index = DBGrid1->indexAt(press->position().toPoint());
        // A right press on a row chooses it the same way a click does, so 重发 acts on the row under
        // the pointer. A left press is left to the grid's clicked signal.
        if (press->button() == Qt::RightButton && index.isValid())
            DBGrid1CellClick(index);
    }
    return QMainWindow::eventFilter(watched, event);
}

QString Tfmmain::statusPanelText(int panel) const
{
    // Panels 0 to 3, as shown now.
    return StatusBar1[panel]->text();
}

QString Tfmmain::serviceTroubleText() const
{
    return StatusReason->text();
}

void Tfmmain::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // closed is emitted after the base class has handled the close.
    emit closed();
}

void Tfmmain::printLog(const CoreLog::Batch &batch)
{
    for (const QString &line : batch.lines)
        qInfo().noquote() << line;
}
