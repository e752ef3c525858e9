#include "frmmain.h"

#include "frmsendset.h"
#include "namedWidget.h"
#include "smsPlatform.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    return namedWidget<QPushButton>(name, caption, parent);
}

QTableView *grid(QWidget *parent, const char *name)
{
    auto *g = namedWidget<QTableView>(name, parent);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    return g;
}

// Shows the named fields under their captions, in this order, and hides the other columns.
void layoutColumns(QTableView *view, QSqlQueryModel *model, const QList<std::pair<QString, QString>> &columns)
{
    const QSqlRecord record = model->record();
    QHeaderView *header = view->horizontalHeader();
    for (int i = 0; i < record.count(); ++i)
        view->setColumnHidden(i, true);
    for (int i = 0; i < columns.size(); ++i) {
        const int logical = record.indexOf(columns.at(i).first);
        if (logical < 0)
            continue;
        model->setHeaderData(logical, Qt::Horizontal, columns.at(i).second);
        view->setColumnHidden(logical, false);
        header->moveSection(header->visualIndex(logical), i);
    }
}

} // namespace

void ButtonBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    QFrame::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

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
    for (int i = 0; i < 4; ++i) {
        StatusBar1[i] = new QLabel(panels.at(i), this);
        StatusBar1[i]->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        StatusBar1[i]->setMinimumWidth(160);
        statusBar()->addWidget(StatusBar1[i]);
    }
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    Timer1 = &m_platform->Timer1;
    Timer2 = &m_platform->Timer2;
    connect(Timer1, &QTimer::timeout, this, &Tfmmain::Timer1Timer);
    connect(m_platform.get(), &SmsPlatform::serviceStatusChanged, StatusBar1[0], &QLabel::setText);

    m_log.subscribe(this, 200, [](const CoreLog::Batch &batch) { printLog(batch); });

    connect(BitBtn2, &QPushButton::clicked, this, &Tfmmain::BitBtn2Click);
    connect(BitBtn7, &QPushButton::clicked, this, &Tfmmain::BitBtn7Click);
    connect(BitBtn11, &QPushButton::clicked, this, &Tfmmain::BitBtn11Click);
    connect(Button1, &QPushButton::clicked, this, &Tfmmain::Button1Click);
    connect(Panel1, &ButtonBar::doubleClicked, this, &Tfmmain::Panel1DblClick);
}

Tfmmain::~Tfmmain()
{
    // The grids let go of the platform's result sets before the platform goes.
    for (QTableView *view : {DBGrid1, DBGrid2, DBGrid3})
        view->setModel(nullptr);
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
    for (QPushButton *b : {BitBtn2, BitBtn7, BitBtn10, BitBtn8, BitBtn4, BitBtn3, BitBtn1, BitBtn5, BitBtn9, BitBtn11})
        bar->addWidget(b);
    bar->addStretch(1);
    Button1 = button(Panel1, "Button1", QStringLiteral("测试信息"));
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
        auto *c = new QComboBox(parent);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto date = [this](const char *name) {
        auto *d = new QDateEdit(Panel5);
        d->setObjectName(QLatin1String(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return d;
    };
    Edit1 = edit("Edit1");
    Edit4 = edit("Edit4");
    Edit2 = edit("Edit2");
    Edit3 = edit("Edit3");
    Edit6 = edit("Edit6");
    ComboBox1 = combo(Panel5, "ComboBox1");
    ComboBox1->setEditable(true);
    ComboBox2 = combo(Panel5, "ComboBox2");
    ComboBox2->addItems({QStringLiteral("等待发送"), QStringLiteral("发送失败"), QStringLiteral("已发送"), QStringLiteral("全部")});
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
        const int row = i / 3, column = (i % 3) * 2;
        form->addWidget(new QLabel(fields.at(i).first, Panel5), row, column);
        form->addWidget(fields.at(i).second, row, column + 1);
    }
}

QWidget *Tfmmain::buildRecipientPanel()
{
    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(panel);
    auto *buttons = new QHBoxLayout;
    Button2 = button(panel, "Button2", QStringLiteral("全选"));
    Button3 = button(panel, "Button3", QStringLiteral("全不选"));
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    column->addLayout(buttons);
    column->addWidget(new QLabel(QStringLiteral("发送类型："), panel));
    ComboBox3 = new QComboBox(panel);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    column->addWidget(ComboBox3);
    column->addWidget(new QLabel(QStringLiteral("姓名定位："), panel));
    Edit5 = new QLineEdit(panel);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    column->addWidget(Edit5);
    CheckListBox1 = new QListWidget(panel);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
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
    DBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    N6 = new QAction(QStringLiteral("重发"), DBGrid1);
    N6->setObjectName(QStringLiteral("N6"));
    DBGrid1->addAction(N6);

    ADODataSet1 = &m_platform->ADODataSet1;
    ADODataSet2 = &m_platform->ADODataSet2;
    ADODataSet3 = &m_platform->ADODataSet3;
    DBGrid1->setModel(ADODataSet1);
    DBGrid2->setModel(ADODataSet2);
    DBGrid3->setModel(ADODataSet3);
}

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
    if (code != ExitRunning)
        return code;
    idhtp1 = m_platform->gateway();
    const QDate today = m_platform->today();
    DateTimePicker1->setDate(today);
    DateTimePicker2->setDate(today);
    layoutViews();
    // After a failed start-up step the steps after it are skipped, this one too.
    if (m_platform->startCompleted())
        PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), false);
    return code;
}

void Tfmmain::BitBtn2Click()
{
    m_platform->startService();
}

void Tfmmain::BitBtn7Click()
{
    m_platform->stopService();
}

void Tfmmain::BitBtn11Click()
{
    Tfmsendset dialog(*m_platform, this);
    dialog.exec();
}

void Tfmmain::Button1Click()
{
    m_platform->sendTestMessage(Edit4->text(), Edit3->text());
}

void Tfmmain::Panel1DblClick()
{
    Button1->show();
}

void Tfmmain::Timer1Timer()
{
    // The queue view and its counters are refreshed here.
}

QString Tfmmain::statusPanelText(int panel) const
{
    return StatusBar1[panel]->text();
}

void Tfmmain::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    emit closed();
}

void Tfmmain::printLog(const CoreLog::Batch &batch)
{
    for (const QString &line : batch.lines)
        qInfo().noquote() << line;
}
