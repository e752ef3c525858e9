-- Club database schema for MariaDB (the tested server), created by tools/clubdb.
-- The programs never create or change the schema.
--
-- Engine notes, MariaDB:
--  - utf8mb4 with utf8mb4_general_ci: equality ignores letter case and trailing blanks, as
--    the club database does. Codes, cards and phones are always text.
--  - Table and view names compare with case on Linux: every object is created exactly as the
--    programs spell it (zy_..., sms_..., Vzy_jsld, Vzy_jsldcount).
--  - jslzcount is a procedure (CALL jslzcount()). It reads now(), so SET TIMESTAMP in a test
--    moves its business day; sysdate() would not.
--  - truncate would commit an open transaction: the shift swap empties zy_jspb with delete.
--
-- Choices on the open questions of the schema (the same on all three engines):
--  1. zy_xfclient.fcount (and zy_xfclienthis.fcount) defaults to 1: rotation and named lines
--     leave it out, and a change of item prices such a line as count x new price.
--  2. Text that is no number or no date-time never reaches such a column: the program refuses
--     a tip amount that is no number (reply "１３号错误") and a queued rotation count that is no
--     whole number, and binds '' as NULL for date-time columns (a NULL fsdtime sorts first).
--     zy_sp.fjg, zy_sp.fdzjg and zy_spxf.fjg are NOT NULL DEFAULT 0, so a price never reads
--     empty. The demo rows fill flztime.
--  3. zy_xfmain.frs (guests) is text: the guest field of the board is stored as sent.
--  4. zy_lzqq.fnvjs and fnanjs are whole numbers.
--  5. zy_yg.fjl is a whole number, like flzcount and fxh.
--  6. jslzcount counts the 轮单 lines of the current business day, which starts at
--     06:00 server time.
--  7. sms_getmess columns: fphone, fmess, fdatetime.
--  8. zy_zzjz.fdatetime is a date-time.
--  9. zy_xfdroombed.froomname is unique: one link per room; an opening over a stale link fails
--     instead of leaving the room with two bills.
-- 10. zy_xfclient.fygid (and zy_xfclienthis.fygid) is NOT NULL DEFAULT ''.
-- Also: zy_yg.fgkh is indexed but not unique (see zy_yg). The service items of zy_sp and the
-- goods of zy_spxf must use different ids; no key can check that across two tables.
--
-- jslzcount, in words: for every technician (zy_yg.fdept 技师), flzcount := the number of
-- rotation lines (fld 轮单) booked to him in zy_xfclient and zy_xfclienthis whose order time
-- fddtime is at or after the start of the current business day. The business day starts at
-- 06:00 server time; before 06:00 it is still the previous day. 06:00 comes after the nightly
-- shift swap, so the swap numbers the technicians on the whole previous day, and the new day
-- starts from 0. Named (点单), CALL钟 and added-clock (加点) lines do not count; a replaced
-- technician loses his line and so his turn; settled lines moved to zy_xfclienthis still
-- count. Other staff keep their flzcount. The rotation order under 定位牌 is flzcount+fjl
-- (the flzs of Vzy_jsldcount), then fxh; under 大轮牌 it is fsdtime (Vzy_jsld), earliest
-- first.
-- boardhub runs jslzcount before each pick of a rotation request under 定位牌, before the
-- head-of-rotation query and before the shift re-numbering.
--
-- Indexes of the history tables (bill lines, bills, bar requests, cleaning and rotation
-- requests, the SMS queue, the journal), which grow for as long as the club keeps its rows:
-- every statement the programs run on them finds its rows through an index that leads with
-- its most selective condition, so that the plan stays right on a database whose statistics
-- were never gathered. The names are the same on every engine.
--
-- Format: each statement ends at a line holding only GO. No statement here drops anything.

-- Messages received through the gateway. smsgate opens it only empty at start-up,
-- but a missing table stops smsgate, so it must exist.
create table sms_getmess (
  fid       INT AUTO_INCREMENT PRIMARY KEY,
  fphone    VARCHAR(50),
  fmess     TEXT,
  fdatetime DATETIME
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO

-- Outgoing SMS queue: messages entered or imported in smsgate and checkout codes of boardhub,
-- worked off by the send service in fdatetime order. fcount counts the send attempts and
-- the service only takes rows with fcount <= 3, so it must start at 0, never NULL; boardhub
-- leaves fname, fadg and fcount out. fstate is compared with a trailing blank by the send
-- service, so equality must ignore trailing blanks. ftype may hold the whole gateway answer.
create table sms_mess (
  fid       INT AUTO_INCREMENT PRIMARY KEY,
  fname     VARCHAR(50),
  fphone    VARCHAR(50),
  fmess     TEXT,
  fdatetime DATETIME,
  fstate    VARCHAR(50),
  ftype     TEXT,
  fadg      VARCHAR(100),
  fcount    INT NOT NULL DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO
create index ix_sms_mess_fstate_fdatetime on sms_mess (fstate, fdatetime);
GO
-- smsgate's list and search of the chosen days, by number, and its check before a text is
-- queued again for the numbers that already had it
create index ix_sms_mess_fdatetime on sms_mess (fdatetime);
GO
create index ix_sms_mess_fphone_fdatetime on sms_mess (fphone, fdatetime);
GO
-- a prefix of the text: TEXT is indexed by its first characters
create index ix_sms_mess_fmess on sms_mess (fmess(255), fphone);
GO

-- Contact book of smsgate. One of its statements spells the table Sms_ptype; the program
-- sends it in lower case (MariaDB compares table names with case).
create table sms_ptype (
  fid    INT AUTO_INCREMENT PRIMARY KEY,
  fname  VARCHAR(50),
  fphone VARCHAR(50),
  fadg   VARCHAR(100),
  fmail  VARCHAR(100),
  ftype  VARCHAR(50)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO

-- Room cards issued by the front desk; an opening needs a registered card.
create table zy_cardset (
  fid     INT AUTO_INCREMENT PRIMARY KEY,
  fcardid VARCHAR(50) NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO
create unique index ux_zy_cardset_fcardid on zy_cardset (fcardid);
GO

-- Cleaning requests with their announcement texts for the announcer. fedatetime stays NULL
-- until the cleaning is reported done.
create table zy_cleanyy (
  fid        INT AUTO_INCREMENT PRIMARY KEY,
  froomname  VARCHAR(50),
  fsygid     VARCHAR(50),
  fsygname   VARCHAR(50),
  frygid     VARCHAR(50),
  frygname   VARCHAR(50),
  fbdatetime DATETIME,
  fedatetime DATETIME,
  ftext      VARCHAR(200),
  fstate     VARCHAR(50),
  fpfstate   VARCHAR(50) DEFAULT '未播放'
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO
-- the open requests of a room, and of the rooms of a floor (cleaning asked and done)
create index ix_zy_cleanyy_fstate_froomname on zy_cleanyy (fstate, froomname);
GO

-- Exchange journal of boardhub: one row per answered datagram or failed attempt. Rows are
-- only inserted and read, so the table only grows; the repeat check looks a datagram up by
-- sender address, the datagram and the time, hence the index, which keeps the check as quick
-- with a million rows as with none, however busy the board. fjscode and ffscode hold a whole
-- datagram and a whole reply frame (up to 8192 bytes).
create table zy_cmdata (
  fid       INT AUTO_INCREMENT PRIMARY KEY,
  fjscode   TEXT,
  ffscode   TEXT,
  fip       VARCHAR(50),
  fdatetime DATETIME,
  fstate    VARCHAR(50)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO
-- a prefix of the datagram: TEXT is indexed by its first characters
create index ix_zy_cmdata_fip_fjscode on zy_cmdata (fip, fjscode(255), fdatetime);
GO

-- Club options, one row, kept by the front desk and read by boardhub: fczpb, flzgz (rotation
-- rule 大轮牌 or 定位牌), fkfsb ("1" writes a bar note at each opening), fhxm, fautolz, fhjxd.
-- No key: boardhub only reads the first row.
create table zy_dm (
  fczpb   VARCHAR(50),
  flzgz   VARCHAR(50),
  fkfsb   VARCHAR(50),
  fhxm    VARCHAR(50),
  fautolz VARCHAR(50),
  fhjxd   VARCHAR(50)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO

-- Technicians kept away from a room, entered at the front desk and cleared when the room opens
-- or is cleaned. The rotation picks read fygid through "not in", where one NULL would hide
-- every technician: never NULL.
create table zy_hjs (
  fid       INT AUTO_INCREMENT PRIMARY KEY,
  froomname VARCHAR(50) NOT NULL,
  fygid     VARCHAR(50) NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO

-- Members, kept by the front desk. fhyid is the card number, fcardid the id printed on the
-- member card, fhybid the tea-cup number, fye the balance.
create table zy_hyxx (
  fid     INT AUTO_INCREMENT PRIMARY KEY,
  fhyid   VARCHAR(50) NOT NULL,
  fhyname VARCHAR(50),
  fhytype VARCHAR(50),
  fphone  VARCHAR(50),
  fcardid VARCHAR(50),
  fpwd    VARCHAR(50),
  fye     DECIMAL(12,2),
  fhybid  VARCHAR(50),
  fnote   TEXT
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO
create unique index ux_zy_hyxx_fhyid on zy_hyxx (fhyid);
GO
create index ix_zy_hyxx_fcardid on zy_hyxx (fcardid);
GO
create index ix_zy_hyxx_fphone on zy_hyxx (fphone);
GO

-- Bar and service requests, from boardhub to barvoice. barvoice edits single rows by fid.
-- No insert writes fpfstate: the default marks a new request as not yet announced.
-- fedatetime stays NULL until the service is done. fcount is the quantity as text.
create table zy_jshuiyy (
  fid        INT AUTO_INCREMENT PRIMARY KEY,
  froomname  VARCHAR(50),
  fsender    VARCHAR(50),
  fxdid      VARCHAR(50),
  fshuiname  VARCHAR(50),
  fcount     VARCHAR(50),
  ftext      VARCHAR(200),
  fdatetime  DATETIME,
  fstate     VARCHAR(50),
  fpfstate   VARCHAR(50) DEFAULT '未播放',
  fedatetime DATETIME,
  fuser      VARCHAR(50)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO
create index ix_zy_jshuiyy_room_state_time on zy_jshuiyy (froomname, fstate, fdatetime);
GO
-- a room's open requests of one item (the item's service reported done): without it the
-- item's requests of all the years would be read
create index ix_zy_jshuiyy_room_state_name on zy_jshuiyy (froomname, fstate, fshuiname);
GO
-- the bar's 3-second poll: the open requests, the next one to announce, and its clean-up
-- (empty texts, goods never announced), however long the queue's history grows
create index ix_zy_jshuiyy_fstate_fdatetime on zy_jshuiyy (fstate, fdatetime);
GO
create index ix_zy_jshuiyy_fpfstate on zy_jshuiyy (fpfstate);
GO
create index ix_zy_jshuiyy_fshuiname on zy_jshuiyy (fshuiname);
GO
create index ix_zy_jshuiyy_ftext on zy_jshuiyy (ftext);
GO

-- Scratch copy of the morning shift taken by the shift swap (fpb = the shift). No key.
create table zy_jspb (
  fygid   VARCHAR(50),
  fygname VARCHAR(50),
  fpb     VARCHAR(50)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO

-- The items (by name, = zy_sp.fspname) each technician may do, one row per pair. A pair
-- listed twice would put a technician twice into one rotation pick, hence the unique key.
-- Staff other than technicians may be listed for service items they do themselves.
create table zy_jssdtype (
  fid      INT AUTO_INCREMENT PRIMARY KEY,
  fygid    VARCHAR(50) NOT NULL,
  fksdtype VARCHAR(50) NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO
create unique index ux_zy_jssdtype_fygid_fksdtype on zy_jssdtype (fygid, fksdtype);
GO

-- Call texts of the technicians for the voice caller. Only one writer sets fpfstate: the
-- default marks a new call as not yet announced.
create table zy_jsyy (
  fid       INT AUTO_INCREMENT PRIMARY KEY,
  froomname VARCHAR(50),
  fygid     VARCHAR(50),
  fygname   VARCHAR(50),
  fspname   VARCHAR(50),
  ftext     VARCHAR(200),
  fdatetime DATETIME,
  fstate    VARCHAR(50),
  fpfstate  VARCHAR(50) DEFAULT '未播放'
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO
-- a technician's calls to a room, those not yet confirmed apart: his coming confirms them
-- without walking the calls of the years
create index ix_zy_jsyy_froomname_fygid_fstate on zy_jsyy (froomname, fygid, fstate);
GO

-- Login cards of the staff: fgkh the card number, fuser the holder (= zy_yg.fygid). An empty
-- fuser fails the staff card check.
create table zy_login (
  fid   INT AUTO_INCREMENT PRIMARY KEY,
  fgkh  VARCHAR(50) NOT NULL,
  fuser VARCHAR(50)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO
create unique index ux_zy_login_fgkh on zy_login (fgkh);
GO

-- Rotation requests queued for the front desk when fautolz is 否. fnvjs and fnanjs are the
-- women and men asked for, fpnvjs and fpnanjs those the front desk has sent (0 until then);
-- later requests add them up, so all four are whole numbers.
create table zy_lzqq (
  fid       INT AUTO_INCREMENT PRIMARY KEY,
  froomname VARCHAR(50),
  fxfdid    VARCHAR(50),
  fspid     VARCHAR(50),
  fspname   VARCHAR(50),
  fnvjs     INT,
  fnanjs    INT,
  fpnvjs    INT NOT NULL DEFAULT 0,
  fpnanjs   INT NOT NULL DEFAULT 0,
  fstate    VARCHAR(50),
  fdatetime DATETIME,
  fuser     VARCHAR(50)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO
-- the open requests of a category: the technicians still owed to those queued ahead
create index ix_zy_lzqq_fstate_fspname on zy_lzqq (fstate, fspname);
GO

-- Rotation and added-clock announcements for the announcer.
create table zy_lzqqyy (
  fid       INT AUTO_INCREMENT PRIMARY KEY,
  ftext     VARCHAR(200),
  fdatetime DATETIME,
  fpfstate  VARCHAR(50) DEFAULT '未播放'
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO

-- Last bill number issued, one row; an opening reads it, adds 1 and writes it back.
-- A missing row or value fails the opening.
create table zy_maxxfd (
  fmaxxfdid BIGINT NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO

-- Rooms and their boards: fh is the board code the board sends (three characters), fip the
-- board address, '' when the room has no board. flc is the floor. fstate and ffzstate are
-- kept by boardhub (ffzstate 服务 while a seat call is open).
create table zy_room (
  fid       INT AUTO_INCREMENT PRIMARY KEY,
  froomname VARCHAR(50) NOT NULL,
  fh        VARCHAR(50) NOT NULL,
  fip       VARCHAR(50),
  flc       VARCHAR(50),
  fstate    VARCHAR(50) DEFAULT '空闲',
  ffzstate  VARCHAR(50) DEFAULT ''
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO
create unique index ux_zy_room_froomname on zy_room (froomname);
GO
create unique index ux_zy_room_fh on zy_room (fh);
GO

-- Items (by name, service item or goods) a room charges when it opens.
create table zy_roomxf (
  fid       INT AUTO_INCREMENT PRIMARY KEY,
  froomname VARCHAR(50),
  fspname   VARCHAR(50)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO

-- Service items. fspid has leading zeros ("001") and never equals a goods id of zy_spxf,
-- as calls look here first. fjg is the rotation price, fdzjg the price when the technician is
-- named; both default to 0 so that a price never reads empty. fjzjg, ftimelong and
-- fjztimelong stay NULL when not set: the added clock refuses an item without them.
-- ffjfw 是 marks an item only called or ordered, not done in rotation.
create table zy_sp (
  fid         INT AUTO_INCREMENT PRIMARY KEY,
  fspid       VARCHAR(50) NOT NULL,
  fspname     VARCHAR(50) NOT NULL,
  fsptype     VARCHAR(50),
  ffjfw       VARCHAR(50),
  fjg         DECIMAL(12,2) NOT NULL DEFAULT 0,
  fdzjg       DECIMAL(12,2) NOT NULL DEFAULT 0,
  fjzjg       DECIMAL(12,2),
  ftimelong   INT,
  fjztimelong INT
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO
create unique index ux_zy_sp_fspid on zy_sp (fspid);
GO

-- Goods. fspname is read through "not in" by barvoice: never NULL (and never '').
-- fxz 是 marks free goods; fpf 否 marks goods the bar never announces; fcpb is the bar counter.
create table zy_spxf (
  fid     INT AUTO_INCREMENT PRIMARY KEY,
  fspid   VARCHAR(50) NOT NULL,
  fspname VARCHAR(50) NOT NULL,
  fjg     DECIMAL(12,2) NOT NULL DEFAULT 0,
  fsptype VARCHAR(50),
  fxz     VARCHAR(50) DEFAULT '否',
  fpf     VARCHAR(50) DEFAULT '是',
  fcpb    VARCHAR(50)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO
create unique index ux_zy_spxf_fspid on zy_spxf (fspid);
GO

-- Bill lines. Defaults and NULLs carry meaning here:
--   fygid   '' on goods, opening and waiting lines; never NULL, as the rotation picks read it
--           through "not in (select fygid ...)".
--   fcount  1: rotation and named lines leave it out, and a change of item prices the line
--           as count x new price. An added clock may count 1.5.
--   fsdstate, fld, fdatetime, fedatetime, fddtime: no default. NULL fdatetime means not
--           started; lines without fddtime are passed over; a tip or opening line keeps a NULL
--           fsdstate so that it is never taken for an unfinished service.
--   fcz, fcz1, fcz2: 否 until the reminders of the line have gone out.
create table zy_xfclient (
  fid        INT AUTO_INCREMENT PRIMARY KEY,
  fxfdid     VARCHAR(50),
  froomname  VARCHAR(50),
  fygid      VARCHAR(50) NOT NULL DEFAULT '',
  fygname    VARCHAR(50),
  fspid      VARCHAR(50),
  fspname    VARCHAR(50),
  fjg        DECIMAL(12,2),
  fcount     DECIMAL(12,2) DEFAULT 1,
  fxfje      DECIMAL(12,2),
  ftotal     DECIMAL(12,2),
  fld        VARCHAR(50),
  fsdstate   VARCHAR(50),
  fsex       VARCHAR(50),
  fdatetime  DATETIME,
  fedatetime DATETIME,
  fddtime    DATETIME,
  fxdid      VARCHAR(50),
  ftxygid    VARCHAR(50),
  fstate     VARCHAR(50),
  fnote      VARCHAR(100),
  fxfnote    VARCHAR(100),
  fcz        VARCHAR(50) NOT NULL DEFAULT '否',
  fcz1       VARCHAR(50) NOT NULL DEFAULT '否',
  fcz2       VARCHAR(50) NOT NULL DEFAULT '否'
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO
-- a bill's lines, and a technician's lines on a room's bill (clocks, assignment, changes)
create index ix_zy_xfclient_fxfdid_froomname_fygid on zy_xfclient (fxfdid, froomname, fygid);
GO
-- the lines in service or waiting to start, of everyone (reminders, rotation, queries) or of
-- one technician; the ended lines of the years share one state and are never read by it
create index ix_zy_xfclient_fsdstate_fygid on zy_xfclient (fsdstate, fygid);
GO
-- a room's lines by state, the last ended first (cleaning, the last technician to leave)
create index ix_zy_xfclient_froomname_fsdstate on zy_xfclient (froomname, fsdstate, fedatetime);
GO
-- rotation lines by technician and order time: the lines waiting for a technician ('', which
-- every goods line also holds, but goods are no rotation lines) and jslzcount's count of the day
create index ix_zy_xfclient_fygid_fld_fddtime on zy_xfclient (fygid, fld, fddtime);
GO
-- the lines waiting for a technician of a sex (the wait text of a rotation request)
create index ix_zy_xfclient_fygid_fsex on zy_xfclient (fygid, fsex);
GO

-- Lines of settled bills, moved out of zy_xfclient by the cashier software: the same columns,
-- kinds and defaults, so rows copy as they are. Read by the technician query and by
-- jslzcount, which counts by technician and order time.
create table zy_xfclienthis (
  fid        INT AUTO_INCREMENT PRIMARY KEY,
  fxfdid     VARCHAR(50),
  froomname  VARCHAR(50),
  fygid      VARCHAR(50) NOT NULL DEFAULT '',
  fygname    VARCHAR(50),
  fspid      VARCHAR(50),
  fspname    VARCHAR(50),
  fjg        DECIMAL(12,2),
  fcount     DECIMAL(12,2) DEFAULT 1,
  fxfje      DECIMAL(12,2),
  ftotal     DECIMAL(12,2),
  fld        VARCHAR(50),
  fsdstate   VARCHAR(50),
  fsex       VARCHAR(50),
  fdatetime  DATETIME,
  fedatetime DATETIME,
  fddtime    DATETIME,
  fxdid      VARCHAR(50),
  ftxygid    VARCHAR(50),
  fstate     VARCHAR(50),
  fnote      VARCHAR(100),
  fxfnote    VARCHAR(100),
  fcz        VARCHAR(50) NOT NULL DEFAULT '否',
  fcz1       VARCHAR(50) NOT NULL DEFAULT '否',
  fcz2       VARCHAR(50) NOT NULL DEFAULT '否'
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO
create index ix_zy_xfclienthis_fygid_fddtime on zy_xfclienthis (fygid, fddtime);
GO
-- the last technician to leave a room, from the settled bills
create index ix_zy_xfclienthis_froomname_fsdstate on zy_xfclienthis (froomname, fsdstate, fedatetime);
GO

-- Link of a room to its current bill: created at opening, moved by a room change, removed
-- when cleaning is asked for or done. One link per room, kept unique: a stale link would make
-- every check of the room see the old bill, so an opening over one fails instead.
create table zy_xfdroombed (
  fid       INT AUTO_INCREMENT PRIMARY KEY,
  fxfdid    VARCHAR(50),
  froomname VARCHAR(50)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO
create unique index ux_zy_xfdroombed_froomname on zy_xfdroombed (froomname);
GO

-- Bills: 未结账 from the opening until the cashier settles them (已结账). frs (guests) is
-- text: the guest field of the board is stored as sent.
create table zy_xfmain (
  fid       INT AUTO_INCREMENT PRIMARY KEY,
  fxfdid    VARCHAR(50),
  froomname VARCHAR(50),
  fdatetime DATETIME,
  fkduser   VARCHAR(50),
  ffkh      VARCHAR(50),
  frs       VARCHAR(50),
  fstate    VARCHAR(50)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO
create index ix_zy_xfmain_fxfdid on zy_xfmain (fxfdid);
GO
create index ix_zy_xfmain_froomname_fstate on zy_xfmain (froomname, fstate);
GO
-- a room card on another open bill (opening a room)
create index ix_zy_xfmain_ffkh_fstate on zy_xfmain (ffkh, fstate);
GO

-- Staff and technicians (fdept 技师). fbc is the shift (早班, 中班, 晚班, 固定班), fdb the
-- on-duty mark. Rotation keys: fsdtime under 大轮牌 (earliest first; flztime keeps the value
-- before the last rotation assignment), flzcount + fjl then fxh under 定位牌. flzcount is
-- kept by jslzcount; fjl is set by the front desk and reset by the daily swap. All three are
-- whole numbers and never NULL, so that flzcount+fjl adds and sorts. fgkh is the card of the
-- staff member: indexed but not unique (staff without a card may share '').
create table zy_yg (
  fid      INT AUTO_INCREMENT PRIMARY KEY,
  fygid    VARCHAR(50) NOT NULL,
  fygname  VARCHAR(50),
  fgkh     VARCHAR(50),
  fdept    VARCHAR(50),
  fxb      VARCHAR(50),
  fbc      VARCHAR(50),
  fdb      VARCHAR(50),
  fstate   VARCHAR(50) NOT NULL DEFAULT '空闲',
  fsdtime  DATETIME,
  flztime  DATETIME,
  fxh      INT NOT NULL DEFAULT 0,
  flzcount INT NOT NULL DEFAULT 0,
  fjl      INT NOT NULL DEFAULT 0,
  fzw      VARCHAR(50),
  fyy      VARCHAR(50)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO
create unique index ux_zy_yg_fygid on zy_yg (fygid);
GO
create index ix_zy_yg_fgkh on zy_yg (fgkh);
GO

-- Board commands queued for sending (lamp buttons, the busy-room notice of a named
-- assignment): flage 否 until sent, then 是. fcmd is the whole datagram.
create table zy_yycmd (
  fid       INT AUTO_INCREMENT PRIMARY KEY,
  fh        VARCHAR(50),
  fcmd      VARCHAR(200),
  fdatetime DATETIME,
  flage     VARCHAR(50)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO
create index ix_zy_yycmd_flage on zy_yycmd (flage);
GO

-- Reservations of technicians, kept by the front desk; boardhub only deletes the rows
-- of a technician assigned by name. The other columns of the front desk are not used here.
create table zy_yyxx (
  fid   INT AUTO_INCREMENT PRIMARY KEY,
  fygid VARCHAR(50)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO

-- Member self-checkout requests for the cashier. fyzm is the six-digit code sent by SMS
-- or the keyed password.
create table zy_zzjz (
  fid       INT AUTO_INCREMENT PRIMARY KEY,
  fxfdid    VARCHAR(50),
  froomname VARCHAR(50),
  fhyid     VARCHAR(50),
  fyzm      VARCHAR(50),
  fjzstate  VARCHAR(50),
  fuser     VARCHAR(50),
  fjztype   VARCHAR(50),
  fdatetime DATETIME
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
GO

-- One row per technician and item he may do (pairs of zy_jssdtype), for the rotation picks
-- under 大轮牌, ordered by fsdtime. Only technicians: other staff listed for a service item
-- are never handed out by the rotation. distinct: no technician twice in one pick. No state,
-- duty or shift filter: the picks test fstate themselves and the wait text counts everyone.
create view Vzy_jsld as
select distinct y.fygid, y.fygname, j.fksdtype, y.fxb, y.fstate, y.fsdtime
from zy_jssdtype j
join zy_yg y on y.fygid = j.fygid
where y.fdept = '技师';
GO

-- The same for 定位牌: flzs = flzcount + fjl, second key fxh. flzs reads the stored
-- flzcount, current after jslzcount.
create view Vzy_jsldcount as
select distinct y.fygid, y.fygname, j.fksdtype, y.fxb, y.fstate,
       y.flzcount + y.fjl as flzs, y.fxh
from zy_jssdtype j
join zy_yg y on y.fygid = j.fygid
where y.fdept = '技师';
GO

-- jslzcount: see the description at the top. The business day starts at 06:00 of
-- date(now() - 6 hours). One technician at a time: with his fygid a value of the statement the
-- server finds his rotation lines of the day by technician, 轮单 and order time; counted for all
-- at once, each count would walk every rotation line he ever had.
create procedure jslzcount()
modifies sql data
begin
  declare vstart datetime default timestamp(date(now() - interval 6 hour), '06:00:00');
  declare vygid varchar(50);
  declare vdone int default 0;
  declare technicians cursor for select fygid from zy_yg where fdept = '技师';
  declare continue handler for not found set vdone = 1;
  open technicians;
  each_technician: loop
    fetch technicians into vygid;
    if vdone then
      leave each_technician;
    end if;
    update zy_yg set flzcount =
        (select count(*) from zy_xfclient c
          where c.fygid = vygid and c.fld = '轮单' and c.fddtime >= vstart)
      + (select count(*) from zy_xfclienthis h
          where h.fygid = vygid and h.fld = '轮单' and h.fddtime >= vstart)
    where fygid = vygid;
  end loop;
  close technicians;
end
GO
