/*
 * Dialog that takes a list of phone numbers, one per line, and one message text, and hands both to
 * the platform's importer when 保存 is clicked; 退出 closes it. Its controls carry object names so
 * that lookups by name find them.
 */
#include "frmdr.h"

#include "centreOnScreen.h"
#include "messageImport.h"
#include "namedWidget.h"
#include "smsPlatform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

Tfmdr::Tfmdr(SmsPlatform &platform, QWidget *parent) : QDialog(parent), m_platform(platform)
{
    setObjectName(QStringLiteral("fmdr"));
    setWindowTitle(QStringLiteral("导入短信"));
    resize(520, 480);

    Memo1 = namedWidget<QPlainTextEdit>("Memo1", this);
    Memo1->setPlaceholderText(QStringLiteral("每行一个手机号码"));
    Label1 = namedWidget<QLabel>("Label1", QStringLiteral("短信内容："), this);
    Memo2 = namedWidget<QPlainTextEdit>("Memo2", this);
    Memo2->setMaximumHeight(90);
    Button1 = namedWidget<QPushButton>("Button1", QStringLiteral("保存"), this);
    Button2 = namedWidget<QPushButton>("Button2", QStringLiteral("退出"), this);
    // Neither button becomes the default when it gains focus, so Enter does not press 保存 or 退出 by
    // itself.
    for (QPushButton *b : {Button1, Button2})
        b->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addWidget(Label1);
    layout->addWidget(Memo2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &Tfmdr::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tfmdr::Button2Click);
}

void Tfmdr::Button1Click()
{
    // Both memos must hold text; otherwise the click does nothing and says nothing.
    if (Memo1->document()->isEmpty() || Memo2->document()->isEmpty())
        return;
    // 保存 stays off while the numbers go in, and comes back however the import ends.
    Button1->setEnabled(false);
    // The guard re-enables 保存 in its destructor, so the button comes back even when save throws.
    struct Enable
    {
        QPushButton *button;
        ~Enable() { button->setEnabled(true); }
    } enableAgain{Button1};
    // Without an importer, the click only disables and re-enables the button.
    if (MessageImport *importer = m_platform.importer())
        importer->save(Memo1->toPlainText(), Memo2->toPlainText());
}

void Tfmdr::Button2Click()
{
    close();
}

void Tfmdr::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The dialog is centred only when the program shows it, not on a spontaneous show from the
    // window system.
    if (event->spontaneous())
        return;
    centreOnScreen(this);
}
