/*
 * Refills a combo box's list on each popup through the open callback, keeping the current text.
 */
#include "fillComboBox.h"

RefillComboBox::RefillComboBox(QWidget *parent) : QComboBox(parent) {}

void RefillComboBox::refill(const QStringList &items)
{
    const QString text = currentText();
    QStringList listed;
    for (int i = 0; i < count(); ++i)
        listed << itemText(i);
    if (listed == items)
        return;
    clear();
    addItems(items);
    // A text no longer listed gives index -1, clearing the pick; setEditText then restores what
    // was typed.
    setCurrentIndex(static_cast<int>(items.indexOf(text)));
    if (isEditable())
        setEditText(text);
}

void RefillComboBox::showPopup()
{
    if (m_onOpen)
        m_onOpen();
    QComboBox::showPopup();
}
