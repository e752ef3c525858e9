#pragma once

#include <QDialog>
#include <QVariant>
#include <memory>

class ContactBook;
class RefillComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SmsPlatform;

// 修改对象信息: one contact of the contact book: the contact the operator has highlighted (by its
// key), or, for a member's entry, the contact found by its number; when several contacts share
// that number the window says which one it shows. 详细信息 opens it to look only (修改 and 删除
// hidden); 修改对象 to change or delete it. Fixed size, centred on the screen.
class Tfmxgxx : public QDialog
{
    Q_OBJECT
public:
    enum class Use { Look, Change };

    Tfmxgxx(SmsPlatform &platform, const QString &phone, Use use, QWidget *parent = nullptr);
    // The contact with this key (the highlighted entry's); a null key finds it by the number.
    Tfmxgxx(SmsPlatform &platform, const QString &phone, const QVariant &contactKey, Use use, QWidget *parent = nullptr);
    ~Tfmxgxx() override;

    void FormShow();
    // The contact types, read afresh when the operator opens the type list.
    void ComboBox1Enter();
    void BitBtn11Click(); // 修改
    void BitBtn5Click();  // 删除
    void BitBtn3Click();  // 退出

    QLineEdit *Edit1, *Edit4, *Edit2, *Edit3;
    RefillComboBox *ComboBox1;
    QPushButton *BitBtn11, *BitBtn5, *BitBtn3;
    // Which of several contacts with the number is shown; hidden when the number has one.
    QLabel *LabelSameNumber;

protected:
    void showEvent(QShowEvent *event) override;

private:
    SmsPlatform &m_platform;
    std::unique_ptr<ContactBook> m_book;
    QVariant m_key;
    bool m_shown = false;
};
