#include "frmmain.h"

#include "prompter.h"
#include "timeText.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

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
    // A request longer than its column goes on in a second line rather than ending in "…".
    grid->setWordWrap(true);
    grid->verticalHeader()->setMinimumSectionSize(QFontMetrics(cells).height() + 8);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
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

Tfmmain::Tfmmain(Prompter &prompter, IniFile ini, std::unique_ptr<Voice> voice, const Clock *clock, QWidget *parent)
    : QMainWindow(parent), m_prompter(prompter), m_ini(std::move(ini)), m_voice(std::move(voice)),
      m_clock(clock ? *clock : m_systemClock),
      m_outage(prompter, [this](const QString &line) { m_log.append(line); }, [this] { showStatus(); })
{
    setObjectName(QStringLiteral("fmmain"));
    setWindowTitle(QStringLiteral("水吧台语音"));

    // The lists one above the other, each the width of the screen: side by side, a list of
    // eight columns in the bar's large type leaves no room for the request itself on a screen
    // of 1024 or 1366 pixels.
    Splitter2 = new QSplitter(Qt::Vertical, this);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    DBGrid2 = requestGrid(QStringLiteral("DBGrid2"), Splitter2);
    Panel2 = panel(QStringLiteral("Panel2"), QStringLiteral("小项请求"), DBGrid2, Splitter2);

    Splitter1 = new QSplitter(Qt::Vertical, Splitter2);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    DBGrid1 = requestGrid(QStringLiteral("DBGrid1"), Splitter1);
    DBGrid3 = requestGrid(QStringLiteral("DBGrid3"), Splitter1);
    Panel3 = panel(QStringLiteral("Panel3"), QStringLiteral("全部请求"), DBGrid3, Splitter1);
    Splitter1->addWidget(DBGrid1);
    Splitter1->addWidget(Panel3);
    Panel1 = panel(QStringLiteral("Panel1"), QStringLiteral("商品请求"), Splitter1, Splitter2);

    Splitter2->addWidget(Panel2);
    Splitter2->addWidget(Panel1);
    // each list a third of the height; the waiter moves the splitters as the floor needs
    Splitter2->setSizes({1000, 2000});
    Splitter1->setSizes({1000, 1000});
    setCentralWidget(Splitter2);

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

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusPane1 = new QLabel(StatusBar1);
    StatusPane1->setObjectName(QStringLiteral("StatusPane1"));
    StatusBar1->addWidget(StatusPane1, 1);
    setStatusBar(StatusBar1);
    // The speech thread writes too: its lines come over queued, on the window thread.
    connect(&m_log, &CoreLog::linesWaiting, this, &Tfmmain::drainLog);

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
    m_counter = BarCounter::start(m_ini, m_clock, m_prompter, std::move(m_voice), m_log);
    if (!m_counter)
        return false;

    showList(DBGrid1, m_counter->goods(), true);
    showList(DBGrid2, m_counter->smallItems(), false);
    showList(DBGrid3, m_counter->allRequests(), false);
    Timer1->start();
    return true;
}

// Every column as wide as what it shows and the request's text taking the rest of the line,
// wrapped where it is longer, so that the waiters read the whole request from behind the
// counter. A reload forgets the grid's columns, so they are set again after each one. The
// request the waiter picked stays picked wherever new requests push it, so that the
// double-click confirms that one; only when it has left the list does the goods list go back to
// its first row. Picking the row again does not scroll it into sight, or the list would jump
// under the pointer at every refresh.
//
// A list the waiter has scrolled down keeps the requests on screen where they stood: new
// requests come in above them (newest first), and the row under the pointer must still be the
// one the waiter aims at when the double-click comes. The request shown at the top stays at the
// top; when it has left the list, the next one shown below it that is still there. A list at its
// very top stays at the top and shows each new request as it comes, for the bar to see: the
// rows below move down one by one, as staff watching the newest requests expect. A refresh
// between the two clicks of a double-click cancels it rather than confirm another request.
void Tfmmain::showList(QTableView *grid, RequestList &list, bool firstWhenGone)
{
    grid->setModel(&list);
    const auto fitColumns = [grid, &list] {
        QHeaderView *header = grid->horizontalHeader();
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(list.columnOf(QStringLiteral("ftext")), QHeaderView::Stretch);
    };
    fitColumns();

    struct Picked
    {
        qint64 fid = 0;
        int column = 0;
        QList<qint64> onScreen;  // scrolled down: the requests shown, from the top
    };
    const auto picked = std::make_shared<Picked>();
    connect(&list, &QAbstractItemModel::modelAboutToBeReset, grid, [grid, &list, picked] {
        const QModelIndexList rows = grid->selectionModel()->selectedRows();
        picked->fid = rows.isEmpty() ? 0 : list.fidAt(rows.first().row());
        picked->column = qMax(0, grid->currentIndex().column());
        picked->onScreen.clear();
        if (grid->verticalScrollBar()->value() > 0) {
            const int bottom = grid->rowAt(grid->viewport()->height() - 1);
            for (int row = grid->rowAt(0); row >= 0 && row < list.rowCount() && (bottom < 0 || row <= bottom); ++row)
                picked->onScreen.append(list.fidAt(row));
        }
    });
    connect(&list, &QAbstractItemModel::modelReset, grid, [grid, &list, picked, fitColumns, firstWhenGone] {
        fitColumns();
        int row = picked->fid == 0 ? -1 : list.rowOf(picked->fid);
        if (row < 0 && firstWhenGone)
            row = 0;
        if (row >= 0 && row < list.rowCount()) {
            const bool autoScroll = grid->hasAutoScroll();
            grid->setAutoScroll(false);
            grid->setCurrentIndex(list.index(row, picked->column));
            grid->setAutoScroll(autoScroll);
        }
        for (const qint64 fid : std::as_const(picked->onScreen)) {
            const int top = list.rowOf(fid);
            if (top < 0)
                continue;
            // the rows' heights and the scroll range of the new list, before it is scrolled
            grid->doItemsLayout();
            grid->scrollTo(list.index(top, 0), QAbstractItemView::PositionAtTop);
            break;
        }
    });
}

void Tfmmain::Timer1Timer()
{
    if (!m_counter)
        return;
    Timer1->stop();
    std::exception_ptr failure;
    DBGrid1->setUpdatesEnabled(false);
    try {
        m_counter->tick();
    } catch (...) {
        failure = std::current_exception();
    }
    DBGrid1->setUpdatesEnabled(true);
    Timer1->start();
    // the box nests the event loop: the ticks go on while it is open
    if (failure)
        m_outage.failed(failure);
    else
        m_outage.answered();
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

// The request under the waiter's double-click, by its number: a reload may have moved the
// rows since the grid was drawn.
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
        m_prompter.showError(text, [this](const QString &more) { m_log.append(more); });
    } catch (...) {
        m_log.append(text);
    }
}

void Tfmmain::drainLog()
{
    const CoreLog::Batch batch = m_log.take();
    if (batch.lines.isEmpty())
        return;
    m_lastLine = timetext::formatTime(m_clock.now().time()) + QLatin1Char(' ') + batch.lines.last();
    showStatus();
}

void Tfmmain::showStatus()
{
    if (!m_outage.out()) {
        m_outageSince.clear();
        StatusPane1->setText(m_lastLine);
        return;
    }
    if (m_outageSince.isEmpty())
        m_outageSince = timetext::formatTime(m_clock.now().time());
    StatusPane1->setText(m_outageSince + QLatin1Char(' ') + m_outage.reason());
}
