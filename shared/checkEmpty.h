#pragma once

class Prompter;
class QLabel;
class QLineEdit;

// Refuses an empty box before a window's work runs: the operator is told which field is
// missing (the caption of the box's label followed by "不能为空，请输入内容") and the input
// focus goes into the box. True when the box was empty and the caller is to stop; a box
// holding anything, blanks too, passes without a word.
bool CheckEmpty(Prompter &prompter, const QLabel *label, QLineEdit *edit);
