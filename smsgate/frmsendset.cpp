#include "frmsendset.h"

#include "balanceQuery.h"
#include "gatewayClient.h"
#include "iniFile.h"
#include "prompter.h"
#include "smsSettings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtDebug>

Tfmsendset::Tfmsendset(const QString &iniPath, Prompter &prompter, int gatewayTimeoutMs, QWidget *parent)
    : QDialog(parent), m_iniPath(iniPath), m_prompter(prompter)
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
    Edit3 = edit("Edit3");
    Edit4 = edit("Edit4");
    hint = new QLabel(QStringLiteral("签名字符前后用【】标记"), this);
    CheckBox1 = new QCheckBox(QStringLiteral("开机自动启动服务"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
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

    const IniFile ini(m_iniPath);
    const SendSettings saved = SendSettings::read(ini);
    Edit1->setText(saved.user);
    Edit2->setText(saved.password);
    Edit3->setText(saved.productId);
    Edit4->setText(saved.signature);
    CheckBox1->setChecked(saved.autoStart);
    idhtp1 = new GatewayClient(SmsSettings::read(ini).gateway, gatewayTimeoutMs, this);
    idhtp1->setObjectName(QStringLiteral("idhtp1"));

    connect(Button1, &QPushButton::clicked, this, &Tfmsendset::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tfmsendset::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &Tfmsendset::Button3Click);
}

void Tfmsendset::Button1Click()
{
    try {
        const SendSettings settings{Edit1->text(), Edit2->text(), Edit3->text(), Edit4->text(), CheckBox1->isChecked()};
        settings.save(IniFile(m_iniPath));
        m_prompter.information(QStringLiteral("系统提示"), QStringLiteral("设置保存成功，请重启系统"));
    } catch (const std::exception &e) {
        m_prompter.showError(QString::fromUtf8(e.what()), [](const QString &text) { qWarning().noquote() << text; });
    }
}

void Tfmsendset::Button2Click()
{
    close();
}

void Tfmsendset::Button3Click()
{
    balancequery::ask(*idhtp1, m_prompter, Edit1->text(), Edit2->text(), Edit3->text(), this);
}
