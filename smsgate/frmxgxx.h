#pragma once

#include <QDialog>
#include <memory>

class ContactBook;
class RefillComboBox;
class QLineEdit;
class QPushButton;
class SmsPlatform;

// 修改对象信息: one contact of the contact book, found by the number of the recipient the
// operator has highlighted. 详细信息 opens it to look only (修改 and 删除 hidden); 修改对象 to
// change or delete it. Fixed size, centred on the screen.
class Tfmxgxx : public QDialog
{
    Q_OBJECT
public:
    enum class Use { Look, Change };

    Tfmxgxx(SmsPlatform &platform, const QString &phone, Use use, QWidget *parent = nullptr);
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

protected:
    void showEvent(QShowEvent *event) override;

private:
    SmsPlatform &m_platform;
    std::unique_ptr<ContactBook> m_book;
    bool m_shown = false;
};
