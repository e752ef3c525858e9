#pragma once

#include <QDialog>

class GatewayClient;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SendSetup;
class SmsPlatform;

// 短信发送设置: the gateway account kept in connect.ini. What is saved counts from the next
// start of the platform; the balance query asks with the values as they stand in the boxes.
// Centred on the screen, wherever the main window stands.
class Tfmsendset : public QDialog
{
    Q_OBJECT
public:
    explicit Tfmsendset(SmsPlatform &platform, QWidget *parent = nullptr);

    void Button1Click(); // 保存
    void Button2Click(); // 退出
    void Button3Click(); // 余额查询

    SendSetup &setup() { return *m_setup; }

    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4;
    QLabel *hint;
    QCheckBox *CheckBox1;
    QPushButton *Button3, *Button1, *Button2;
    GatewayClient *idhtp1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    SendSetup *m_setup;
};
