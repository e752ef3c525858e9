/*
 * Runs CheckEmpty on a shown window that holds a second edit, a caption label and the edit under
 * check. Each data row gives that edit's text and whether it should be refused. A scripted
 * prompter records messages instead of showing them, so the test can read back what the operator
 * would be told and then where the focus went.
 */
#include "checkEmpty.h"
#include "scriptedPrompter.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

// The empty-field check on a real window: what the operator is told, and where the focus goes.
class TestCheckEmpty : public QObject
{
    Q_OBJECT
private slots:
    void check_data();
    void check();
};

void TestCheckEmpty::check_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("empty") << QString() << true;
    // Blanks alone count as filled: only a truly empty edit is refused.
    QTest::newRow("blanks only") << QStringLiteral("   ") << false;
    QTest::newRow("a text") << QStringLiteral("今晚八折") << false;
}

void TestCheckEmpty::check()
{
    QFETCH(QString, text);
    QFETCH(bool, refused);
    QWidget window;
    auto *other = new QLineEdit(&window);
    auto *label = new QLabel(QStringLiteral("发送内容："), &window);
    auto *edit = new QLineEdit(text, &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(other);
    layout->addWidget(label);
    layout->addWidget(edit);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus is put on the other edit first, so a refusal that moves it onto the checked edit can
    // be told apart from focus that was already there.
    other->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), other);

    ScriptedPrompter prompter;
    QCOMPARE(CheckEmpty(prompter, label, edit), refused);
    if (!refused) {
        QVERIFY(prompter.shown.isEmpty());
        QCOMPARE(QApplication::focusWidget(), other);
        return;
    }
    QCOMPARE(prompter.shown.size(), 1);
    const Prompter::Message &m = prompter.shown.first();
    QCOMPARE(m.caption, QStringLiteral("系统提示"));
    // The label's own text, colon included, starts the message.
    QCOMPARE(m.text, QStringLiteral("发送内容：不能为空，请输入内容"));
    QCOMPARE(m.icon, Prompter::Icon::Information);
    QCOMPARE(m.buttons, Prompter::Buttons::Ok);
    QTRY_COMPARE(QApplication::focusWidget(), edit);
}

QTEST_MAIN(TestCheckEmpty)
#include "tst_checkempty.moc"
