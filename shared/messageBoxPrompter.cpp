#include "messageBoxPrompter.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>

namespace {
// The cores caption their own boxes with the program's name; the staff know the program by its
// Chinese title (the application's display name), so that is what the box shows.
QString shownCaption(const QString &caption)
{
    return caption == QCoreApplication::applicationName() ? QGuiApplication::applicationDisplayName() : caption;
}
} // namespace

Prompter::Answer MessageBoxPrompter::ask(const Message &message)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(shownCaption(message.caption));
    box.setText(message.text);
    if (!message.detail.isEmpty())
        box.setInformativeText(message.detail);
    switch (message.icon) {
    case Icon::NoIcon: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (message.buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

void MessageBoxPrompter::showError(const QString &text, const std::function<void(const QString &)> &overflow)
{
    if (m_errorOpen) {
        if (overflow)
            overflow(text);
        return;
    }
    m_errorOpen = true;
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, m_parent);
    if (m_errorBoxes == ErrorBoxes::Modal) {
        box.exec();
    } else {
        // Waits as exec() does, without holding the window behind the box: a close of the
        // window reaches it, and the program's end closes the box and this loop with it.
        box.setWindowModality(Qt::NonModal);
        QEventLoop answered;
        QObject::connect(&box, &QDialog::finished, &answered, &QEventLoop::quit);
        box.show();
        answered.exec();
    }
    m_errorOpen = false;
}
