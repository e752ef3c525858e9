#pragma once

#include <QComboBox>
#include <QStringList>
#include <functional>

// A box whose list comes from the club database (the contact and member types): the list is
// read afresh each time the operator opens it. Only the list changes: what the operator typed or
// picked stays, also when the list closes again or the box is passed through with Tab.
class RefillComboBox : public QComboBox
{
public:
    explicit RefillComboBox(QWidget *parent = nullptr);

    // What opening the list runs; it refills the box with refill().
    void setOnOpen(std::function<void()> onOpen) { m_onOpen = std::move(onOpen); }
    // The list becomes `items`; the box's text (and the picked entry, when it is still listed)
    // stays as it was.
    void refill(const QStringList &items);

    void showPopup() override;

private:
    std::function<void()> m_onOpen;
};
