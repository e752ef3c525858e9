/*
 * A modal dialog for the gateway account (user, password, product ID and signature) and for the
 * auto-start choice. Its boxes start from the settings a SendSetup reports as saved; that
 * SendSetup is made by the platform with the dialog as its parent. 保存 hands the boxes to that
 * setup, and 余额查询 asks for the balance with the typed account, saved or not. The dialog centres
 * itself on the screen when shown.
 */
#include "frmsendset.h"

#include "centreOnScreen.h"
#include "sendSetup.h"
#include "smsPlatform.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

Tfmsendset::Tfmsendset(SmsPlatform &platform, QWidget *parent)
    : QDialog(parent), m_setup(platform.newSendSetup(this))
{
    setObjectName(QStringLiteral("fmsendset"));
    setWindowTitle(QStringLiteral("短信发送设置"));

    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    Edit1 = edit("Edit1");
    Edit2 = edit("Edit2");
    Edit2->setEchoMode(QLineEdit::Password);
    // The club's staff know the password box by its stars; the platform's own mask is a dot.
    Edit2->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    Edit3 = edit("Edit3");
    Edit4 = edit("Edit4");
    hint = new QLabel(QStringLiteral("签名字符前后用【】标记"), this);
    CheckBox1 = new QCheckBox(QStringLiteral("开机自动启动服务"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Without the auto-default, Enter in a box would press one of the buttons.
        b->setAutoDefault(false);
        return b;
    };
    Button3 = button("Button3", QStringLiteral("余额查询"));
    Button1 = button("Button1", QStringLiteral("保存"));
    Button2 = button("Button2", QStringLiteral("退出"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("账号："), Edit1);
    form->addRow(QStringLiteral("密码："), Edit2);
    form->addRow(QStringLiteral("产品ID："), Edit3);
    form->addRow(QStringLiteral("短信签名："), Edit4);
    form->addRow(QString(), hint);
    form->addRow(QString(), CheckBox1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Every box and the check box start from the saved settings, not from the running service.
    const SendSettings &saved = m_setup->saved();
    Edit1->setText(saved.account.user);
    Edit2->setText(saved.account.password);
    Edit3->setText(saved.account.productId);
    Edit4->setText(saved.account.signature);
    CheckBox1->setChecked(saved.autoStart);
    // The setup's gateway client is held under its own name while the dialog lives.
    idhtp1 = &m_setup->client();
    idhtp1->setObjectName(QStringLiteral("idhtp1"));

    connect(Button1, &QPushButton::clicked, this, &Tfmsendset::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tfmsendset::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &Tfmsendset::Button3Click);
}

void Tfmsendset::Button1Click()
{
    // Saves exactly what the boxes show, with the auto-start choice.
    m_setup->save({{Edit1->text(), Edit2->text(), Edit3->text(), Edit4->text()}, CheckBox1->isChecked()});
}

void Tfmsendset::Button2Click()
{
    close();
}

void Tfmsendset::Button3Click()
{
    // The balance query uses the unsaved boxes and leaves the signature empty.
    m_setup->askBalance({Edit1->text(), Edit2->text(), Edit3->text(), {}});
}

void Tfmsendset::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog opens over its parent; this one belongs in the middle of the screen.
    if (event->spontaneous())
        return;
    centreOnScreen(this);
}
