/*
 * Shows one contact of the contact book in a fixed-size dialog and saves or deletes it through a
 * ContactBook that the platform creates for this window. The constructor only builds the widgets
 * and puts the given number in Edit4. The contact itself is read on the first show that the
 * program asks for, right after centring. The contact key decides how FormShow finds the contact:
 * by that key, or by the number when the key is null. With Use::Look the save and delete buttons
 * are hidden, so the window can only be read and closed.
 */
#include "frmxgxx.h"

#include "centreOnScreen.h"
#include "contactBook.h"
#include "fillComboBox.h"
#include "messageEntry.h"
#include "namedWidget.h"
#include "smsPlatform.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// Delegates with a null QVariant key, so FormShow looks the contact up by number and may show
// LabelSameNumber.
Tfmxgxx::Tfmxgxx(SmsPlatform &platform, const QString &phone, Use use, QWidget *parent)
    : Tfmxgxx(platform, phone, QVariant(), use, parent)
{
}

Tfmxgxx::Tfmxgxx(SmsPlatform &platform, const QString &phone, const QVariant &contactKey, Use use, QWidget *parent)
    : QDialog(parent), m_platform(platform), m_book(platform.newContactBook()), m_key(contactKey)
{
    setObjectName(QStringLiteral("fmxgxx"));
    setWindowTitle(QStringLiteral("修改对象信息"));

    Edit1 = namedWidget<QLineEdit>("Edit1", this);
    Edit4 = namedWidget<QLineEdit>("Edit4", this);
    Edit2 = namedWidget<QLineEdit>("Edit2", this);
    ComboBox1 = namedWidget<RefillComboBox>("ComboBox1", this);
    ComboBox1->setEditable(true);
    Edit3 = namedWidget<QLineEdit>("Edit3", this);
    BitBtn11 = namedWidget<QPushButton>("BitBtn11", QStringLiteral("修改"), this);
    BitBtn5 = namedWidget<QPushButton>("BitBtn5", QStringLiteral("删除"), this);
    BitBtn3 = namedWidget<QPushButton>("BitBtn3", QStringLiteral("退出"), this);
    LabelSameNumber = namedWidget<QLabel>("LabelSameNumber", this);
    LabelSameNumber->setWordWrap(true);
    LabelSameNumber->hide();
    // With autoDefault off, no button becomes the dialog's default, so pressing Enter in an edit
    // does not save, delete or close.
    for (QPushButton *b : {BitBtn11, BitBtn5, BitBtn3})
        b->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("姓名："), Edit1);
    form->addRow(QStringLiteral("电话："), Edit4);
    form->addRow(QStringLiteral("地址："), Edit2);
    form->addRow(QStringLiteral("类型："), ComboBox1);
    form->addRow(QStringLiteral("邮箱："), Edit3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn11);
    buttons->addWidget(BitBtn5);
    buttons->addWidget(BitBtn3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(LabelSameNumber);
    layout->addLayout(buttons);
    // The dialog takes the layout's size hint and cannot be resized; showing LabelSameNumber later
    // makes it taller.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(360);

    Edit4->setText(phone);
    if (use == Use::Look) {
        BitBtn11->hide();
        BitBtn5->hide();
    }

    // The list is refilled each time it opens, so types saved since the window opened appear in
    // it.
    ComboBox1->setOnOpen([this] { ComboBox1Enter(); });
    connect(BitBtn11, &QPushButton::clicked, this, &Tfmxgxx::BitBtn11Click);
    connect(BitBtn5, &QPushButton::clicked, this, &Tfmxgxx::BitBtn5Click);
    connect(BitBtn3, &QPushButton::clicked, this, &Tfmxgxx::BitBtn3Click);
}

Tfmxgxx::~Tfmxgxx() = default;

void Tfmxgxx::FormShow()
{
    // Without a book or a number, the fields stay empty apart from the number that was passed in.
    if (!m_book || Edit4->text().isEmpty())
        return;
    const std::optional<Contact> contact = m_book->load(Edit4->text(), m_key);
    // Only a lookup by number warns. For example, a number that three contacts share yields a
    // label naming 3 and the name of the contact that load returned.
    if (m_key.isNull() && contact && m_book->contactsWithNumber() > 1) {
        LabelSameNumber->setText(QStringLiteral("号码 %1 有 %2 个联系人，这里显示最早登记的“%3”；其他联系人请用姓名定位找出后打开")
                                     .arg(Edit4->text())
                                     .arg(m_book->contactsWithNumber())
                                     .arg(contact->name));
        LabelSameNumber->show();
    }
    if (contact) {
        // With a key the contact is found by that key, so its stored number can differ from the
        // one passed in, and it replaces it.
        if (!m_key.isNull())
            Edit4->setText(contact->phone); // as stored now
        Edit1->setText(contact->name);
        Edit3->setText(contact->mail);
        Edit2->setText(contact->address);
        ComboBox1->setEditText(contact->type);
    }
}

void Tfmxgxx::ComboBox1Enter()
{
    if (MessageEntry *entry = m_platform.entry())
        ComboBox1->refill(entry->contactTypes());
}

void Tfmxgxx::BitBtn11Click()
{
    // The brace list follows the Contact field order: name, phone, address, mail, type.
    if (m_book)
        m_book->save({Edit1->text(), Edit4->text(), Edit2->text(), Edit3->text(), ComboBox1->currentText()});
}

void Tfmxgxx::BitBtn5Click()
{
    if (m_book)
        m_book->remove();
}

void Tfmxgxx::BitBtn3Click()
{
    close();
}

void Tfmxgxx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as restoring from minimised, and later shows skip the reload, so
    // what the operator has typed is not overwritten.
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    centreOnScreen(this);
    FormShow();
}
