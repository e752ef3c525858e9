/*
 * Turns the main window's settings texts into the dialog's form, and the form back into
 * connect.ini keys. load reads each flag, time and date on its own and collects a complaint for
 * each text it cannot read. refusal checks the two typed numbers, entries lists the keys in save
 * order, and save writes them in one step. shownForm and saveForm wrap these for the dialog, and
 * savedByDialog links them: once a save succeeds, later openings reread the file instead of the
 * values the collector started with.
 */
#include "hubSettingsFile.h"

#include "clock.h"
#include "coreLog.h"
#include "hubContext.h"
#include "hubSettings.h"
#include "prompter.h"
#include "timeText.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

namespace hubsettingsfile {

// The array order, not the check-box numbers, sets the order in which entries writes the flags.
// Each entry ties a form bool to the HubSettings text it mirrors.
const std::array<FlagKey, 13> Flags{{
    {"autocj", 1, &SettingsForm::autocj, &HubSettings::autocj},
    {"autolp", 2, &SettingsForm::autolp, &HubSettings::autolp},
    {"autohb", 5, &SettingsForm::autohb, &HubSettings::autohb},
    {"zbqpflag", 3, &SettingsForm::zbqpflag, &HubSettings::zbqpflag},
    {"wbqpflag", 4, &SettingsForm::wbqpflag, &HubSettings::wbqpflag},
    {"zhbqpflag", 6, &SettingsForm::zhbqpflag, &HubSettings::zhbqpflag},
    {"fcz1", 9, &SettingsForm::fcz1, &HubSettings::fcz1},
    {"fcz2", 10, &SettingsForm::fcz2, &HubSettings::fcz2},
    {"fmp", 11, &SettingsForm::fmp, &HubSettings::fmp},
    {"fjz", 12, &SettingsForm::fjz, &HubSettings::fjz},
    {"fautoxb", 13, &SettingsForm::fautoxb, &HubSettings::fautoxb},
    {"fdshb", 7, &SettingsForm::fdshb, &HubSettings::fdshb},
    {"fczpb", 8, &SettingsForm::fczpb, &HubSettings::fczpb},
}};

// Each label appears in the complaint load builds for an unreadable time, and entries writes the
// times in this array order.
const std::array<TimeKey, 14> Times{{
    {"zbsbtime", "早班上班", 1, &SettingsForm::zbsbtime, &HubSettings::zbsbtime},
    {"zbxbtime", "早班下班", 2, &SettingsForm::zbxbtime, &HubSettings::zbxbtime},
    {"zbbqptime", "早班圈牌开始", 3, &SettingsForm::zbbqptime, &HubSettings::zbbqptime},
    {"zbeqptime", "早班圈牌结束", 4, &SettingsForm::zbeqptime, &HubSettings::zbeqptime},
    {"zhbsbtime", "中班上班", 9, &SettingsForm::zhbsbtime, &HubSettings::zhbsbtime},
    {"zhbxbtime", "中班下班", 10, &SettingsForm::zhbxbtime, &HubSettings::zhbxbtime},
    {"zhbbqptime", "中班圈牌开始", 11, &SettingsForm::zhbbqptime, &HubSettings::zhbbqptime},
    {"zhbeqptime", "中班圈牌结束", 12, &SettingsForm::zhbeqptime, &HubSettings::zhbeqptime},
    {"wbsbtime", "晚班上班", 5, &SettingsForm::wbsbtime, &HubSettings::wbsbtime},
    {"wbxbtime", "晚班下班", 6, &SettingsForm::wbxbtime, &HubSettings::wbxbtime},
    {"wbbqptime", "晚班圈牌开始", 7, &SettingsForm::wbbqptime, &HubSettings::wbbqptime},
    {"wbeqptime", "晚班圈牌结束", 8, &SettingsForm::wbeqptime, &HubSettings::wbeqptime},
    {"gdbsbtime", "固定班上班", 14, &SettingsForm::gdbsbtime, &HubSettings::gdbsbtime},
    {"gdbxbtime", "固定班下班", 15, &SettingsForm::gdbxbtime, &HubSettings::gdbxbtime},
}};

namespace {

const QString On = QStringLiteral("1");

// The collector reads both numbers as at most nine digits.
constexpr int MostWhole = 999999999;

// True only for one to nine digits that are at least least. With least 0, "007" gives true, while
// "-1" and a ten-digit text give false, so toInt never overflows.
bool isWhole(const QString &text, int least)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    return digits.match(text).hasMatch() && text.toInt() >= least;
}

} // namespace

// Missing seconds capture as empty, which toInt reads as 0, so "9:5" gives 09:05:00. A match such
// as "25:00" still builds an invalid QTime, which load reports as no time.
QTime parseTime(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?$"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return {};
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

// A matching text with an impossible day or month, such as day 30 of month 2, builds an invalid
// QDate, which load reports.
QDate parseDate(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

SettingsForm load(const HubSettings &settings, QDate today, QStringList *complaints)
{
    SettingsForm form;
    form.fdate = today;
    for (const FlagKey &f : Flags)
        form.*f.form = settings.*f.field == On;
    for (const TimeKey &t : Times) {
        const QString &text = settings.*t.field;
        // An empty time keeps the form's default. Only a non-empty text that gives no time draws a
        // complaint.
        if (text.isEmpty())
            continue;
        const QTime time = parseTime(text);
        if (time.isValid())
            form.*t.form = time;
        else if (complaints)
            complaints->append(QStringLiteral("%1时间（%2）的值“%3”不是有效的时间")
                                   .arg(QString::fromUtf8(t.label), QLatin1String(t.key), text));
    }
    if (!settings.fdatelong.isEmpty())
        form.fdatelong = settings.fdatelong;
    if (!settings.fdate.isEmpty()) {
        const QDate date = parseDate(settings.fdate);
        if (date.isValid())
            form.fdate = date;
        else if (complaints)
            complaints->append(QStringLiteral("下次换班时间（fdate）的值“%1”不是有效的日期").arg(settings.fdate));
    }
    if (!settings.ftqxd.isEmpty())
        form.ftqxd = settings.ftqxd;
    return form;
}

QString refusal(const SettingsForm &form)
{
    // ftqxd may be zero, but fdatelong needs at least one day. ftqxd is checked first, so a form
    // with both wrong names only ftqxd.
    if (!isWhole(form.ftqxd, 0))
        return QStringLiteral("技师可提前下钟的分钟数必须是0到%1之间的整数（至多9位数字），请重新输入").arg(MostWhole);
    // the length is saved only with its swap mode
    if (form.fdshb && !isWhole(form.fdatelong, 1))
        return QStringLiteral("固定换班的天数必须是1到%1之间的整数（至多9位数字），请重新输入").arg(MostWhole);
    return {};
}

QList<IniFile::Entry> entries(const SettingsForm &form, QDate today)
{
    QList<IniFile::Entry> out;
    for (const FlagKey &f : Flags)
        out.append({QLatin1String(f.key), form.*f.form ? On : QStringLiteral("0")});
    // With both modes ticked (only a hand-edited file does that) the swap every N days wins, as
    // it does when the dialog shows such a file. The daily swap starts tomorrow: it runs only on
    // a day other than fdate's.
    if (form.fdshb) {
        out.append({QStringLiteral("fdatelong"), form.fdatelong});
        out.append({QStringLiteral("fdate"), timetext::formatDate(form.fdate)});
    } else if (form.autohb) {
        // With only the daily swap ticked, fdate is today, whatever the form's date. With neither
        // mode ticked, no fdate or fdatelong key is written and the file keeps its own.
        out.append({QStringLiteral("fdate"), timetext::formatDate(today)});
    }
    out.append({QStringLiteral("ftqxd"), form.ftqxd});
    for (const TimeKey &t : Times)
        out.append({QLatin1String(t.key), timetext::formatTime(form.*t.form)});
    return out;
}

void save(const IniFile &ini, const SettingsForm &form, QDate today)
{
    ini.write(QStringLiteral("connect"), entries(form, today));
}

SettingsForm shownForm(HubContext &hub)
{
    // This is a copy, so rereading the file never changes the settings the collector works with.
    HubSettings shown = hub.settings;
    if (hub.settings.savedByDialog) {
        const IniFile ini(hub.iniPath);
        shown.readStartKeys(ini);
        shown.readReminderKeys(ini);
        // fczpb is read here because neither reader above fills it. Without this line, a saved
        // fczpb would show its start-up value.
        shown.fczpb = ini.read(QStringLiteral("connect"), QStringLiteral("fczpb"), QStringLiteral("0"));
    }
    QStringList complaints;
    // Complaints are gathered first, so the operator sees one error box for all unreadable fields,
    // headed by the file's path.
    SettingsForm form = load(shown, hub.clock.now().date(), &complaints);
    if (!complaints.isEmpty()) {
        complaints.prepend(QStringLiteral("配置文件 %1 中有无效的设置，这些项按默认值显示：").arg(QDir::toNativeSeparators(hub.iniPath)));
        hub.prompter.showError(complaints.join(QLatin1Char('\n')), [&hub](const QString &t) { hub.log.append(t); });
    }
    return form;
}

bool saveForm(HubContext &hub, const SettingsForm &form)
{
    if (const QString why = refusal(form); !why.isEmpty()) {
        hub.prompter.ask({QStringLiteral("系统提示"), why, Prompter::Icon::Warning, Prompter::Buttons::Ok});
        return false;
    }
    try {
        save(IniFile(hub.iniPath), form, hub.clock.now().date());
    } catch (const IniWriteError &e) {
        hub.prompter.showError(QStringLiteral("自动采集和圈牌设置未保存。") + e.forOperator(),
                               [&hub](const QString &t) { hub.log.append(t); });
        return false;
    }
    // Set only after a successful write, so a refused or failed save leaves later openings showing
    // the start-up values.
    hub.settings.savedByDialog = true;
    hub.prompter.ask({QCoreApplication::applicationName(), QStringLiteral("数据保存成功,配置将在系统下次启动后生效"),
                      Prompter::Icon::NoIcon, Prompter::Buttons::Ok});
    return true;
}

} // namespace hubsettingsfile
