#include "checkEmpty.h"

#include "prompter.h"

#include <QLabel>
#include <QLineEdit>

bool CheckEmpty(Prompter &prompter, const QLabel *label, QLineEdit *edit)
{
    // A blank is content here: the check is for a forgotten field, not for a sensible one.
    if (!edit->text().isEmpty())
        return false;
    prompter.information(QStringLiteral("系统提示"), label->text() + QStringLiteral("不能为空，请输入内容"));
    edit->setFocus(Qt::OtherFocusReason);
    return true;
}
