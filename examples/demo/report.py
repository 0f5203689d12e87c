"""Reads the attendance and patrol results of a management database and turns them
into a printed summary and an HTML report.

The report is an ordinary client of the database: it reads the result tables with
Python's sqlite3 module (psql on a PostgreSQL server), the same rows any management application would show.
"""
import calendar
import datetime as dt
import html
import unicodedata

import dbconn

# kaoq_result is written by position from column 7 on; these are the positions.
POS_IN1, POS_IN1_STATUS, POS_OUT1, POS_OUT1_STATUS = 7, 8, 9, 10
POS_LATE_MIN, POS_EARLY_MIN, POS_OVERTIME_MIN = 23, 24, 25
POS_ABSENCE, POS_ABSENT_COUNT, POS_LATE_COUNT, POS_EARLY_COUNT = 26, 27, 28, 29

STATUS_STYLE = {
    "ontime": ("#4caf50", "on time"),
    "late": ("#ff9800", "late"),
    "early": ("#ffc107", "early leave"),
    "absent": ("#e53935", "absent"),
    "leave": ("#8e24aa", "leave"),
    "rest": ("#9e9e9e", "rest day"),
    "holiday": ("#1e88e5", "holiday"),
    "noschedule": ("#b0bec5", "no schedule"),
}


def _num(value):
    try:
        return float(value or 0)
    except (TypeError, ValueError):
        return 0.0


def classify_day(row, names):
    """The one status a day gets in the calendar, from its result row."""
    col = {name.lower(): i for i, name in enumerate(names)}
    isrest = int(_num(row[col["isrest"]])) if "isrest" in col else 0
    if isrest in (1, 2):
        return "rest"
    if isrest == 3:
        return "holiday"
    if isrest in (4, 5):
        return "noschedule"
    leave = _num(row[col["qinjia"]]) if "qinjia" in col else 0
    attended = _num(row[col["chuqing"]]) if "chuqing" in col else 0
    if _num(row[POS_ABSENT_COUNT]) > 0 and attended == 0 and leave == 0:
        return "absent"
    if leave > 0:
        return "leave"
    if _num(row[POS_ABSENT_COUNT]) > 0:
        return "absent"
    if _num(row[POS_LATE_COUNT]) > 0:
        return "late"
    if _num(row[POS_EARLY_COUNT]) > 0:
        return "early"
    return "ontime"


def read_attendance(db_path):
    """Per employee: name, department and a {date: (status, overtime, row texts)} map."""
    con = dbconn.connect(db_path)
    try:
        cur = con.execute("select * from kaoq_result order by gzbhid, stime")
        names = [d[0] for d in cur.description]
        col = {name.lower(): i for i, name in enumerate(names)}
        people = {}
        for row in cur.fetchall():
            emp = row[col["gzbhid"]]
            day = str(row[col["stime"]])[:10]
            status = classify_day(row, names)
            detail = " ".join(str(row[p] or "") for p in (POS_IN1, POS_IN1_STATUS, POS_OUT1, POS_OUT1_STATUS)).strip()
            people.setdefault(emp, {})[day] = {
                "status": status,
                "late_min": int(_num(row[POS_LATE_MIN])),
                "early_min": int(_num(row[POS_EARLY_MIN])),
                "overtime_min": int(_num(row[POS_OVERTIME_MIN])),
                "detail": detail,
            }
        info = {}
        for emp_id, name, dept, card in con.execute("select id, xm, bm, kh from SYS_EMPLOYEE"):
            info[emp_id] = (name or "", dept or "", card or "")
        return people, info
    finally:
        con.close()


def read_patrol(db_path):
    """Per line: counts of each result code."""
    con = dbconn.connect(db_path)
    try:
        lines = {}
        for lineid, result, count in con.execute(
                "select lineid, result, count(*) from XJ_RESULT group by lineid, result"):
            lines.setdefault(lineid, {0: 0, 1: 0, 2: 0, 3: 0, 4: 0})[int(result)] = count
        return lines
    finally:
        con.close()


def summarise(db_path):
    people, info = read_attendance(db_path)
    rows = []
    for emp, days in sorted(people.items()):
        counts = {k: 0 for k in STATUS_STYLE}
        overtime = 0
        for d in days.values():
            counts[d["status"]] += 1
            overtime += d["overtime_min"]
        name, dept, _ = info.get(emp, ("?", "", ""))
        rows.append((emp, name, dept, counts, overtime))
    return rows, read_patrol(db_path)


def _width(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def _pad(text, width):
    """Left-aligns text in a terminal column, counting wide characters as two."""
    while _width(text) > width:
        text = text[:-1]
    return text + " " * (width - _width(text))


def format_summary(rows, patrol):
    out = []
    out.append(f"{'employee':<16}{'dept':<10}{'on time':>8}{'late':>6}{'early':>7}{'absent':>8}"
               f"{'leave':>7}{'rest':>6}{'overtime min':>14}")
    for emp, name, dept, c, overtime in rows:
        out.append(f"{_pad(f'{emp} {name}', 15)} {_pad(dept, 9)} {c['ontime']:>8}{c['late']:>6}{c['early']:>7}{c['absent']:>8}"
                   f"{c['leave']:>7}{c['rest'] + c['holiday']:>6}{overtime:>14}")
    out.append("")
    out.append(f"{'patrol line':<14}{'on time':>8}{'early':>7}{'late':>6}{'missed':>8}{'free days':>11}")
    for lineid, c in sorted(patrol.items()):
        out.append(f"{'line ' + str(lineid):<14}{c[1]:>8}{c[2]:>7}{c[3]:>6}{c[4]:>8}{c[0]:>11}")
    return "\n".join(out)


def _month_grid(year, month, days):
    cells = []
    cal = calendar.Calendar(firstweekday=0)
    cells.append("<table class=cal><tr>" + "".join(f"<th>{d}</th>" for d in
                 ("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun")) + "</tr>")
    for week in cal.monthdayscalendar(year, month):
        cells.append("<tr>")
        for day in week:
            if day == 0:
                cells.append("<td></td>")
                continue
            key = f"{year:04d}-{month:02d}-{day:02d}"
            d = days.get(key)
            if d is None:
                cells.append(f"<td class=none>{day}</td>")
                continue
            colour, label = STATUS_STYLE[d["status"]]
            extra = ""
            if d["overtime_min"]:
                extra = f"<br><small>+{d['overtime_min']}m</small>"
            tip = html.escape(f"{key}: {label} {d['detail']}")
            cells.append(f"<td style='background:{colour}' title='{tip}'>{day}{extra}</td>")
        cells.append("</tr>")
    cells.append("</table>")
    return "".join(cells)


def write_html(db_path, out_path, title="Zentu — a typical month"):
    people, info = read_attendance(db_path)
    rows, patrol = summarise(db_path)
    parts = [
        "<!doctype html><html><head><meta charset='utf-8'>",
        f"<title>{html.escape(title)}</title><style>",
        "body{font-family:sans-serif;margin:2em;color:#222} h1{font-weight:400}",
        "table.cal{border-collapse:collapse;margin:.3em 1.5em 1em 0;display:inline-table}",
        "table.cal td,table.cal th{width:2.6em;height:2.2em;text-align:center;border:1px solid #fff;font-size:.8em}",
        "table.cal td.none{background:#fafafa;color:#bbb}",
        ".emp{display:inline-block;vertical-align:top;margin-right:1em}",
        "table.sum{border-collapse:collapse} table.sum td,table.sum th{padding:.25em .7em;border-bottom:1px solid #ddd}",
        ".key span{display:inline-block;padding:.2em .6em;margin-right:.3em;color:#fff;border-radius:3px}",
        "</style></head><body>",
        f"<h1>{html.escape(title)}</h1>",
        "<p class=key>" + "".join(f"<span style='background:{c}'>{l}</span>" for c, l in STATUS_STYLE.values()) + "</p>",
        "<h2>Attendance</h2><table class=sum><tr><th>Employee</th><th>Department</th><th>On time</th><th>Late</th>"
        "<th>Early</th><th>Absent</th><th>Leave</th><th>Rest/holiday</th><th>Overtime (min)</th></tr>",
    ]
    for emp, name, dept, c, overtime in rows:
        parts.append(f"<tr><td>{emp} {html.escape(name)}</td><td>{html.escape(dept)}</td><td>{c['ontime']}</td>"
                     f"<td>{c['late']}</td><td>{c['early']}</td><td>{c['absent']}</td><td>{c['leave']}</td>"
                     f"<td>{c['rest'] + c['holiday']}</td><td>{overtime}</td></tr>")
    parts.append("</table><h2>Calendars</h2>")
    for emp, days in sorted(people.items()):
        months = sorted({(int(k[:4]), int(k[5:7])) for k in days})
        name = info.get(emp, ("?", "", ""))[0]
        parts.append(f"<div class=emp><h3>{emp} {html.escape(name)}</h3>")
        for year, month in months:
            parts.append(f"<div>{calendar.month_name[month]} {year}</div>" + _month_grid(year, month, days))
        parts.append("</div>")
    parts.append("<h2>Patrol</h2><table class=sum><tr><th>Line</th><th>On time</th><th>Early</th><th>Late</th>"
                 "<th>Missed</th><th>Free days</th></tr>")
    for lineid, c in sorted(patrol.items()):
        parts.append(f"<tr><td>line {lineid}</td><td>{c[1]}</td><td>{c[2]}</td><td>{c[3]}</td><td>{c[4]}</td>"
                     f"<td>{c[0]}</td></tr>")
    parts.append(f"</table><p><small>Written {dt.datetime.now():%Y-%m-%d %H:%M:%S}</small></p></body></html>")
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("".join(parts))
    return out_path
