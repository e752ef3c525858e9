/*
 * Builds the settings dialog for data collection and automatic card circling. It fills the dialog
 * from the stored settings each time the program shows it, and saves what the operator set when 保存
 * is clicked. The hubsettingsfile Flags and Times tables tie numbered check boxes and time pickers
 * to SettingsForm members. checkBox(n) and timePicker(n) turn those numbers into widgets, so
 * FormShow and form() walk the same tables in opposite directions. Two tick boxes pick one of two
 * shift-swap modes, and their click handlers keep them exclusive and enable the fields of the
 * chosen mode.
 */
#include "frmsysset.h"

#include "clock.h"
#include "hubContext.h"
#include "namedWidget.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The 16 blanks are the gap that placeInGap fills with Edit2.
const QString Label10Caption = QStringLiteral("技师可提前") + QString(16, QLatin1Char(' ')) + QStringLiteral("分钟下钟");
// The 22 blanks are the gap that holds Edit1; DateTimePicker13 sits after this caption in the same
// row.
const QString CheckBox7Caption = QStringLiteral("固定") + QString(22, QLatin1Char(' ')) + QStringLiteral("天更换早晚班")
    + QString(3, QLatin1Char(' ')) + QStringLiteral("下次换班时间");

// The club's form sets an edit box into the blank gap of a caption ("技师可提前 [0] 分钟下钟").
void placeInGap(QWidget *captioned, int textStart, const QString &before, int gapBlanks, QWidget *box)
{
    // Widths are measured in the captioned widget's own font, so the gap and the box agree at any
    // font size.
    const QFontMetrics fm(captioned->font());
    box->setParent(captioned);
    // a click on the box, enabled or not, is not a click on the check box under it
    box->setAttribute(Qt::WA_NoMousePropagation);
    // Height and width are fixed before the box is placed, so a layout never squeezes the caption
    // and closes the gap under the box.
    captioned->setMinimumHeight(box->sizeHint().height());
    captioned->setMinimumWidth(captioned->sizeHint().width());
    const int gap = fm.horizontalAdvance(QString(gapBlanks, QLatin1Char(' ')));
    // The box starts 2 pixels into the gap and is 4 pixels narrower than it: with a 4-pixel blank,
    // 16 blanks give a 64-pixel gap and a 60-pixel box.
    box->setGeometry(textStart + fm.horizontalAdvance(before) + 2, 0, gap - 4, box->sizeHint().height());
}

QTimeEdit *timeEdit(const char *name, QWidget *parent)
{
    auto *picker = namedWidget<QTimeEdit>(name, parent);
    // Seconds are shown and edited too.
    picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return picker;
}

} // namespace

Tfmsysset::Tfmsysset(HubContext &hub, QWidget *parent) : QDialog(parent), m_hub(hub)
{
    setObjectName(QStringLiteral("fmsysset"));
    setWindowTitle(QStringLiteral("数据采集-自动圈牌设置"));
    // The window shows only a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    GroupBox1 = namedWidget<QGroupBox>("GroupBox1", QStringLiteral("采集设置"), this);
    GroupBox2 = namedWidget<QGroupBox>("GroupBox2", QStringLiteral("自动圈牌设置"), this);
    auto box = [](const char *name, const QString &caption, QWidget *group) {
        return namedWidget<QCheckBox>(name, caption, group);
    };

    CheckBox1 = box("CheckBox1", QStringLiteral("系统开启自动采集"), GroupBox1);
    CheckBox2 = box("CheckBox2", QStringLiteral("缺技师时自动安排技师"), GroupBox1);
    Label10 = namedWidget<QLabel>("Label10", Label10Caption, GroupBox1);
    Edit2 = namedWidget<QLineEdit>("Edit2", QStringLiteral("0"), GroupBox1);
    placeInGap(Label10, 0, QStringLiteral("技师可提前"), 16, Edit2);
    CheckBox5 = box("CheckBox5", QStringLiteral("早晚班每日一换"), GroupBox1);
    CheckBox7 = box("CheckBox7", CheckBox7Caption, GroupBox1);
    Edit1 = namedWidget<QLineEdit>("Edit1", QStringLiteral("7"), GroupBox1);
    // A check box's text starts after its indicator and the spacing beside it, unlike a label's
    // text at 0.
    const int indicator = CheckBox7->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, CheckBox7)
        + CheckBox7->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, CheckBox7);
    placeInGap(CheckBox7, indicator, QStringLiteral("固定"), 22, Edit1);
    DateTimePicker13 = namedWidget<QDateEdit>("DateTimePicker13", GroupBox1);
    DateTimePicker13->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DateTimePicker13->setCalendarPopup(true);
    // A starting date only; FormShow overwrites it with the stored one.
    DateTimePicker13->setDate(hub.clock.now().date());
    CheckBox9 = box("CheckBox9", QStringLiteral("下钟前5分钟催钟"), GroupBox1);
    CheckBox10 = box("CheckBox10", QStringLiteral("下钟到时催钟"), GroupBox1);
    CheckBox8 = box("CheckBox8", QStringLiteral("换班技师每天按早中晚班排序"), GroupBox1);
    CheckBox11 = box("CheckBox11", QStringLiteral("启动门牌控制"), GroupBox1);
    CheckBox12 = box("CheckBox12", QStringLiteral("房间内可加钟"), GroupBox1);
    CheckBox13 = box("CheckBox13", QStringLiteral("自动下班"), GroupBox1);

    auto *top = new QVBoxLayout(GroupBox1);
    auto row = [top](std::initializer_list<QWidget *> widgets) {
        auto *line = new QHBoxLayout;
        for (QWidget *w : widgets)
            line->addWidget(w);
        line->addStretch(1);
        top->addLayout(line);
    };
    // Edit2 is a child of Label10, so it comes with the label into this row.
    row({CheckBox1, CheckBox2, Label10});
    row({CheckBox5});
    row({CheckBox7, DateTimePicker13});
    row({CheckBox9, CheckBox10, CheckBox8});
    row({CheckBox11, CheckBox12, CheckBox13});

    DateTimePicker1 = timeEdit("DateTimePicker1", GroupBox2);
    DateTimePicker2 = timeEdit("DateTimePicker2", GroupBox2);
    DateTimePicker3 = timeEdit("DateTimePicker3", GroupBox2);
    DateTimePicker4 = timeEdit("DateTimePicker4", GroupBox2);
    DateTimePicker5 = timeEdit("DateTimePicker5", GroupBox2);
    DateTimePicker6 = timeEdit("DateTimePicker6", GroupBox2);
    DateTimePicker7 = timeEdit("DateTimePicker7", GroupBox2);
    DateTimePicker8 = timeEdit("DateTimePicker8", GroupBox2);
    DateTimePicker9 = timeEdit("DateTimePicker9", GroupBox2);
    DateTimePicker10 = timeEdit("DateTimePicker10", GroupBox2);
    DateTimePicker11 = timeEdit("DateTimePicker11", GroupBox2);
    DateTimePicker12 = timeEdit("DateTimePicker12", GroupBox2);
    DateTimePicker14 = timeEdit("DateTimePicker14", GroupBox2);
    DateTimePicker15 = timeEdit("DateTimePicker15", GroupBox2);
    CheckBox3 = box("CheckBox3", QStringLiteral("早班圈牌"), GroupBox2);
    CheckBox6 = box("CheckBox6", QStringLiteral("中班圈牌"), GroupBox2);
    CheckBox4 = box("CheckBox4", QStringLiteral("晚班圈牌"), GroupBox2);
    Button1 = namedWidget<QPushButton>("Button1", QStringLiteral("保存"), GroupBox2);
    Button2 = namedWidget<QPushButton>("Button2", QStringLiteral("退出"), GroupBox2);
    // Enter saves, as 保存 does; on a focused 退出 it leaves. Esc leaves without saving.
    Button1->setDefault(true);

    // Eight columns: shift start, end, circling box, and the circling span.
    auto *shifts = new QGridLayout(GroupBox2);
    auto label = [this](const QString &text) { return new QLabel(text, GroupBox2); };
    auto shift = [&](int r, const QString &start, QTimeEdit *from, const QString &end, QTimeEdit *to, QCheckBox *circle,
                     QTimeEdit *circleFrom, QTimeEdit *circleTo) {
        shifts->addWidget(label(start), r, 0);
        shifts->addWidget(from, r, 1);
        shifts->addWidget(label(end), r, 2);
        shifts->addWidget(to, r, 3);
        if (!circle)
            return;
        shifts->addWidget(circle, r, 4);
        shifts->addWidget(circleFrom, r, 5);
        shifts->addWidget(label(QStringLiteral("至：")), r, 6);
        shifts->addWidget(circleTo, r, 7);
    };
    shift(0, QStringLiteral("早班上班："), DateTimePicker1, QStringLiteral("早班下班："), DateTimePicker2, CheckBox3,
          DateTimePicker3, DateTimePicker4);
    // The middle shift uses pickers 9 to 12 and the late shift 5 to 8, so the grid order is not
    // the picker order.
    shift(1, QStringLiteral("中班上班"), DateTimePicker9, QStringLiteral("中班下班："), DateTimePicker10, CheckBox6,
          DateTimePicker11, DateTimePicker12);
    shift(2, QStringLiteral("晚班上班"), DateTimePicker5, QStringLiteral("晚班下班："), DateTimePicker6, CheckBox4,
          DateTimePicker7, DateTimePicker8);
    // The fixed shift has no circling, so its row stops after column 3.
    shift(3, QStringLiteral("固定班上班"), DateTimePicker14, QStringLiteral("固定班下班："), DateTimePicker15, nullptr, nullptr,
          nullptr);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    shifts->addLayout(buttons, 4, 0, 1, 8);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);

    // the creation state: every box unticked, the times a key's own default
    const SettingsForm created;
    for (const hubsettingsfile::TimeKey &t : hubsettingsfile::Times)
        timePicker(t.picker)->setTime(created.*t.form);

    // Only digits go into the two numbers, typed or pasted (a pasted text holding anything else
    // is refused whole: "12.5" must not become 125 minutes). The filter looks at the text alone,
    // so Tab, Esc, Enter, the arrows and the editing keys do what they do everywhere.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    // A single validator object serves both boxes; its parent is the dialog.
    Edit1->setValidator(digits);
    Edit2->setValidator(digits);
    // clicked fires only on the operator's click, not on setChecked, so FormShow calls the
    // handlers itself.
    connect(CheckBox5, &QCheckBox::clicked, this, &Tfmsysset::CheckBox5Click);
    connect(CheckBox7, &QCheckBox::clicked, this, &Tfmsysset::CheckBox7Click);
    connect(Button1, &QPushButton::clicked, this, &Tfmsysset::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tfmsysset::Button2Click);
}

// Maps n = 1…13 to CheckBoxN; any other n gives null, which callers dereference, so every Flags
// entry must lie in that range.
QCheckBox *Tfmsysset::checkBox(int n) const
{
    const std::array<QCheckBox *, 13> boxes{CheckBox1, CheckBox2,  CheckBox3,  CheckBox4,  CheckBox5,  CheckBox6, CheckBox7,
                                            CheckBox8, CheckBox9, CheckBox10, CheckBox11, CheckBox12, CheckBox13};
    return n >= 1 && n <= 13 ? boxes[n - 1] : nullptr;
}

QTimeEdit *Tfmsysset::timePicker(int n) const
{
    // Slot 13 is null because DateTimePicker13 is a date edit, so no Times entry may use 13.
    const std::array<QTimeEdit *, 15> pickers{DateTimePicker1,  DateTimePicker2,  DateTimePicker3,  DateTimePicker4,
                                              DateTimePicker5,  DateTimePicker6,  DateTimePicker7,  DateTimePicker8,
                                              DateTimePicker9,  DateTimePicker10, DateTimePicker11, DateTimePicker12,
                                              nullptr,          DateTimePicker14, DateTimePicker15};
    return n >= 1 && n <= 15 ? pickers[n - 1] : nullptr;
}

void Tfmsysset::FormShow()
{
    // Every flag is set first, and only then do the swap modes apply their enabling.
    const SettingsForm shown = hubsettingsfile::shownForm(m_hub);
    for (const hubsettingsfile::FlagKey &f : hubsettingsfile::Flags)
        checkBox(f.checkBox)->setChecked(shown.*f.form);
    // ticked here, the two swap modes have the effect of the operator's click: with both on,
    // the swap every N days wins
    if (shown.autohb)
        CheckBox5Click();
    if (shown.fdshb) {
        CheckBox7->setChecked(true); // ticked after the daily swap's click took it off
        CheckBox7Click();
    }
    for (const hubsettingsfile::TimeKey &t : hubsettingsfile::Times)
        timePicker(t.picker)->setTime(shown.*t.form);
    // The stored texts go in as they are; the validator is not checked here.
    Edit1->setText(shown.fdatelong);
    DateTimePicker13->setDate(shown.fdate);
    Edit2->setText(shown.ftqxd);
}

// Reads disabled fields too, so the day count and date of an unused mode are still saved.
SettingsForm Tfmsysset::form() const
{
    SettingsForm f;
    for (const hubsettingsfile::FlagKey &k : hubsettingsfile::Flags)
        f.*k.form = checkBox(k.checkBox)->isChecked();
    for (const hubsettingsfile::TimeKey &t : hubsettingsfile::Times)
        f.*t.form = timePicker(t.picker)->time();
    f.fdatelong = Edit1->text();
    f.fdate = DateTimePicker13->date();
    f.ftqxd = Edit2->text();
    return f;
}

void Tfmsysset::Button1Click()
{
    // Saves and leaves the dialog open; only 退出, Esc or the close button shut it.
    hubsettingsfile::saveForm(m_hub, form());
}

void Tfmsysset::Button2Click()
{
    reject();
}

void Tfmsysset::CheckBox5Click()
{
    // Runs whether the click ticked or unticked CheckBox5, so unticking it also leaves Edit1 and
    // the date disabled.
    CheckBox7->setChecked(false);
    Edit1->setEnabled(false);
    DateTimePicker13->setEnabled(false);
}

void Tfmsysset::CheckBox7Click()
{
    // Likewise, any click on CheckBox7 enables its fields, even one that unticks it.
    CheckBox5->setChecked(false);
    Edit1->setEnabled(true);
    DateTimePicker13->setEnabled(true);
}

void Tfmsysset::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show, such as a restore by the window system, keeps the operator's unsaved
    // edits; each show by the program reloads the stored settings.
    if (!event->spontaneous())
        FormShow();
}
