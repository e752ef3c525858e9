/*
 * Builds the collector's main window. It has a button row whose clicks are forwarded to the
 * Collector hub or its maintenance, shift-swap and door-lamp helpers, and a read-only log fed in
 * batches from CoreLog. It also has network-address boxes that a double-click on the panel shows
 * or hides, and a tray icon with a menu. Every handler except Button6 and the tray actions runs
 * inside guarded(), which turns a std::exception into an error prompt and a log line. Quitting
 * always goes through endProgram(), which sets m_ending so a later close event is accepted without
 * asking again. Minimising or Button6 hides the window in the tray when one exists, and
 * m_hiddenByButton decides whether a tray double-click may bring it back.
 */
#include "tfmmain.h"

#include "frmsysset.h"
#include "doorLamps.h"
#include "iniFile.h"
#include "namedWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSystemTrayIcon>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    return namedWidget<QPushButton>(name, caption, parent);
}

QLineEdit *edit(QWidget *parent, const char *name)
{
    return namedWidget<QLineEdit>(name, parent);
}

// Draws the icon at run time: a transparent 32×32 pixmap holding a green rounded square inset by 2
// pixels, with a white character centred on it. No icon file is needed.
QIcon trayIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setBrush(QColor(0x2e, 0x7d, 0x32));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(2, 2, 28, 28, 6, 6);
    p.setPen(Qt::white);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("采"));
    return QIcon(pixmap);
}

} // namespace

// m_prompter is never null, because a null prompter falls back to the member m_boxes. Every
// question and error the window raises goes through it.
Tfmmain::Tfmmain(const Clock &clock, Collector::Ports ports, Prompter *prompter)
    : m_boxes(this), m_prompter(prompter ? prompter : &m_boxes)
{
    setObjectName(QStringLiteral("fmmain"));
    setWindowTitle(QStringLiteral("房态版数据采集"));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    Panel1 = new QFrame(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto *panelLayout = new QVBoxLayout(Panel1);
    auto *row1 = new QHBoxLayout;
    Button3 = button(Panel1, "Button3", QStringLiteral("开始采集"));
    Button2 = button(Panel1, "Button2", QStringLiteral("关闭采集"));
    Button5 = button(Panel1, "Button5", QStringLiteral("缺技师自动排钟"));
    Button1 = button(Panel1, "Button1", QStringLiteral("项目下载"));
    Button4 = button(Panel1, "Button4", QStringLiteral("系统设置"));
    Button6 = button(Panel1, "Button6", QStringLiteral("退出采集"));
    Button16 = button(Panel1, "Button16", QStringLiteral("手动重置技师排位"));
    Button7 = button(Panel1, "Button7", QStringLiteral("催钟"));
    Button9 = button(Panel1, "Button9", QStringLiteral("Button9"));
    Button15 = button(Panel1, "Button15", QStringLiteral("Button15"));
    for (QPushButton *b : {Button3, Button2, Button5, Button1, Button4, Button6, Button16, Button7, Button9, Button15})
        row1->addWidget(b);
    row1->addStretch();
    // Button7, Button9 and Button15 are placed in the row but hidden, and none of them gets a
    // click connection below.
    Button7->hide();
    Button9->hide();
    Button15->hide();
    auto *row2 = new QHBoxLayout;
    Edit2 = edit(Panel1, "Edit2");
    Edit1 = edit(Panel1, "Edit1");
    Edit4 = edit(Panel1, "Edit4");
    Edit5 = edit(Panel1, "Edit5");
    Button8 = button(Panel1, "Button8", QStringLiteral("设置交换机IP"));
    const QList<QPair<QString, QLineEdit *>> labelled{{QStringLiteral("原ip"), Edit2}, {QStringLiteral("新ip"), Edit1},
                                                      {QStringLiteral("网关"), Edit4}, {QStringLiteral("服务器"), Edit5}};
    // Each address box, and Button8 after the loop, goes into m_networkControls and starts hidden,
    // so eventFilter can show or hide the whole group at once.
    for (const auto &[caption, box] : labelled) {
        row2->addWidget(new QLabel(caption, Panel1));
        row2->addWidget(box);
        m_networkControls.append(box);
        box->hide();
    }
    row2->addWidget(Button8);
    m_networkControls.append(Button8);
    Button8->hide();
    row2->addStretch();
    panelLayout->addLayout(row1);
    panelLayout->addLayout(row2);
    Panel1->installEventFilter(this);
    layout->addWidget(Panel1);

    auto *logRow = new QHBoxLayout;
    Memo1 = new QPlainTextEdit(central);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logRow->addWidget(Memo1, 1);
    auto *lamps = new QVBoxLayout;
    Edit3 = edit(central, "Edit3");
    Button10 = button(central, "Button10", QStringLiteral("白色常亮"));
    Button11 = button(central, "Button11", QStringLiteral("绿色常亮"));
    Button12 = button(central, "Button12", QStringLiteral("绿色闪烁"));
    Button13 = button(central, "Button13", QStringLiteral("蓝色常亮"));
    Button14 = button(central, "Button14", QStringLiteral("红色常亮"));
    lamps->addWidget(Edit3);
    for (QPushButton *b : {Button10, Button11, Button12, Button13, Button14})
        lamps->addWidget(b);
    lamps->addStretch();
    logRow->addLayout(lamps);
    layout->addLayout(logRow, 1);
    setCentralWidget(central);

    // A busy floor sends hundreds of datagrams a second: the log window takes them a few times
    // a second, in one go.
    m_log.subscribe(this, 200, [this](const CoreLog::Batch &batch) { showLog(batch); });
    // Collector is handed the clock, the prompter, the same m_log and the ports. Every handler
    // below calls through m_hub.
    m_hub = std::make_unique<Collector>(clock, *m_prompter, m_log, ports);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("打开主界面"));
    N1->setObjectName(QStringLiteral("N1"));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N2"));
    N3 = PopupMenu1->addAction(QStringLiteral("退出采集"));
    N3->setObjectName(QStringLiteral("N3"));
    RzTrayIcon1 = new QSystemTrayIcon(trayIcon(), this);
    RzTrayIcon1->setObjectName(QStringLiteral("RzTrayIcon1"));
    RzTrayIcon1->setToolTip(windowTitle());
    RzTrayIcon1->setContextMenu(PopupMenu1);
    // The tray is shown only when the platform has one. Button6Click and changeEvent ask again at
    // the time they act instead of storing the answer.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        RzTrayIcon1->show();
    connect(RzTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // the double-click restores a minimized window, not one hidden by "退出采集"
        if (reason == QSystemTrayIcon::DoubleClick && !m_hiddenByButton && !isVisible())
            N1Click();
    });

    // Each button is wrapped in guarded() except Button6, which only hides or minimises. N1 and N3
    // are connected directly as well.
    connect(Button3, &QPushButton::clicked, this, [this] { guarded([this] { Button3Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { guarded([this] { Button5Click(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { guarded([this] { Button4Click(); }); });
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button8, &QPushButton::clicked, this, [this] { guarded([this] { Button8Click(); }); });
    connect(Button10, &QPushButton::clicked, this, [this] { guarded([this] { Button10Click(); }); });
    connect(Button11, &QPushButton::clicked, this, [this] { guarded([this] { Button11Click(); }); });
    connect(Button12, &QPushButton::clicked, this, [this] { guarded([this] { Button12Click(); }); });
    connect(Button13, &QPushButton::clicked, this, [this] { guarded([this] { Button13Click(); }); });
    connect(Button14, &QPushButton::clicked, this, [this] { guarded([this] { Button14Click(); }); });
    connect(Button16, &QPushButton::clicked, this, [this] { guarded([this] { Button16Click(); }); });
    // the address boxes take digits and points only
    auto *addressKeys = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this);
    for (QLineEdit *box : {Edit2, Edit1, Edit4, Edit5})
        box->setValidator(addressKeys);
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(N3, &QAction::triggered, this, [this] { N3Click(); });
}

Tfmmain::~Tfmmain() = default;

bool Tfmmain::FormCreate(const IniFile &ini)
{
    // Hands the ini to the hub and returns its result unchanged.
    return m_hub->FormCreate(ini);
}

void Tfmmain::showLog(const CoreLog::Batch &batch)
{
    // Clearing comes before appending, so lines that arrive in the same batch as a clear are kept.
    // Joining the lines makes one append per batch: 300 lines gathered in a 200 ms window become a
    // single appendPlainText call.
    if (batch.cleared)
        Memo1->clear();
    if (!batch.lines.isEmpty())
        Memo1->appendPlainText(batch.lines.join(QLatin1Char('\n')));
}

void Tfmmain::guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        // Only std::exception is caught. Its message is read as UTF-8 and passed to showError
        // together with a callback that can write the text into the log.
        m_prompter->showError(QString::fromUtf8(e.what()), [this](const QString &t) { m_log.append(t); });
    }
}

void Tfmmain::Button3Click() { m_hub->Button3Click(); }
void Tfmmain::Button2Click() { m_hub->Button2Click(); }
void Tfmmain::Button5Click() { m_hub->Button5Click(); }

void Tfmmain::Button4Click()
{
    // The settings dialog is modal and lives on the stack; exec() blocks this handler until the
    // dialog closes.
    Tfmsysset fmsysset(m_hub->context(), this);
    fmsysset.exec();
}

void Tfmmain::Button1Click() { m_hub->maintenance().downloadCatalogue(); }

void Tfmmain::Button8Click()
{
    // The fields are passed in the order of their labels: old address, new address, gateway,
    // server.
    m_hub->maintenance().sendNetworkSettings({Edit2->text(), Edit1->text(), Edit4->text(), Edit5->text()});
}

// The five lamp buttons differ only in the helper they call, and each passes Edit3's text as it
// stands.
void Tfmmain::Button10Click() { doorlamps::Button10Click(m_hub->context(), Edit3->text()); }
void Tfmmain::Button11Click() { doorlamps::Button11Click(m_hub->context(), Edit3->text()); }
void Tfmmain::Button12Click() { doorlamps::Button12Click(m_hub->context(), Edit3->text()); }
void Tfmmain::Button13Click() { doorlamps::Button13Click(m_hub->context(), Edit3->text()); }
void Tfmmain::Button14Click() { doorlamps::Button14Click(m_hub->context(), Edit3->text()); }

void Tfmmain::Button16Click() { m_hub->shiftSwap().resetByHand(); }

void Tfmmain::Button6Click()
{
    // Without a tray the window could never come back: it goes to the task bar instead.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        return;
    }
    // The flag is set before hiding, so a tray double-click leaves the window hidden and only the
    // N1 menu item brings it back.
    m_hiddenByButton = true;
    hide();
}

void Tfmmain::N1Click()
{
    // Clearing the flag lets a later minimise-to-tray be undone with a double-click again.
    m_hiddenByButton = false;
    // back as it was: the collector usually runs maximised
    if (m_restoreMaximized)
        showMaximized();
    else
        showNormal();
    raise();
    activateWindow();
}

void Tfmmain::N3Click()
{
    const auto answer = m_prompter->ask({QStringLiteral("系统提示"), QStringLiteral("数据采集关闭将导致刷卡器无法使用，是否退出？"),
                                         Prompter::Icon::NoIcon, Prompter::Buttons::OkCancel});
    // Any answer other than Cancel ends the program.
    if (answer != Prompter::Answer::Cancel)
        endProgram();
}

void Tfmmain::endProgram()
{
    // Set first, so any close event that follows is accepted by closeEvent without a second
    // question.
    m_ending = true;
    // The signal is emitted before the event loop is told to exit.
    emit ending();
    QCoreApplication::exit(0);
}

void Tfmmain::closeEvent(QCloseEvent *event)
{
    if (m_ending) {
        event->accept();
        return;
    }
    const auto answer = m_prompter->ask({QStringLiteral("系统提示"), QStringLiteral("您确定要关闭数据采集吗？"),
                                         Prompter::Icon::NoIcon, Prompter::Buttons::OkCancel});
    if (answer == Prompter::Answer::Cancel) {
        event->ignore();
        return;
    }
    event->accept();
    endProgram();
}

void Tfmmain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The flag is updated only while the window is not minimised, so the state from before a
    // minimise survives it, and N1Click restores it.
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        m_restoreMaximized = isMaximized();
    // Minimized, the collector lives on in the tray; without a tray it stays on the task bar.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && QSystemTrayIcon::isSystemTrayAvailable())
        QTimer::singleShot(0, this, [this] { hide(); });
}

bool Tfmmain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel1 && event->type() == QEvent::MouseButtonDblClick) {
        // Button8's visibility stands for the whole group, because all of its members are always
        // set together. Each double-click flips the group, and returning true consumes the event.
        const bool show = !Button8->isVisible();
        for (QWidget *w : std::as_const(m_networkControls))
            w->setVisible(show);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
