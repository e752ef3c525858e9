#include "frmmain.h"

#include "clubDb.h"
#include "prompter.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

void logLine(const QString &text)
{
    qWarning().noquote() << QStringLiteral("barvoice:") << text;
}

// Read-only, whole rows, large type so that the waiters read it from behind the counter.
QTableView *requestGrid(const QString &name, QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont cells = grid->font();
    cells.setPixelSize(27);
    grid->setFont(cells);
    QFont titles = grid->horizontalHeader()->font();
    titles.setPixelSize(11);
    grid->horizontalHeader()->setFont(titles);
    grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(cells).height() + 8);
    grid->verticalHeader()->hide();
    return grid;
}

QGroupBox *panel(const QString &name, const QString &caption, QWidget *content, QWidget *parent)
{
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(content);
    return box;
}

} // namespace

Tfmmain::Tfmmain(Prompter &prompter, IniFile ini, std::unique_ptr<Voice> voice, QWidget *parent)
    : QMainWindow(parent), m_prompter(prompter), m_ini(std::move(ini)), m_voice(std::move(voice))
{
    setObjectName(QStringLiteral("fmmain"));
    setWindowTitle(QStringLiteral("水吧台语音"));

    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);

    DBGrid2 = requestGrid(QStringLiteral("DBGrid2"), central);
    Panel2 = panel(QStringLiteral("Panel2"), QStringLiteral("小项请求"), DBGrid2, central);

    Splitter1 = new QSplitter(Qt::Vertical, central);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    DBGrid1 = requestGrid(QStringLiteral("DBGrid1"), Splitter1);
    DBGrid3 = requestGrid(QStringLiteral("DBGrid3"), Splitter1);
    Panel3 = panel(QStringLiteral("Panel3"), QStringLiteral("全部请求"), DBGrid3, Splitter1);
    Splitter1->addWidget(DBGrid1);
    Splitter1->addWidget(Panel3);
    Panel1 = panel(QStringLiteral("Panel1"), QStringLiteral("商品请求"), Splitter1, central);

    row->addWidget(Panel2, 1);
    row->addWidget(Panel1, 2);
    setCentralWidget(central);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("显示全部请求"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("关闭全部请求"));
    N2->setObjectName(QStringLiteral("N2"));
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(at)); });
    connect(N1, &QAction::triggered, this, &Tfmmain::N1Click);
    connect(N2, &QAction::triggered, this, &Tfmmain::N2Click);

    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &Tfmmain::DBGrid1DblClick);
    connect(DBGrid2, &QAbstractItemView::doubleClicked, this, &Tfmmain::DBGrid2DblClick);
    connect(DBGrid3, &QAbstractItemView::doubleClicked, this, &Tfmmain::DBGrid3DblClick);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, &Tfmmain::Timer1Timer);
}

Tfmmain::~Tfmmain()
{
    // The speech thread goes before the grids lose their lists and the connection closes.
    if (m_counter)
        m_counter->closeSpeech();
}

bool Tfmmain::FormCreate()
{
    try {
        const BarSettings settings = BarSettings::read(m_ini);
        adocsql = ClubDb::open(settings.connectString, QFileInfo(m_ini.path()).absolutePath(), m_clock,
                               QStringLiteral("SQLOLEDB.1"));
        m_counter = std::make_unique<BarCounter>(*adocsql, settings, std::move(m_voice), logLine);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("cannot open the club database: ") + QString::fromUtf8(e.what()));
        m_counter.reset();
        adocsql.reset();
    }
    if (!m_counter) {
        try {
            m_prompter.ask({QStringLiteral("系统提示"), QStringLiteral("连接数据库失败，请检查连接配置！"),
                            Prompter::Icon::Critical, Prompter::Buttons::OkCancel});
        } catch (...) {
            // the program ends either way
        }
        return false;
    }

    DBGrid1->setModel(&m_counter->goods());
    DBGrid2->setModel(&m_counter->smallItems());
    DBGrid3->setModel(&m_counter->allRequests());
    const int hiddenText = m_counter->smallItems().columnOf(QStringLiteral("ftext"));
    DBGrid2->setColumnHidden(hiddenText, true);
    // A reload forgets the grid's columns and rows: hide the text again, and go back to the
    // first goods request.
    connect(&m_counter->smallItems(), &QAbstractItemModel::modelReset, this,
            [this, hiddenText] { DBGrid2->setColumnHidden(hiddenText, true); });
    connect(&m_counter->goods(), &QAbstractItemModel::modelReset, this, [this] {
        if (m_counter->goods().rowCount() > 0)
            DBGrid1->setCurrentIndex(m_counter->goods().index(0, 0));
    });
    Timer1->start();
    return true;
}

void Tfmmain::Timer1Timer()
{
    if (!m_counter)
        return;
    Timer1->stop();
    QString failure;
    DBGrid1->setUpdatesEnabled(false);
    try {
        m_counter->tick();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    DBGrid1->setUpdatesEnabled(true);
    Timer1->start();
    if (!failure.isEmpty())
        showError(failure);
}

void Tfmmain::DBGrid1DblClick(const QModelIndex &index)
{
    if (m_counter)
        confirmRow(m_counter->goods(), index);
}

void Tfmmain::DBGrid2DblClick(const QModelIndex &index)
{
    if (m_counter)
        confirmRow(m_counter->smallItems(), index);
}

void Tfmmain::DBGrid3DblClick(const QModelIndex &index)
{
    if (m_counter)
        confirmRow(m_counter->allRequests(), index);
}

void Tfmmain::N1Click()
{
    Panel3->show();
}

void Tfmmain::N2Click()
{
    Panel3->hide();
}

void Tfmmain::closeEvent(QCloseEvent *event)
{
    Timer1->stop();
    if (m_counter)
        m_counter->closeSpeech();
    event->accept();
    QCoreApplication::quit();
}

// The request under the waiter's double-click, not the grid's current row: the lists are
// reloaded every three seconds and the current row goes back to the first.
void Tfmmain::confirmRow(RequestList &list, const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const qint64 fid = list.fidAt(index.row());
    if (fid == 0)
        return;
    try {
        m_counter->confirm(fid);
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    } catch (...) {
        showError(QStringLiteral("unknown error"));
    }
}

void Tfmmain::showError(const QString &text)
{
    try {
        m_prompter.showError(text, logLine);
    } catch (...) {
        logLine(text);
    }
}
