/*
 * Builds the member call alert window and serves as the view that CallAlert drives: the window
 * owns the line box, a prompter, the log and the CallAlert core, and hands itself to the core as
 * its CallAlertView. Buttons, tray menu items and typing in the number box are forwarded to the
 * core, which answers by calling the show and hide methods here. Lines the core appends to the log
 * arrive through linesWaiting, and the newest one, stamped with the time, stands in the right-hand
 * status pane. FormCreate must run after construction to open the club database and the box;
 * closing the window or quitting the application closes the box.
 */
#include "frmCallAlert.h"

#include "timeText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Takes the font by value, so the widget's own font is untouched until the caller sets the result.
QFont boldPixels(QFont font, int pixels)
{
    font.setBold(true);
    font.setPixelSize(pixels);
    return font;
}

// Sets the object name and hands back the same pointer, so a widget can be created, named and
// stored in one expression.
template<typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Without a tray the window could not be brought back once hidden: it is minimized instead.
bool trayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace

// A null device falls back to a UboxLineBox and a null prompter to the window's own m_boxes; the
// core gets references to whichever was chosen, and the window itself as its view.
TfrmCallAlert::TfrmCallAlert(std::unique_ptr<LineBoxDevice> device, Prompter *prompter, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint),
      m_device(device ? std::move(device) : std::make_unique<UboxLineBox>()),
      m_boxes(this),
      m_prompter(prompter ? *prompter : static_cast<Prompter &>(m_boxes)),
      m_core(*this, *m_device, m_prompter, m_log)
{
    setObjectName(QStringLiteral("frmCallAlert"));
    setWindowTitle(QStringLiteral("会员来电提醒"));
    setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    buildControls();
    // A fixed starting size, then centred on the available area of the window's screen, which
    // leaves out the taskbar.
    resize(677, 477);
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    // Ending through the tray menu closes the box as well, and the program leaves the tray at
    // once, also while a lookup still waits for the database to give up.
    connect(qApp, &QCoreApplication::aboutToQuit, &m_core, &CallAlert::shutdown);
    connect(qApp, &QCoreApplication::aboutToQuit, RzTrayIcon1, &QSystemTrayIcon::hide);
}

TfrmCallAlert::~TfrmCallAlert() = default;

void TfrmCallAlert::buildControls()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);

    RzPanel1 = named(new QFrame(central), "RzPanel1");
    RzPanel1->setFrameShape(QFrame::StyledPanel);
    auto *buttons = new QHBoxLayout(RzPanel1);
    btnOpen = named(new QPushButton(QStringLiteral("打开设备"), RzPanel1), "btnOpen");
    btnClose = named(new QPushButton(QStringLiteral("关闭设备"), RzPanel1), "btnClose");
    // btnExit only hides the window (btnExitClick); the program ends through N3 or by closing the
    // window.
    btnExit = named(new QPushButton(QStringLiteral("隐藏程序"), RzPanel1), "btnExit");
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnClose);
    buttons->addWidget(btnExit);
    buttons->addStretch();
    layout->addWidget(RzPanel1);

    RzPanel2 = named(new QFrame(central), "RzPanel2");
    RzPanel2->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(RzPanel2);
    Label1 = named(new QLabel(QStringLiteral("来电号码："), RzPanel2), "Label1");
    Edit1 = named(new QLineEdit(RzPanel2), "Edit1");
    Label2 = named(new QLabel(QStringLiteral("会员姓名："), RzPanel2), "Label2");
    Edit2 = named(new QLineEdit(RzPanel2), "Edit2");
    Label3 = named(new QLabel(QStringLiteral("会员类型："), RzPanel2), "Label3");
    Edit3 = named(new QLineEdit(RzPanel2), "Edit3");
    for (QLineEdit *edit : {Edit1, Edit2, Edit3})
        edit->setFont(boldPixels(edit->font(), 16));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(Edit3, 2, 1);
    GroupBox1 = named(new QGroupBox(QStringLiteral("会员消费习惯"), RzPanel2), "GroupBox1");
    auto *habits = new QVBoxLayout(GroupBox1);
    Memo1 = named(new QPlainTextEdit(GroupBox1), "Memo1");
    Memo1->setFont(boldPixels(Memo1->font(), 19));
    habits->addWidget(Memo1);
    grid->addWidget(GroupBox1, 3, 0, 1, 2);
    // Row 3, the habits group spanning both columns, takes all spare height when the window grows.
    grid->setRowStretch(3, 1);
    layout->addWidget(RzPanel2, 1);
    setCentralWidget(central);

    RzStatusBar1 = named(new QStatusBar(this), "RzStatusBar1");
    RzStatusPane1 = named(new QLabel(QStringLiteral("设备状态："), RzStatusBar1), "RzStatusPane1");
    RzStatusPane2 = named(new QLabel(RzStatusBar1), "RzStatusPane2");
    RzStatusBar1->addWidget(RzStatusPane1);
    // Stretch factor 1 gives the device status the bar's free width; pane 3, a permanent widget,
    // sits at the right edge.
    RzStatusBar1->addWidget(RzStatusPane2, 1);
    RzStatusPane3 = named(new QLabel(RzStatusBar1), "RzStatusPane3");
    RzStatusBar1->addPermanentWidget(RzStatusPane3);
    // A long status (a failed lookup with its reason) is cut at the window's edge, whole in
    // its tooltip, rather than stretching the window beyond the desk's screen; the device's
    // status keeps at least half of the bar (resizeEvent).
    for (QLabel *pane : {RzStatusPane2, RzStatusPane3})
        pane->setMinimumWidth(1);
    setStatusBar(RzStatusBar1);
    // Each time the core's log signals lines waiting, drainLog takes them and puts the newest in
    // the status bar.
    connect(&m_log, &CoreLog::linesWaiting, this, &TfrmCallAlert::drainLog);

    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    N1 = named(PopupMenu1->addAction(QStringLiteral("显示主界面")), "N1");
    N4 = named(PopupMenu1->addAction(QStringLiteral("隐藏主界面")), "N4");
    N2 = named(PopupMenu1->addSeparator(), "N2");
    N3 = named(PopupMenu1->addAction(QStringLiteral("退出来显")), "N3");
    RzTrayIcon1 = named(new QSystemTrayIcon(windowIcon(), this), "RzTrayIcon1");
    RzTrayIcon1->setToolTip(windowTitle());
    RzTrayIcon1->setContextMenu(PopupMenu1);
    // The icon is always created but shown only where a tray exists; hideWindow and changeEvent
    // make the same check.
    if (trayAvailable())
        RzTrayIcon1->show();

    connect(btnOpen, &QPushButton::clicked, this, &TfrmCallAlert::btnOpenClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmCallAlert::btnCloseClick);
    connect(btnExit, &QPushButton::clicked, this, &TfrmCallAlert::btnExitClick);
    connect(N1, &QAction::triggered, this, &TfrmCallAlert::N1Click);
    connect(N3, &QAction::triggered, this, &TfrmCallAlert::N3Click);
    connect(N4, &QAction::triggered, this, &TfrmCallAlert::N4Click);
    connect(RzTrayIcon1, &QSystemTrayIcon::activated, this, &TfrmCallAlert::trayActivated);
    // textChanged fires for programmatic changes too; showCallerNumber blocks it so a call's
    // number is not looked up a second time as if typed.
    connect(Edit1, &QLineEdit::textChanged, this, &TfrmCallAlert::Edit1Change);
}

bool TfrmCallAlert::FormCreate(const IniFile &ini)
{
    return m_core.start(ini);
}

void TfrmCallAlert::drainLog()
{
    // Only the batch's last line is shown. Example: a batch of 查询会员失败 then 查询会员已恢复正常 leaves just
    // the recovery, stamped with the current time.
    const CoreLog::Batch batch = m_log.take();
    if (!batch.lines.isEmpty()) {
        RzStatusPane3->setText(timetext::formatTime(QTime::currentTime()) + QLatin1Char(' ') + batch.lines.last());
        RzStatusPane3->setToolTip(RzStatusPane3->text());
    }
}

void TfrmCallAlert::showStatus(const QString &text)
{
    RzStatusPane2->setText(text);
    RzStatusPane2->setToolTip(text);
}

void TfrmCallAlert::showCallerNumber(const QString &number)
{
    // Without the blocker, setText would emit textChanged and Edit1Change would start a desk
    // lookup of the number the call already looks up.
    const QSignalBlocker quiet(Edit1);
    Edit1->setText(number);
}

void TfrmCallAlert::showMember(const Member &member)
{
    Edit2->setText(member.name);
    Edit3->setText(member.type);
    Memo1->setPlainText(member.note);
}

void TfrmCallAlert::showLookupFailure(const QString &number, const QString &why)
{
    Edit2->setText(QStringLiteral("会员查询失败"));
    Edit3->clear();
    Memo1->setPlainText(QStringLiteral("来电号码 %1 的会员无法查询：%2。\n"
                                       "请检查数据库连接；恢复后在来电号码框中重新输入号码即可查询。")
                            .arg(number, why));
}

void TfrmCallAlert::showLookupPending(const QString &)
{
    Edit2->setText(QStringLiteral("正在查询会员…"));
    Edit3->clear();
    Memo1->clear();
}

void TfrmCallAlert::showErrorBox(const QString &text)
{
    // Not modal and not made active: the desk's typing stays in the number box, and one box is
    // shown again rather than a second one opened.
    if (!m_errorBox) {
        m_errorBox = new QMessageBox(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), QString(),
                                     QMessageBox::Ok, this);
        m_errorBox->setObjectName(QStringLiteral("lookupErrorBox"));
        m_errorBox->setWindowModality(Qt::NonModal);
        m_errorBox->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    m_errorBox->setText(text);
    // The focus is read before show, since showing the box could move it; when it was in this
    // window, the window is reactivated and the focus put back.
    QWidget *const typing = QApplication::focusWidget();
    m_errorBox->show();
    if (typing && typing->window() == this) {
        activateWindow();
        typing->setFocus(Qt::OtherFocusReason);
    }
}

void TfrmCallAlert::bringToFront()
{
    // Only the minimized flag is cleared and active added, so a maximized window stays maximized.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void TfrmCallAlert::hideWindow()
{
    // Hidden only where a tray can bring it back; otherwise minimized to the taskbar.
    if (trayAvailable())
        hide();
    else
        showMinimized();
}

void TfrmCallAlert::btnOpenClick()
{
    m_core.openDevice();
}

void TfrmCallAlert::btnCloseClick()
{
    m_core.askCloseDevice();
}

void TfrmCallAlert::btnExitClick()
{
    hideWindow();
}

void TfrmCallAlert::N1Click()
{
    bringToFront();
}

void TfrmCallAlert::N3Click()
{
    // quit emits aboutToQuit, whose connections from the constructor close the box and hide the
    // tray icon.
    if (m_core.askExit())
        QCoreApplication::quit();
}

void TfrmCallAlert::N4Click()
{
    hideWindow();
}

void TfrmCallAlert::Edit1Change(const QString &text)
{
    m_core.numberTyped(text);
}

void TfrmCallAlert::trayActivated(QSystemTrayIcon::ActivationReason reason)
{
    // A single click does nothing here; the context menu is the tray's other way in.
    if (reason == QSystemTrayIcon::DoubleClick)
        N1Click();
}

void TfrmCallAlert::closeEvent(QCloseEvent *event)
{
    // Closing the alert window ends the program, box closed.
    m_core.shutdown();
    // The box is closed here before quit, and shutdown runs again through aboutToQuit, where the
    // already-closed box makes it return at once.
    event->accept();
    QCoreApplication::quit();
}

void TfrmCallAlert::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Minimized, the alert waits in the tray for the next call.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && trayAvailable())
        QTimer::singleShot(0, this, &QWidget::hide);
}

void TfrmCallAlert::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Caps the log pane at half the window so the device status keeps at least half of the bar;
    // the width-1 minimums set in buildControls let both panes shrink to fit.
    RzStatusPane3->setMaximumWidth(width() / 2);
}
