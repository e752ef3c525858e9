#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class SmsPlatform;

// 导入短信: a list of mobile numbers pasted one a line, and the text they all get. Opened by
// 导入, a new window each time, centred on the screen.
class Tfmdr : public QDialog
{
    Q_OBJECT
public:
    explicit Tfmdr(SmsPlatform &platform, QWidget *parent = nullptr);

    void Button1Click(); // 保存
    void Button2Click(); // 退出

    QPlainTextEdit *Memo1, *Memo2;
    QLabel *Label1;
    QPushButton *Button1, *Button2;

protected:
    void showEvent(QShowEvent *event) override;

private:
    SmsPlatform &m_platform;
};
