#include "fillComboBox.h"

#include <QComboBox>

void FillComboBox(ClubDb &db, QComboBox *box, const QString &sql, const QVariantList &binds)
{
    box->clear();
    box->setEditText(QString());
    QStringList items;
    db.FillStringList(items, sql, binds);
    box->addItems(items);
}
