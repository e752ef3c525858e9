/*
 * Drives smsgate's message entry through its widgets on a fresh demo club database and checks what
 * reaches sms_mess and sms_ptype and what the operator is told. Each test builds an Entry, which
 * owns an SmsWorkstation and a main window created on its environment; the helpers pick a member
 * type, read and tick the recipient list, and read the queue back in fid order. Every prompt goes
 * to the scripted prompter, so tests compare its messages, captions, icons and details, and expect
 * its error list empty unless a failure is the point. Modal contact windows opened from menu
 * actions are worked from a zero-delay timer that runs inside their event loop.
 */
#include "fillComboBox.h"
#include "frmdr.h"
#include "frmmain.h"
#include "frmxgxx.h"
#include "messageEntry.h"
#include "recipientList.h"
#include "smsPlatform.h"
#include "smsWorkstation.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QAbstractItemView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The state a newly queued message gets; row() and the import test compare fstate against it.
const QString Pending = QStringLiteral("等待发送");

// The main window on the demo club: members 张先生 (two cards, one phone), 李女士 and 王先生;
// contacts 陈经理 and 刘小姐.
struct Entry
{
    // A failed comparison here is recorded by QtTest and returns from the constructor only.
    Entry()
    {
        QCOMPARE_EQ(w.FormCreate(), int(ExitRunning));
        w.show();
    }

    // The operator picks a member type from the list of 发送类型.
    void pickMemberType(const QString &type)
    {
        // The enter handler runs first so the window fills the box before findText looks;
        // setCurrentIndex alone does not fire textActivated, so the signal is emitted by hand as a
        // pick from the list would.
        w.ComboBox3Enter();
        const int index = w.ComboBox3->findText(type);
        QVERIFY2(index >= 0, qPrintable(type));
        w.ComboBox3->setCurrentIndex(index);
        emit w.ComboBox3->textActivated(type);
    }
    // The list model behind CheckListBox1, reached through the platform's entry.
    RecipientList &recipients() { return w.platform().entry()->recipients(); }
    QStringList entryTexts()
    {
        QStringList texts;
        // Each row's display text, name and phone joined by a colon as the list shows them.
        for (int row = 0; row < recipients().rowCount(); ++row)
            texts << recipients().data(recipients().index(row)).toString();
        return texts;
    }
    // A click on an entry's check box.
    void check(int row) { w.CheckListBox1->model()->setData(recipients().index(row), Qt::Checked, Qt::CheckStateRole); }
    QList<bool> marks()
    {
        QList<bool> m;
        // The checked flag of every entry in list order, for comparing with what the operator
        // ticked.
        for (const Recipient &r : recipients().entries())
            m << r.checked;
        return m;
    }
    // What sms_mess holds: fname, fphone, fmess, fstate, ftype, fadg, fcount, fdatetime.
    QList<QStringList> queued()
    {
        // Ordering by fid returns rows in insertion order, so whole lists can be compared.
        return ws.rows(QStringLiteral("select fname, fphone, fmess, fstate, ftype, fadg, fcount, fdatetime from sms_mess order by fid"));
    }

    SmsWorkstation ws;
    Tfmmain w{ws.env()};
};

// The expected sms_mess row for a freshly queued message: the pending state, fcount 0 and one
// fixed fdatetime, so every save within a test is expected to stamp the same time.
QStringList row(const QString &name, const QString &phone, const QString &text, const QString &type, const QString &productId)
{
    return {name, phone, text, Pending, type, productId, QStringLiteral("0"), QStringLiteral("2026-12-12 14:00:00")};
}

} // namespace

// init runs CLUB_REQUIRE_ENGINE before every case, and each slot ending in _data feeds the rows of
// the case with the same name without that suffix.
class TestSmsGateEntry : public QObject
{
    Q_OBJECT
private slots:
    void init() { CLUB_REQUIRE_ENGINE(); }
    void newSendToTypedAndChecked();
    void refusals_data();
    void refusals();
    void addToSendList();
    void recipientsKeepTheirNames();
    void phoneBoxTakesElevenDigits();
    void importLines();
    void importTenThousand();
    void importFailureQueuesNothing();
    void pickWithTheMouse_data();
    void pickWithTheMouse();
    void tabThroughContactType();
    void contactWindow_data();
    void contactWindow();
    void contactsSharingANumber();
    void contactRefusals_data();
    void contactRefusals();
    void detailsOfHighlightedRecipient();
};

// 新增发送: the typed number and the checked members get the text; a member who has had the
// text already does not get it again, the typed number does.
void TestSmsGateEntry::newSendToTypedAndChecked()
{
    Entry e;
    e.pickMemberType(MessageEntry::AllMembers);
    // The all-members item is expected to be the last one in the type box.
    QCOMPARE(e.w.ComboBox3->itemText(e.w.ComboBox3->count() - 1), MessageEntry::AllMembers);
    QCOMPARE(e.entryTexts(), (QStringList{"张先生:13800138001", "张先生:13800138001", "李女士:13900139002", "王先生:13700137003"}));
    QCOMPARE(e.marks(), (QList<bool>{false, false, false, false}));
    // Ticks rows 2 and 3 only, leaving both cards of the first member unticked.
    e.check(2);
    e.check(3);

    e.w.Edit1->setText(QStringLiteral("客人"));
    // keyClicks rather than setText, so the phone box's per-key filtering runs as for typing.
    QTest::keyClicks(e.w.Edit4, QStringLiteral("13600000001"));
    e.w.ComboBox1->setEditText(QStringLiteral("供应商"));
    e.w.Edit3->setText(QStringLiteral("周末八折"));
    e.w.BitBtn8->click();
    QCOMPARE(e.ws.shownTexts(), QStringList{QStringLiteral("信息保存成功")});
    QCOMPARE(e.ws.prompter.shown.first().caption, QStringLiteral("系统提示"));
    // The typed number carries the type from ComboBox1 and its own product ID, while the ticked
    // members carry an empty type.
    QCOMPARE(e.ws.prompter.shown.first().detail, QStringLiteral("已保存 3 个号码，跳过 0 个（已有同一信息的号码）"));
    const QList<QStringList> first{row("客人", "13600000001", "周末八折", "供应商", "676766"),
                                   row("李女士", "13900139002", "周末八折", "", "411623"),
                                   row("王先生", "13700137003", "周末八折", "", "411623")};
    QCOMPARE(e.queued(), first);
    // A successful save empties the name and phone boxes but keeps the text for another send.
    QVERIFY(e.w.Edit1->text().isEmpty());
    QVERIFY(e.w.Edit4->text().isEmpty());
    QCOMPARE(e.w.Edit3->text(), QStringLiteral("周末八折"));
    // the marks stay as the operator set them
    QCOMPARE(e.marks(), (QList<bool>{false, false, true, true}));

    // everyone checked: 张先生's two cards share one phone, which gets the text once
    e.w.Button2->click();
    QCOMPARE(e.marks(), (QList<bool>{true, true, true, true}));
    QTest::keyClicks(e.w.Edit4, QStringLiteral("13600000001"));
    e.w.BitBtn8->click();
    // Five candidates: the typed number is saved again without a duplicate test, and the two-card
    // member's phone once; the second card and the two members who already hold the text are
    // skipped, 2 saved and 3 skipped. The typed row has no name because Edit1 was emptied.
    const QList<QStringList> second = first + QList<QStringList>{row("", "13600000001", "周末八折", "供应商", "676766"),
                                                                 row("张先生", "13800138001", "周末八折", "", "411623")};
    QCOMPARE(e.queued(), second);
    QCOMPARE(e.ws.prompter.shown.last().detail, QStringLiteral("已保存 2 个号码，跳过 3 个（已有同一信息的号码）"));
    // every checked member holds the text and no number is typed: nothing is queued, and that is
    // what the operator is told
    e.w.BitBtn8->click();
    QCOMPARE(e.queued(), second);
    QCOMPARE(e.ws.shownTexts().last(), QStringLiteral("没有信息进入发送队列"));
    QCOMPARE(e.ws.prompter.shown.last().icon, Prompter::Icon::Information);
    // Skips count per entry, so the two cards sharing one phone count as two of the four.
    QCOMPARE(e.ws.prompter.shown.last().detail, QStringLiteral("已保存 0 个号码，跳过 4 个（已有同一信息的号码）"));
    // Clears every mark, the opposite of Button2.
    e.w.Button3->click();
    QCOMPARE(e.marks(), (QList<bool>{false, false, false, false}));
    QVERIFY(e.ws.prompter.errors.isEmpty());
}

void TestSmsGateEntry::refusals_data()
{
    // button chooses the save path, mail goes to the e-mail box, text to the message box, and told
    // is the one message expected.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("mail");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("told");
    QTest::newRow("新增发送, no text") << "BitBtn8" << QString() << QString() << QStringLiteral("发送内容：不能为空，请输入内容");
    QTest::newRow("添加到发送列表, no text") << "N1" << QString() << QString() << QStringLiteral("发送内容：不能为空，请输入内容");
    QTest::newRow("e-mail without @") << "BitBtn8" << QStringLiteral("abc") << QStringLiteral("你好")
                                      << QStringLiteral("邮箱格式错误！请重新输入！");
    // An address holding @ passes, so the ticked member and the typed number give the two rows
    // refusals expects.
    QTest::newRow("e-mail with @") << "BitBtn8" << QStringLiteral("a@b") << QStringLiteral("你好") << QStringLiteral("信息保存成功");
}

void TestSmsGateEntry::refusals()
{
    QFETCH(QString, button);
    QFETCH(QString, mail);
    QFETCH(QString, text);
    QFETCH(QString, told);
    Entry e;
    // 银卡 lists a single member, so row 0 is the only entry to tick.
    e.pickMemberType(QStringLiteral("银卡"));
    e.check(0);
    QTest::keyClicks(e.w.Edit4, QStringLiteral("13600000001"));
    e.w.Edit6->setText(mail);
    e.w.Edit3->setText(text);
    // N1 is reached through its action; any other value presses BitBtn8.
    if (button == QLatin1String("N1"))
        e.w.N1->trigger();
    else
        e.w.BitBtn8->click();
    QCOMPARE(e.ws.shownTexts(), QStringList{told});
    QCOMPARE(e.ws.prompter.shown.first().caption, QStringLiteral("系统提示"));
    QCOMPARE(e.ws.prompter.shown.first().icon, Prompter::Icon::Information);
    // A refusal queues nothing; only the accepted mail row gets the two-row save.
    QCOMPARE(e.queued().size(), told == QStringLiteral("信息保存成功") ? 2 : 0);
    // The tick survives a refusal as well as a save.
    QCOMPARE(e.marks(), QList<bool>{true});
}

// 添加到发送列表: the checked recipients, the address box as the product ID, no duplicate test.
void TestSmsGateEntry::addToSendList()
{
    Entry e;
    e.pickMemberType(QStringLiteral("金卡"));
    e.check(0);
    QTest::keyClicks(e.w.Edit4, QStringLiteral("13600000001")); // not used here
    e.w.Edit2->setText(QStringLiteral("888"));
    e.w.Edit3->setText(QStringLiteral("生日快乐"));
    e.w.N1->trigger();
    // The second trigger queues the same row again, leaving two equal rows.
    e.w.N1->trigger();
    QCOMPARE(e.ws.shownTexts(), (QStringList{"信息保存成功", "信息保存成功"}));
    const QStringList once = row("张先生", "13800138001", "生日快乐", "", "888");
    QCOMPARE(e.queued(), (QList<QStringList>{once, once}));
    QCOMPARE(e.marks(), QList<bool>{true});
    // Repeats within one batch are still dropped, so the detail counts skips among the list
    // itself.
    QCOMPARE(e.ws.prompter.shown.last().detail, QStringLiteral("已保存 1 个号码，跳过 0 个（列表中重复的号码）"));

    // 张先生's two cards share one phone: it gets the text once
    e.pickMemberType(MessageEntry::AllMembers);
    e.w.Button2->click();
    e.w.Edit3->setText(QStringLiteral("新春快乐"));
    e.w.N1->trigger();
    // Filtering by text keeps this batch apart from the two rows queued above.
    QCOMPARE(e.ws.rows(QStringLiteral("select fphone from sms_mess where fmess = ? order by fid"), {QStringLiteral("新春快乐")}),
             (QList<QStringList>{{"13800138001"}, {"13900139002"}, {"13700137003"}}));
    QCOMPARE(e.ws.shownTexts().last(), QStringLiteral("信息保存成功"));
    // Four ticked entries, three distinct phones: the second card is the one skip.
    QCOMPARE(e.ws.prompter.shown.last().detail, QStringLiteral("已保存 3 个号码，跳过 1 个（列表中重复的号码）"));
}

// A name holding ":" or a quote reaches the queue whole, with its own number.
void TestSmsGateEntry::recipientsKeepTheirNames()
{
    Entry e;
    // A member whose name holds a colon, so the list's name:phone text cannot be split back on the
    // first colon; the queued row must still carry the whole name.
    e.ws.db().ExecSql(QStringLiteral("insert into zy_hyxx (fhyid, fhyname, fhytype, fphone) values (?, ?, ?, ?)"),
                      {QStringLiteral("880009"), QStringLiteral("张:三"), QStringLiteral("金卡"), QStringLiteral("13600000009")});
    // A contact whose name holds a quote and a percent sign, for the name search below.
    e.ws.db().ExecSql(QStringLiteral("insert into sms_ptype (fname, fphone, ftype) values (?, ?, ?)"),
                      {QStringLiteral("O'Neil 100%"), QStringLiteral("13600000010"), QStringLiteral("供应商")});
    e.pickMemberType(QStringLiteral("金卡"));
    QCOMPARE(e.entryTexts(), (QStringList{"张先生:13800138001", "张:三:13600000009"}));
    e.check(1);
    e.w.Edit3->setText(QStringLiteral("欢迎"));
    e.w.N1->trigger();
    // This path takes the product ID from Edit2, which is empty, so fadg is empty as well as
    // ftype.
    QCOMPARE(e.queued(), QList<QStringList>{row("张:三", "13600000009", "欢迎", "", "")});

    // the contact book by name; "%" and "_" are characters to find, not wildcards
    e.w.Edit5->setText(QStringLiteral("经理"));
    QCOMPARE(e.entryTexts(), QStringList{"陈经理:13600136001"});
    // 0% matches only the contact ending in 100%, so the percent is taken literally.
    e.w.Edit5->setText(QStringLiteral("0%"));
    QCOMPARE(e.entryTexts(), QStringList{"O'Neil 100%:13600000010"});
    // No name holds an underscore, so the list comes back empty instead of matching every name.
    e.w.Edit5->setText(QStringLiteral("_"));
    QCOMPARE(e.entryTexts(), QStringList{});
    e.w.Edit5->setText(QStringLiteral("O'N"));
    e.check(0);
    e.w.BitBtn10->click(); // emptying 姓名定位 leaves the list as it is
    QCOMPARE(e.entryTexts(), QStringList{"O'Neil 100%:13600000010"});
    e.w.Edit3->setText(QStringLiteral("欢迎"));
    // The BitBtn8 path fills fadg without Edit2, giving the same product ID as the ticked members
    // earlier.
    e.w.BitBtn8->click();
    QCOMPARE(e.queued().last(), row("O'Neil 100%", "13600000010", "欢迎", "", "411623"));

    // opening 类型 offers the contact types; the typed text stays
    e.w.ComboBox1->setEditText(QStringLiteral("typed"));
    e.w.ComboBox1->showPopup();
    // Opening the popup fills the box with the two contact types while the typed text stays.
    QCOMPARE(e.w.ComboBox1->count(), 2);
    QCOMPARE(e.w.ComboBox1->currentText(), QStringLiteral("typed"));
    e.w.ComboBox1->hidePopup();
    QVERIFY(e.ws.prompter.errors.isEmpty());
}

void TestSmsGateEntry::phoneBoxTakesElevenDigits()
{
    Entry e;
    // Non-digits are dropped without a prompt: from 12a3-4 only 1234 remains.
    QTest::keyClicks(e.w.Edit4, QStringLiteral("12a3-4"));
    QCOMPARE(e.w.Edit4->text(), QStringLiteral("1234"));
    QVERIFY(e.ws.prompter.shown.isEmpty());
    QTest::keyClicks(e.w.Edit4, QStringLiteral("5678901"));
    QCOMPARE(e.w.Edit4->text(), QStringLiteral("12345678901"));
    // A twelfth digit is refused and the operator told, leaving the eleven digits as they were.
    QTest::keyClick(e.w.Edit4, Qt::Key_2);
    QCOMPARE(e.w.Edit4->text(), QStringLiteral("12345678901"));
    QCOMPARE(e.ws.shownTexts(), QStringList{QStringLiteral("手机号码输入错误")});
    QCOMPARE(e.ws.prompter.shown.first().caption, QStringLiteral("系统提示"));
    // Backspace still works at the limit, leaving ten digits.
    QTest::keyClick(e.w.Edit4, Qt::Key_Backspace);
    QCOMPARE(e.w.Edit4->text(), QStringLiteral("1234567890"));
}

// Lines of exactly 11 characters, as they stand; a number that has had the text is skipped.
void TestSmsGateEntry::importLines()
{
    Entry e;
    // A sent row with the same text makes 13500135002 count as having had it, although it is not
    // pending.
    e.ws.db().ExecSql(QStringLiteral("insert into sms_mess (fname, fphone, fmess, fdatetime, fstate) values (?, ?, ?, ?, ?)"),
                      {QStringLiteral("导入"), QStringLiteral("13500135002"), QStringLiteral("年终答谢"),
                       e.ws.db().dialect().dateTimeValue({QDate(2025, 1, 1), QTime(8, 0)}), QStringLiteral("已发送")});
    Tfmdr dialog(e.w.platform(), &e.w);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("导入短信"));
    // Five lines: an 11-digit number, a 10-digit line, the same number again, the number with a
    // trailing space (12 characters) and the number that already holds the text; lines are not
    // trimmed.
    dialog.Memo1->setPlainText(QStringLiteral("13800000001\r\n1380000000\r\n13800000001\n13800000001 \n13500135002\n"));
    dialog.Button1->click(); // no text: nothing happens
    QVERIFY(e.ws.prompter.shown.isEmpty());
    dialog.Memo2->setPlainText(QStringLiteral("年终答谢"));
    dialog.Button1->click();

    // Only the first line is queued: 1 imported and 4 skipped out of the five traced above,
    // including the in-batch repeat.
    QCOMPARE(e.ws.rows(QStringLiteral("select fname, fphone, fmess, fstate, ftype, fadg from sms_mess where fstate = ?"), {Pending}),
             (QList<QStringList>{{"导入", "13800000001", "年终答谢", Pending, "", "411623"}}));
    QCOMPARE(e.ws.shownTexts(), QStringList{QStringLiteral("短信导入成功")});
    QCOMPARE(e.ws.prompter.shown.first().icon, Prompter::Icon::NoIcon);
    QCOMPARE(e.ws.prompter.shown.first().detail,
             QStringLiteral("已导入 1 个号码，跳过 4 个（不是11位的行，或已有同一信息的号码）"));
    // The save button stays enabled after a run, so another import can follow.
    QVERIFY(dialog.Button1->isEnabled());
}

// Ten thousand numbers go in at once, in one unit of work.
void TestSmsGateEntry::importTenThousand()
{
    Entry e;
    QStringList numbers;
    for (int i = 0; i < 10000; ++i)
        numbers << QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
    Tfmdr dialog(e.w.platform(), &e.w);
    dialog.Memo1->setPlainText(numbers.join(QLatin1Char('\n')));
    dialog.Memo2->setPlainText(QStringLiteral("新店开业"));
    dialog.Button1->click();
    // value(0) yields an empty message if nothing was shown, so the comparison fails rather than
    // reading past the list.
    QCOMPARE(e.ws.prompter.shown.value(0).detail,
             QStringLiteral("已导入 10000 个号码，跳过 0 个（不是11位的行，或已有同一信息的号码）"));
    QCOMPARE(e.ws.db().GetSqlValue(QStringLiteral("select count(*) from sms_mess where fadg = ?"), {QStringLiteral("411623")}),
             QStringLiteral("10000"));
}

// A failure queues none of the numbers, says why, and 保存 works again.
void TestSmsGateEntry::importFailureQueuesNothing()
{
    Entry e;
    // Dropping sms_mess makes every insert fail, so the import must report through the error
    // channel.
    e.ws.db().ExecSql(QStringLiteral("drop table sms_mess"));
    Tfmdr dialog(e.w.platform(), &e.w);
    dialog.Memo1->setPlainText(QStringLiteral("13800000001"));
    dialog.Memo2->setPlainText(QStringLiteral("年终答谢"));
    dialog.Button1->click();
    // No information prompt is shown; the single error starts with the fixed prefix and carries
    // the reason after it.
    QVERIFY(e.ws.prompter.shown.isEmpty());
    QCOMPARE(e.ws.prompter.errors.size(), 1);
    QVERIFY2(e.ws.prompter.errors.first().startsWith(QStringLiteral("短信导入失败，没有导入任何号码：")),
             qPrintable(e.ws.prompter.errors.first()));
    QVERIFY(dialog.Button1->isEnabled());
}

void TestSmsGateEntry::contactWindow_data()
{
    // The false row rebuilds sms_ptype without fid, so the contact window must find and change
    // rows without that key.
    QTest::addColumn<bool>("keyed");
    QTest::newRow("contact book with fid") << true;
    QTest::newRow("older contact book without a key") << false;
}

// A member's number without a contact: 修改 adds one, a second 修改 changes it; 删除 asks first.
void TestSmsGateEntry::contactWindow()
{
    QFETCH(bool, keyed);
    Entry e;
    // The rebuilt table holds a single contact with a NULL address, so the starting set differs
    // between the two rows.
    if (!keyed) {
        e.ws.db().ExecSql(QStringLiteral("drop table sms_ptype"));
        e.ws.db().ExecSql(QStringLiteral("create table sms_ptype (fname varchar(50), fphone varchar(50), fadg varchar(100), "
                                         "fmail varchar(100), ftype varchar(50))"));
        e.ws.db().ExecSql(QStringLiteral("insert into sms_ptype (fname, fphone, fadg, fmail, ftype) values (?, ?, NULL, ?, ?)"),
                          {QStringLiteral("陈经理"), QStringLiteral("13600136001"), QStringLiteral("chen@example.com"),
                           QStringLiteral("供应商")});
    }
    auto contacts = [&] { return e.ws.rows(QStringLiteral("select fname, fphone, fadg, fmail, ftype from sms_ptype order by fphone")); };
    // The contact set before the window adds anything; later checks compare against it plus the
    // new row.
    const QList<QStringList> others = contacts();

    // Look use only shows the contact: both the save and the delete button are hidden.
    Tfmxgxx look(e.w.platform(), QStringLiteral("13600136001"), Tfmxgxx::Use::Look, &e.w);
    look.show();
    QCOMPARE(look.windowTitle(), QStringLiteral("修改对象信息"));
    QCOMPARE(look.Edit1->text(), QStringLiteral("陈经理"));
    QCOMPARE(look.Edit3->text(), QStringLiteral("chen@example.com"));
    QCOMPARE(look.ComboBox1->currentText(), QStringLiteral("供应商"));
    QVERIFY(look.BitBtn11->isHidden());
    QVERIFY(look.BitBtn5->isHidden());

    // This number belongs to a member but has no contact, so the Change window opens with empty
    // boxes.
    Tfmxgxx change(e.w.platform(), QStringLiteral("13900139002"), Tfmxgxx::Use::Change, &e.w);
    change.show();
    QVERIFY(change.Edit1->text().isEmpty());
    QVERIFY(!change.BitBtn11->isHidden());
    change.Edit1->setText(QStringLiteral("李女士"));
    change.ComboBox1->setEditText(QStringLiteral("会员"));
    change.BitBtn11->click();
    QCOMPARE(e.ws.shownTexts(), QStringList{QStringLiteral("数据修改成功")});
    const QStringList added{"李女士", "13900139002", "", "", "会员"};
    QCOMPARE(contacts(), others + QList<QStringList>{added});
    change.Edit2->setText(QStringLiteral("二楼"));
    // The second save updates the row the first one inserted instead of adding another.
    change.BitBtn11->click();
    const QStringList changed{"李女士", "13900139002", "二楼", "", "会员"};
    QCOMPARE(contacts(), others + QList<QStringList>{changed});

    // Only the first question is answered Cancel; the second delete click is expected to go
    // through.
    e.ws.prompter.answers = {Prompter::Answer::Cancel};
    change.BitBtn5->click();
    QCOMPARE(e.ws.prompter.shown.last().text, QStringLiteral("您确定要删除符合条件的数据吗？"));
    QCOMPARE(e.ws.prompter.shown.last().icon, Prompter::Icon::Question);
    QCOMPARE(e.ws.prompter.shown.last().buttons, Prompter::Buttons::OkCancel);
    QCOMPARE(contacts(), others + QList<QStringList>{changed});
    change.BitBtn5->click();
    QCOMPARE(contacts(), others);
    // The window stays open after deleting.
    QVERIFY(change.isVisible());
    const qsizetype asked = e.ws.prompter.shown.size();
    change.BitBtn5->click(); // nothing loaded any more: nothing to ask, only why
    QCOMPARE(e.ws.prompter.shown.size(), asked + 1);
    QCOMPARE(e.ws.prompter.shown.last().text, QStringLiteral("这个号码没有联系人资料，没有可删除的数据"));
    QVERIFY(e.ws.prompter.errors.isEmpty());
}

// Two contacts share a number: 修改对象 opens, changes and deletes the one highlighted, never the
// other; a window opened for the number alone says which of them it shows.
void TestSmsGateEntry::contactsSharingANumber()
{
    Entry e;
    const QString number = QStringLiteral("13500135099");
    // Inserted in this order, so the first sharer gets the lower fid that contacts() sorts by.
    for (const auto &[name, address] : {std::pair{QStringLiteral("同号甲"), QStringLiteral("一楼")},
                                        std::pair{QStringLiteral("同号乙"), QStringLiteral("二楼")}})
        e.ws.db().ExecSql(QStringLiteral("insert into sms_ptype (fname, fphone, fadg, fmail, ftype) values (?, ?, ?, '', ?)"),
                          {name, number, address, QStringLiteral("同事")});
    auto contacts = [&] {
        return e.ws.rows(QStringLiteral("select fname, fadg from sms_ptype where fphone = ? order by fid"), {number});
    };

    // a window for the number alone shows the first registered and says there is another
    Tfmxgxx byNumber(e.w.platform(), number, Tfmxgxx::Use::Look, &e.w);
    byNumber.show();
    QCOMPARE(byNumber.Edit1->text(), QStringLiteral("同号甲"));
    QVERIFY(byNumber.LabelSameNumber->isVisible());
    QCOMPARE(byNumber.LabelSameNumber->text(),
             QStringLiteral("号码 13500135099 有 2 个联系人，这里显示最早登记的“同号甲”；其他联系人请用姓名定位找出后打开"));
    byNumber.close();

    // The name search lists both sharers; the second one's position depends on list order, hence
    // indexOf.
    e.w.Edit5->setText(QStringLiteral("同号"));
    const QStringList listed = e.entryTexts();
    QCOMPARE(listed.size(), 2);
    const int second = int(listed.indexOf(QStringLiteral("同号乙:13500135099")));
    QVERIFY(second >= 0);
    // Focus and the current index make the second sharer the highlighted entry N4 acts on; nothing
    // is ticked.
    e.w.CheckListBox1->setFocus();
    e.w.CheckListBox1->setCurrentIndex(e.recipients().index(second));
    QCOMPARE(e.w.CheckListBox1->selectionModel()->selectedIndexes().value(0).row(), second);

    QStringList seen;
    // N4 opens the contact window modally, so the work runs from a zero-delay timer that fires
    // inside the dialog's event loop: it records what was loaded, saves a new address, records
    // both rows, deletes, then closes with BitBtn3.
    QTimer::singleShot(0, &e.w, [&] {
        if (auto *dialog = qobject_cast<Tfmxgxx *>(QApplication::activeModalWidget())) {
            seen << dialog->Edit1->text() << dialog->Edit2->text()
                 << (dialog->LabelSameNumber->isVisible() ? QStringLiteral("note") : QStringLiteral("no note"));
            dialog->Edit2->setText(QStringLiteral("三楼"));
            dialog->BitBtn11->click();
            seen << contacts().value(0).join(QLatin1Char('/')) << contacts().value(1).join(QLatin1Char('/'));
            dialog->BitBtn5->click();
            dialog->BitBtn3->click();
        }
    });
    e.w.N4->trigger();
    // The entries in the middle show the first sharer untouched after the save and only the second
    // moved to the new address.
    QCOMPARE(seen, (QStringList{"同号乙", "二楼", "no note", "同号甲/一楼", "同号乙/三楼"}));
    QCOMPARE(contacts(), (QList<QStringList>{{QStringLiteral("同号甲"), QStringLiteral("一楼")}}));
    QVERIFY(e.ws.prompter.errors.isEmpty());
}

void TestSmsGateEntry::contactRefusals_data()
{
    QTest::addColumn<QString>("phone"); // the number the window is opened for
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("told");
    const QString noPhone = QStringLiteral("电话不能为空，联系人没有保存");
    const QString nothing = QStringLiteral("这个号码没有联系人资料，没有可删除的数据");
    // An empty phone opens a window with nothing loaded: saving refuses for the missing phone,
    // deleting for the missing contact.
    QTest::newRow("修改, entry without a number") << QString() << QStringLiteral("修改") << noPhone;
    QTest::newRow("删除, entry without a number") << QString() << QStringLiteral("删除") << nothing;
    QTest::newRow("删除, a member without a contact") << QStringLiteral("13900139002") << QStringLiteral("删除") << nothing;
    // Opens an existing contact and clears its phone box before saving.
    QTest::newRow("修改, a contact's number emptied") << QStringLiteral("13600136001") << QStringLiteral("修改 emptied") << noPhone;
}

// A window without a contact deletes nothing and writes no contact without a phone; it says why.
void TestSmsGateEntry::contactRefusals()
{
    QFETCH(QString, phone);
    QFETCH(QString, button);
    QFETCH(QString, told);
    Entry e;
    auto contacts = [&] { return e.ws.rows(QStringLiteral("select fname, fphone, fadg, fmail, ftype from sms_ptype order by fphone")); };
    const QList<QStringList> before = contacts();
    Tfmxgxx change(e.w.platform(), phone, Tfmxgxx::Use::Change, &e.w);
    change.show();
    if (button == QStringLiteral("修改 emptied"))
        change.Edit4->clear();
    (button == QStringLiteral("删除") ? change.BitBtn5 : change.BitBtn11)->click();
    QCOMPARE(e.ws.shownTexts(), QStringList{told});
    QCOMPARE(e.ws.prompter.shown.first().caption, QStringLiteral("系统提示"));
    // Every refusal leaves sms_ptype as it was.
    QCOMPARE(contacts(), before);
    QVERIFY(e.ws.prompter.errors.isEmpty());
}

void TestSmsGateEntry::pickWithTheMouse_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("item");
    QTest::newRow("类型, main window") << QStringLiteral("main ComboBox1") << QStringLiteral("供应商");
    QTest::newRow("发送类型") << QStringLiteral("main ComboBox3") << QStringLiteral("金卡");
    QTest::newRow("类型, contact window") << QStringLiteral("contact ComboBox1") << QStringLiteral("供应商");
}

// The operator opens a type box, clicks an entry, and the list closes: the box shows the entry.
void TestSmsGateEntry::pickWithTheMouse()
{
    QFETCH(QString, box);
    QFETCH(QString, item);
    Entry e;
    // Built for every row, but shown and used only for the contact row.
    Tfmxgxx contact(e.w.platform(), QStringLiteral("13900139002"), Tfmxgxx::Use::Change, &e.w);
    QWidget *window = &e.w;
    RefillComboBox *combo = box == QLatin1String("main ComboBox1")   ? e.w.ComboBox1
                            : box == QLatin1String("main ComboBox3") ? e.w.ComboBox3
                                                                     : contact.ComboBox1;
    if (box.startsWith(QLatin1String("contact"))) {
        contact.show();
        window = &contact;
    }
    // The popup and focus checks need an active window; qWaitForWindowActive fails the row when it
    // never becomes active.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Mouse focus reason, as a click on the box would give.
    combo->setFocus(Qt::MouseFocusReason);
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    QTRY_VERIFY(list->isVisible());
    const int row = combo->findText(item);
    QVERIFY2(row >= 0, qPrintable(item));
    // The click goes to the centre of the item's rectangle in the popup's viewport, after a move
    // so hover highlighting follows the pointer.
    const QRect cell = list->visualRect(list->model()->index(row, 0));
    QTest::mouseMove(list->viewport(), cell.center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    // QTRY_VERIFY polls while processing events, since the popup closes and focus returns
    // asynchronously.
    QTRY_VERIFY(!list->isVisible());
    QTRY_VERIFY(combo->hasFocus());
    QCOMPARE(combo->currentText(), item);
    QCOMPARE(combo->currentIndex(), combo->findText(item));
    // Picking 金卡 also refills the recipient list with its one member.
    if (box == QLatin1String("main ComboBox3"))
        QCOMPARE(e.entryTexts(), QStringList{"张先生:13800138001"});
}

// Passing through the contact window's 类型 with Tab keeps the contact's type.
void TestSmsGateEntry::tabThroughContactType()
{
    Entry e;
    Tfmxgxx contact(e.w.platform(), QStringLiteral("13600136001"), Tfmxgxx::Use::Change, &e.w);
    contact.show();
    contact.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&contact));
    QCOMPARE(contact.ComboBox1->currentText(), QStringLiteral("供应商"));
    // Focus enters the box by Tab from Edit2 and leaves by a Tab sent to whatever widget holds
    // focus then, which may be inside the box.
    contact.Edit2->setFocus(Qt::TabFocusReason);
    QTest::keyClick(contact.Edit2, Qt::Key_Tab);
    QTRY_VERIFY(contact.ComboBox1->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY(contact.Edit3->hasFocus());
    QCOMPARE(contact.ComboBox1->currentText(), QStringLiteral("供应商"));
    // Saving then checks the stored type was kept, not only the shown text.
    contact.BitBtn11->click();
    QCOMPARE(e.ws.rows(QStringLiteral("select ftype from sms_ptype where fphone = ?"), {QStringLiteral("13600136001")}),
             QList<QStringList>{{QStringLiteral("供应商")}});
}

// 详细信息 and 修改对象 open the contact window for the highlighted entry, not the checked ones.
void TestSmsGateEntry::detailsOfHighlightedRecipient()
{
    Entry e;
    e.w.Edit5->setText(QStringLiteral("小姐"));
    QCOMPARE(e.entryTexts(), QStringList{"刘小姐:13500135002"});
    e.w.N5->trigger(); // nothing highlighted: nothing opens
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // Selecting without ticking makes row 0 the highlighted entry.
    e.w.CheckListBox1->selectionModel()->select(e.recipients().index(0), QItemSelectionModel::ClearAndSelect);
    QStringList seen;
    // N5 opens the window modally; the timer reads the phone, the name and whether the save button
    // is hidden, which marks Look use, then closes it.
    QTimer::singleShot(0, &e.w, [&] {
        if (auto *dialog = qobject_cast<Tfmxgxx *>(QApplication::activeModalWidget())) {
            seen << dialog->Edit4->text() << dialog->Edit1->text() << (dialog->BitBtn11->isHidden() ? QStringLiteral("look") : QStringLiteral("change"));
            dialog->BitBtn3->click();
        }
    });
    e.w.N5->trigger();
    QCOMPARE(seen, (QStringList{"13500135002", "刘小姐", "look"}));
}

// With widgets in use, QTEST_MAIN builds a QApplication and then runs every private slot.
QTEST_MAIN(TestSmsGateEntry)
#include "tst_smsgate_entry.moc"
