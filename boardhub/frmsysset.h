#pragma once

#include "hubSettingsFile.h"

#include <QDialog>

class HubContext;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

// 数据采集-自动圈牌设置: the collector's switches and shift times in connect.ini. It opens with
// the values the collector holds, saves into the file only, and what it saves counts from the
// next start (the swap keys from the next shift swap).
class Tfmsysset : public QDialog
{
    Q_OBJECT
public:
    explicit Tfmsysset(HubContext &hub, QWidget *parent = nullptr);

    void FormShow();
    void Button1Click(); // 保存
    void Button2Click(); // 退出
    void CheckBox5Click();
    void CheckBox7Click();

    // The form as the controls hold it now.
    SettingsForm form() const;

    QGroupBox *GroupBox1, *GroupBox2;
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5, *CheckBox6, *CheckBox7;
    QCheckBox *CheckBox8, *CheckBox9, *CheckBox10, *CheckBox11, *CheckBox12, *CheckBox13;
    QTimeEdit *DateTimePicker1, *DateTimePicker2, *DateTimePicker3, *DateTimePicker4, *DateTimePicker5;
    QTimeEdit *DateTimePicker6, *DateTimePicker7, *DateTimePicker8, *DateTimePicker9, *DateTimePicker10;
    QTimeEdit *DateTimePicker11, *DateTimePicker12, *DateTimePicker14, *DateTimePicker15;
    QDateEdit *DateTimePicker13;
    QLineEdit *Edit1, *Edit2;
    QLabel *Label10;
    QPushButton *Button1, *Button2;

    QCheckBox *checkBox(int n) const;
    QTimeEdit *timePicker(int n) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    HubContext &m_hub;
};
