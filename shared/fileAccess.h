#pragma once

#include <QString>

// Whether this program, with the identity it runs under (its effective user, as the system
// decides a write), may write the file or folder. A program started as the superuser and
// running as the club's user is judged as the club's user.
bool writableByMe(const QString &path);
