-- Reference schema of the management database, as the engines read and write it.
--
-- Types give the readings the engines expect: SMALLINT columns are 16-bit
-- values, INTEGER columns 32-bit values (unsigned 32-bit counters such as
-- add1..dele6 and update_time are INTEGER too; SQLite keeps them whole up to
-- 4294967295), DOUBLE columns reals, DATE and DATETIME columns dates held as the
-- text 'YYYY-MM-DD HH:MM:SS' (a time of day alone falls on 1899-12-30), TEXT
-- columns text. Card numbers are TEXT everywhere. Times of day that the
-- attendance engine compares as text ('HH:MM') are TEXT.
--
-- The PostgreSQL schema is made from this text (db/schema_postgres.cpp):
-- INTEGER becomes BIGINT (SQLite's integers are 64-bit), DOUBLE double
-- precision, DATE and DATETIME timestamp(0), INTEGER PRIMARY KEY an identity
-- key, COLLATE NOCASE a case-insensitive collation; indexes and views stay as
-- written.

-- Controllers. protocol: 2 UDP, 3 serial (0 and 1 are never selected).
CREATE TABLE MJ_HARDWARE_MJKZQCS (
  mjkzqbh     INTEGER PRIMARY KEY,
  coding      INTEGER NOT NULL,
  mc          TEXT,
  protocol    SMALLINT NOT NULL DEFAULT 2,
  client_ip   TEXT,
  server_ip   TEXT,
  mask        TEXT,
  gateway     TEXT,
  port        INTEGER DEFAULT 4000,
  comport     SMALLINT DEFAULT 0,
  combaud     INTEGER DEFAULT 9600,
  serverdns   TEXT,
  update_time INTEGER DEFAULT 0,
  it_pass     TEXT,
  xm          TEXT,
  mode8       SMALLINT DEFAULT 0,
  date8       SMALLINT DEFAULT 0,
  keyb        SMALLINT DEFAULT 0,
  sendpara    SMALLINT DEFAULT 0,
  bold        SMALLINT DEFAULT 0,
  fangqf      SMALLINT DEFAULT 0,
  addd        INTEGER DEFAULT 0,
  add1 INTEGER DEFAULT 0, dele1 INTEGER DEFAULT 0,
  add2 INTEGER DEFAULT 0, dele2 INTEGER DEFAULT 0,
  add3 INTEGER DEFAULT 0, dele3 INTEGER DEFAULT 0,
  add4 INTEGER DEFAULT 0, dele4 INTEGER DEFAULT 0,
  add5 INTEGER DEFAULT 0, dele5 INTEGER DEFAULT 0,
  add6 INTEGER DEFAULT 0, dele6 INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX ix_mjkzqcs_coding ON MJ_HARDWARE_MJKZQCS(coding);

-- Doors. mjjbh is the door key, mjjjh the door number within its controller.
CREATE TABLE MJ_HARDWARE_MJJCS (
  mjjbh      INTEGER PRIMARY KEY,
  mjkzqbh    INTEGER NOT NULL,
  mjjjh      SMALLINT NOT NULL,
  mjjwz      TEXT,
  forkq      SMALLINT DEFAULT 0,
  addd       INTEGER DEFAULT 0,
  khmm       SMALLINT DEFAULT 0,
  mcsy       SMALLINT DEFAULT 0,
  kmys       SMALLINT DEFAULT 0,
  time8      SMALLINT DEFAULT 0,
  mjjcjlx    SMALLINT DEFAULT 0,
  wjdt       SMALLINT DEFAULT 0,
  cjlx       SMALLINT DEFAULT 0,
  out1_syzt  SMALLINT DEFAULT 0,
  out1_cfys  SMALLINT DEFAULT 0,
  out2_syzt  SMALLINT DEFAULT 0,
  out2_cfys  SMALLINT DEFAULT 0,
  syqk       SMALLINT DEFAULT 0,
  "function" TEXT,
  bianhao    TEXT,
  readertype TEXT,
  readerfc   TEXT,
  husuo      TEXT,
  input1     TEXT,
  input2     TEXT,
  liandong1  TEXT,
  liandong2  TEXT,
  onecard    TEXT,
  xpass      TEXT
);
CREATE INDEX ix_mjjcs_controller_door ON MJ_HARDWARE_MJJCS(mjkzqbh, mjjjh);
CREATE INDEX ix_mjjcs_addd ON MJ_HARDWARE_MJJCS(addd);

-- Door deletions, numbered across all controllers.
CREATE TABLE MJ_HARDWARE_MJJCS_DELE (
  id    INTEGER PRIMARY KEY,
  mjjjh SMALLINT NOT NULL,
  dele  INTEGER NOT NULL
);
CREATE INDEX ix_mjjcs_dele ON MJ_HARDWARE_MJJCS_DELE(dele);

-- Door groups and the doors each may pass at which time scale; id is the add index.
CREATE TABLE MJ_HARDWARE_MJJZ (
  mjjzbh INTEGER PRIMARY KEY,
  mjjzmc TEXT
);
CREATE TABLE MJ_HARDWARE_SJZ (
  id     INTEGER PRIMARY KEY,
  mjjzbh INTEGER NOT NULL,
  mjjbh  INTEGER NOT NULL,
  sjdbh  INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX ix_sjz_door ON MJ_HARDWARE_SJZ(mjjbh, id);
CREATE TABLE MJ_HARDWARE_SJZ_DELE (
  id      INTEGER PRIMARY KEY,
  mjkzqbh INTEGER NOT NULL,
  mjjjh   SMALLINT NOT NULL,
  mjjzbh  INTEGER NOT NULL,
  dele    INTEGER NOT NULL
);
CREATE INDEX ix_sjz_dele ON MJ_HARDWARE_SJZ_DELE(mjkzqbh, dele);

CREATE VIEW mj_hardware_sjz_view AS
  SELECT s.mjjzbh AS mjjzbh, d.mjjjh AS mjjjh, s.sjdbh AS sjdbh, s.id AS id, c.coding AS coding
  FROM MJ_HARDWARE_SJZ AS s
  JOIN MJ_HARDWARE_MJJCS AS d ON d.mjjbh = s.mjjbh
  JOIN MJ_HARDWARE_MJKZQCS AS c ON c.mjkzqbh = d.mjkzqbh;

CREATE VIEW mj_hardware_mjjz_dele_view AS
  SELECT c.coding AS coding, x.dele AS dele, x.mjjjh AS mjjjh, x.mjjzbh AS mjjzbh
  FROM MJ_HARDWARE_SJZ_DELE AS x
  JOIN MJ_HARDWARE_MJKZQCS AS c ON c.mjkzqbh = x.mjkzqbh;

-- Time scales: zh holds the 48-byte time table as 96 hexadecimal digits.
CREATE TABLE MJ_HARDWARE_SJD (
  sjdbh      INTEGER PRIMARY KEY,
  sjdmc      TEXT,
  begin_date DATE,
  end_date   DATE,
  zh         TEXT,
  addd       INTEGER DEFAULT 0
);
CREATE INDEX ix_sjd_addd ON MJ_HARDWARE_SJD(addd);
CREATE TABLE MJ_HARDWARE_SJD_DELE (
  id    INTEGER PRIMARY KEY,
  sjdbh INTEGER NOT NULL,
  dele  INTEGER NOT NULL
);
CREATE INDEX ix_sjd_dele ON MJ_HARDWARE_SJD_DELE(dele);

-- Holidays: bh is number, add index and (in the deletion table) delete index.
CREATE TABLE MJ_HARDWARE_RESTDAY (
  bh            INTEGER PRIMARY KEY,
  begin_date    DATE NOT NULL,
  rest_day_name TEXT
);
CREATE INDEX ix_restday_date ON MJ_HARDWARE_RESTDAY(begin_date);
CREATE TABLE MJ_HARDWARE_RESTDAY_DELE (
  bh INTEGER PRIMARY KEY
);

-- Employees; kh '0' means no card. id is called gzbhid in other tables.
CREATE TABLE SYS_EMPLOYEE (
  id    INTEGER PRIMARY KEY,
  bh    TEXT COLLATE NOCASE,  -- employee numbers match as the dialect matches text: without regard to case
  xm    TEXT,
  kh    TEXT NOT NULL DEFAULT '0',
  pass  TEXT DEFAULT '0',
  sjdbh INTEGER DEFAULT 1,
  bm    TEXT,
  bmid  INTEGER DEFAULT 0
);
CREATE INDEX ix_employee_kh ON SYS_EMPLOYEE(kh);
CREATE INDEX ix_employee_bh ON SYS_EMPLOYEE(bh);
CREATE INDEX ix_employee_bmid ON SYS_EMPLOYEE(bmid);

-- Card holders per controller (machineId is the controller's mjkzqbh).
CREATE TABLE MJ_USER_MACHINE (
  id        INTEGER PRIMARY KEY,
  cardNo    TEXT NOT NULL,
  groupNo   SMALLINT DEFAULT 0,
  addindex  INTEGER NOT NULL,
  machineId INTEGER NOT NULL
);
CREATE INDEX ix_user_machine_add ON MJ_USER_MACHINE(machineId, addindex);
CREATE INDEX ix_user_machine_card ON MJ_USER_MACHINE(cardNo);

-- Card deletions per controller; the cardNo '0' row of a controller is the
-- marker whose delIndex is the controller's newest deletion index.
CREATE TABLE MJ_USER_MACHINE_DELE (
  id        INTEGER PRIMARY KEY,
  cardNo    TEXT NOT NULL,
  delIndex  INTEGER NOT NULL,
  machineId INTEGER NOT NULL
);
CREATE INDEX ix_user_machine_dele ON MJ_USER_MACHINE_DELE(machineId, delIndex);
CREATE INDEX ix_user_machine_dele_card ON MJ_USER_MACHINE_DELE(machineId, cardNo);

-- Collected card swipes (flag: 0 known, 2 door unknown, 3 card unknown).
CREATE TABLE MJ_RECORD_SKSJ (
  bh        INTEGER PRIMARY KEY AUTOINCREMENT,
  gzbhid    INTEGER DEFAULT 0,
  card      TEXT,
  date_time DATETIME,
  mjjbh     INTEGER DEFAULT 0,
  mjjjh     SMALLINT,
  mjkzqbh   INTEGER,
  coding    INTEGER,
  jcbz      SMALLINT,
  hfbz      SMALLINT,
  flag      SMALLINT DEFAULT 0,
  xjdeal    SMALLINT NOT NULL DEFAULT 0
);
CREATE INDEX ix_sksj_patrol ON MJ_RECORD_SKSJ(gzbhid, mjjbh, xjdeal, date_time);
CREATE INDEX ix_sksj_time ON MJ_RECORD_SKSJ(date_time);

-- Collected events (sjlx 13: record with card number 1).
CREATE TABLE MJ_RECORD_EVENT (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  sjlx       SMALLINT,
  begin_time DATETIME,
  mjjjh      SMALLINT,
  mjkzqbh    INTEGER,
  place      TEXT,
  opentype   SMALLINT DEFAULT 0,
  mjjbh      INTEGER,
  coding     INTEGER,
  dispose    SMALLINT DEFAULT 0,
  cancel     SMALLINT DEFAULT 0
);

-- Access records a collection has stored but not yet acknowledged to their
-- controller: slot is the place from the controller's read pointer, image the
-- 12-byte record in hexadecimal. The engine creates the table in a database
-- that lacks it.
CREATE TABLE MJ_RECORD_PENDING (
  coding INTEGER,
  slot   INTEGER,
  image  VARCHAR(24)
);

-- New attendance punches, moved into KAOQ_DATA by the attendance engine.
CREATE TABLE KAOQ_SKSJ (
  id      INTEGER PRIMARY KEY AUTOINCREMENT,
  gzkh    TEXT,
  date8   DATE,
  time8   TEXT,
  type    SMALLINT DEFAULT 0,
  coding  INTEGER,
  picfile TEXT
);

-- Punches as evaluated; deal 1 marks a punch used by the day's evaluation.
CREATE TABLE KAOQ_DATA (
  id      INTEGER PRIMARY KEY AUTOINCREMENT,
  gzkh    TEXT,
  date8   DATE,
  time8   TEXT,
  type    SMALLINT DEFAULT 0,
  coding  INTEGER,
  auto    SMALLINT DEFAULT 0,
  deal    SMALLINT NOT NULL DEFAULT 0,
  picfile TEXT
);
CREATE INDEX ix_kaoq_data_card_day ON KAOQ_DATA(gzkh, date8, time8);

-- One row per employee and day. The engines write positions 7 to 29 by
-- position, so the order of the columns below is fixed: seven columns before
-- position 7, then for periods 1 to 4 clock-in time, clock-in status, clock-out
-- time, clock-out status (7 to 22), then the sums (23 to 29).
-- isrest: 0 worked, 1 Saturday, 2 Sunday, 3 holiday, 4 no schedule, 5 no such shift.
CREATE TABLE kaoq_result (
  id       INTEGER PRIMARY KEY AUTOINCREMENT,  -- 0
  gzbhid   INTEGER NOT NULL,                   -- 1
  stime    DATE NOT NULL,                      -- 2
  isrest   SMALLINT DEFAULT 0,                 -- 3
  restname TEXT,                               -- 4
  num      SMALLINT DEFAULT 0,                 -- 5
  bcbh     INTEGER DEFAULT 0,                  -- 6
  sbsj1 TEXT, sbzt1 TEXT, xbsj1 TEXT, xbzt1 TEXT,  -- 7..10
  sbsj2 TEXT, sbzt2 TEXT, xbsj2 TEXT, xbzt2 TEXT,  -- 11..14
  sbsj3 TEXT, sbzt3 TEXT, xbsj3 TEXT, xbzt3 TEXT,  -- 15..18
  sbsj4 TEXT, sbzt4 TEXT, xbsj4 TEXT, xbzt4 TEXT,  -- 19..22
  cdfz     SMALLINT DEFAULT 0,                 -- 23 minutes late
  ztfz     SMALLINT DEFAULT 0,                 -- 24 minutes of early leave
  jbfz     SMALLINT DEFAULT 0,                 -- 25 overtime minutes
  kgts     DOUBLE DEFAULT 0,                   -- 26 absence in days
  kgcs     SMALLINT DEFAULT 0,                 -- 27 absent count
  cdcs     SMALLINT DEFAULT 0,                 -- 28 late count
  ztcs     SMALLINT DEFAULT 0,                 -- 29 early count
  chuqing  DOUBLE DEFAULT 0,
  qinjia   INTEGER DEFAULT 0
);
CREATE INDEX ix_kaoq_result_employee_day ON kaoq_result(gzbhid, stime);

-- Fixed working hours (first row used). Minutes as integers, times as 'HH:MM'.
CREATE TABLE kaoq_zcb (
  id         INTEGER PRIMARY KEY,
  ltime      INTEGER DEFAULT 0,
  ltime1     INTEGER DEFAULT 0,
  ktime1     DOUBLE DEFAULT 0,
  etime      INTEGER DEFAULT 0,
  etime1     INTEGER DEFAULT 0,
  ktime2     DOUBLE DEFAULT 0,
  atime      INTEGER DEFAULT 0,
  num        SMALLINT DEFAULT 4,
  mbegintime TEXT,
  mendtime   TEXT,
  abegintime TEXT,
  aendtime   TEXT,
  begintime  TEXT,
  endtime    TEXT
);

-- Tolerances of shift runs (first row used), minutes.
CREATE TABLE kaoq_dbsz (
  id      INTEGER PRIMARY KEY,
  ltime   INTEGER DEFAULT 0,
  etime   INTEGER DEFAULT 0,
  xtime   INTEGER DEFAULT 0,
  atime   INTEGER DEFAULT 0,
  maxtime INTEGER DEFAULT 0
);

-- Shifts: up to four periods 'HH:MM'; flag0 / flag2..4 not 0 mark overtime.
CREATE TABLE KAOQ_DBBC (
  bcbh  INTEGER PRIMARY KEY,
  bcmc  TEXT,
  flag0 SMALLINT DEFAULT 0,
  tb1 TEXT, te1 TEXT,
  tb2 TEXT, te2 TEXT, flag2 SMALLINT DEFAULT 0,
  tb3 TEXT, te3 TEXT, flag3 SMALLINT DEFAULT 0,
  tb4 TEXT, te4 TEXT, flag4 SMALLINT DEFAULT 0,
  skcs  SMALLINT DEFAULT 2
);

-- Schedules: employee gzbhid works shift bcbh on day ftime.
CREATE TABLE KAOQ_DBPB (
  id     INTEGER PRIMARY KEY,
  bcbh   INTEGER NOT NULL,
  gzbhid INTEGER NOT NULL,
  ftime  DATE NOT NULL
);
CREATE INDEX ix_dbpb_employee_day ON KAOQ_DBPB(gzbhid, ftime);

-- Leave: kind lb from time8 to end_time8 ('HH:MM') on day date8.
CREATE TABLE KAOQ_QJCC (
  id        INTEGER PRIMARY KEY,
  gzbhid    INTEGER NOT NULL,
  date8     DATE NOT NULL,
  lb        TEXT,
  time8     TEXT,
  end_time8 TEXT
);
CREATE INDEX ix_qjcc_employee_day ON KAOQ_QJCC(gzbhid, date8);

-- Patrol. Task times of day are date-times on day 0 (1899-12-30 HH:MM:SS).
CREATE TABLE XJ_CONFIG (
  id       INTEGER PRIMARY KEY,
  OnTime   INTEGER DEFAULT 5,
  LostTime INTEGER DEFAULT 30
);
CREATE TABLE XJ_USER (
  id     INTEGER PRIMARY KEY,
  gzbhid INTEGER NOT NULL
);
CREATE INDEX ix_xj_user ON XJ_USER(gzbhid);
CREATE TABLE XJ_LINE (
  id   INTEGER PRIMARY KEY,
  mc   TEXT,
  type SMALLINT DEFAULT 0  -- 0 timed line, otherwise period line
);
CREATE TABLE XJ_LINELIST (
  id      INTEGER PRIMARY KEY,
  lineid  INTEGER NOT NULL,
  mjjbh   INTEGER NOT NULL,  -- door key of the checkpoint
  timeout INTEGER DEFAULT 0
);
CREATE INDEX ix_xj_linelist ON XJ_LINELIST(lineid, id);
CREATE TABLE XJ_TASK (
  id        INTEGER PRIMARY KEY,
  gzbhid    INTEGER NOT NULL,
  lineid    INTEGER NOT NULL DEFAULT 0,  -- 0: a day without patrol
  begindate DATE,
  begintime DATETIME,
  enddate   DATE,
  endtime   DATETIME
);
CREATE INDEX ix_xj_task ON XJ_TASK(gzbhid, begindate);
CREATE TABLE XJ_RESULT (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  gzbhid     INTEGER,
  begindate  DATE,
  begintime  DATETIME,
  endtime    DATETIME,
  realtime   DATETIME,
  lineid     INTEGER,
  mjjbh      INTEGER,
  linelistid INTEGER,
  result     SMALLINT
);
CREATE INDEX ix_xj_result ON XJ_RESULT(gzbhid, begindate);
