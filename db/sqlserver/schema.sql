-- Club database schema for SQL Server (the existing server of a club), created by tools/clubdb.
-- The programs never create or change the schema.
--
-- Engine notes, SQL Server:
--  - Text is varchar with the code page 936 collation Chinese_PRC_CI_AS: case-insensitive,
--    trailing blanks ignored in equality. Chinese literals in the programs carry no N prefix,
--    and neither do the defaults below, so the database itself must be created with a code
--    page 936 default collation (Chinese_PRC_CI_AS) for literals to keep their characters.
--  - Long texts are varchar(max) (a datagram may exceed 8000 bytes).
--  - Date-times are datetime; bind them as typed values (a "yyyy-MM-dd HH:mm:ss" text is read
--    year-day-month under a dmy login language).
--  - Every column says NULL or NOT NULL, so the ANSI null default of the session does not
--    matter.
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
  fid       int IDENTITY(1,1) PRIMARY KEY,
  fphone    varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fmess     varchar(max) COLLATE Chinese_PRC_CI_AS NULL,
  fdatetime datetime NULL
);
GO

-- Outgoing SMS queue: messages entered or imported in smsgate and checkout codes of boardhub,
-- worked off by the send service in fdatetime order. fcount counts the send attempts and
-- the service only takes rows with fcount <= 3, so it must start at 0, never NULL; boardhub
-- leaves fname, fadg and fcount out. fstate is compared with a trailing blank by the send
-- service, so equality must ignore trailing blanks. ftype may hold the whole gateway answer.
create table sms_mess (
  fid       int IDENTITY(1,1) PRIMARY KEY,
  fname     varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fphone    varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fmess     varchar(max) COLLATE Chinese_PRC_CI_AS NULL,
  fdatetime datetime NULL,
  fstate    varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  ftype     varchar(max) COLLATE Chinese_PRC_CI_AS NULL,
  fadg      varchar(100) COLLATE Chinese_PRC_CI_AS NULL,
  fcount    int NOT NULL DEFAULT 0
);
GO
create index ix_sms_mess_fstate_fdatetime on sms_mess (fstate, fdatetime);
GO
-- smsgate's list and search of the chosen days, by number, and its check before a text is
-- queued again for the numbers that already had it
create index ix_sms_mess_fdatetime on sms_mess (fdatetime);
GO
create index ix_sms_mess_fphone_fdatetime on sms_mess (fphone, fdatetime);
GO
-- No index on the text: varchar(max) cannot be a key, so the check for numbers that had
-- the same text before reads the queue whole on this engine.

-- Contact book of smsgate. One of its statements spells the table Sms_ptype; the program
-- sends it in lower case (MariaDB compares table names with case).
create table sms_ptype (
  fid    int IDENTITY(1,1) PRIMARY KEY,
  fname  varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fphone varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fadg   varchar(100) COLLATE Chinese_PRC_CI_AS NULL,
  fmail  varchar(100) COLLATE Chinese_PRC_CI_AS NULL,
  ftype  varchar(50) COLLATE Chinese_PRC_CI_AS NULL
);
GO

-- Room cards issued by the front desk; an opening needs a registered card.
create table zy_cardset (
  fid     int IDENTITY(1,1) PRIMARY KEY,
  fcardid varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL
);
GO
create unique index ux_zy_cardset_fcardid on zy_cardset (fcardid);
GO

-- Cleaning requests with their announcement texts for the announcer. fedatetime stays NULL
-- until the cleaning is reported done.
create table zy_cleanyy (
  fid        int IDENTITY(1,1) PRIMARY KEY,
  froomname  varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fsygid     varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fsygname   varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  frygid     varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  frygname   varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fbdatetime datetime NULL,
  fedatetime datetime NULL,
  ftext      varchar(200) COLLATE Chinese_PRC_CI_AS NULL,
  fstate     varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fpfstate   varchar(50) COLLATE Chinese_PRC_CI_AS NULL DEFAULT '未播放'
);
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
  fid       int IDENTITY(1,1) PRIMARY KEY,
  fjscode   varchar(max) COLLATE Chinese_PRC_CI_AS NULL,
  ffscode   varchar(max) COLLATE Chinese_PRC_CI_AS NULL,
  fip       varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fdatetime datetime NULL,
  fstate    varchar(50) COLLATE Chinese_PRC_CI_AS NULL
);
GO
-- varchar(max) cannot be a key: the datagram rides along in the index instead (the index keeps
-- the name it has on the other engines)
create index ix_zy_cmdata_fip_fjscode on zy_cmdata (fip, fdatetime) include (fjscode, fstate);
GO

-- Club options, one row, kept by the front desk and read by boardhub: fczpb, flzgz (rotation
-- rule 大轮牌 or 定位牌), fkfsb ("1" writes a bar note at each opening), fhxm, fautolz, fhjxd.
-- No key: boardhub only reads the first row.
create table zy_dm (
  fczpb   varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  flzgz   varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fkfsb   varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fhxm    varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fautolz varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fhjxd   varchar(50) COLLATE Chinese_PRC_CI_AS NULL
);
GO

-- Technicians kept away from a room, entered at the front desk and cleared when the room opens
-- or is cleaned. The rotation picks read fygid through "not in", where one NULL would hide
-- every technician: never NULL.
create table zy_hjs (
  fid       int IDENTITY(1,1) PRIMARY KEY,
  froomname varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL,
  fygid     varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL
);
GO

-- Members, kept by the front desk. fhyid is the card number, fcardid the id printed on the
-- member card, fhybid the tea-cup number, fye the balance.
create table zy_hyxx (
  fid     int IDENTITY(1,1) PRIMARY KEY,
  fhyid   varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL,
  fhyname varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fhytype varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fphone  varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fcardid varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fpwd    varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fye     decimal(12,2) NULL,
  fhybid  varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fnote   varchar(max) COLLATE Chinese_PRC_CI_AS NULL
);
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
  fid        int IDENTITY(1,1) PRIMARY KEY,
  froomname  varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fsender    varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fxdid      varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fshuiname  varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fcount     varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  ftext      varchar(200) COLLATE Chinese_PRC_CI_AS NULL,
  fdatetime  datetime NULL,
  fstate     varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fpfstate   varchar(50) COLLATE Chinese_PRC_CI_AS NULL DEFAULT '未播放',
  fedatetime datetime NULL,
  fuser      varchar(50) COLLATE Chinese_PRC_CI_AS NULL
);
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
  fygid   varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fygname varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fpb     varchar(50) COLLATE Chinese_PRC_CI_AS NULL
);
GO

-- The items (by name, = zy_sp.fspname) each technician may do, one row per pair. A pair
-- listed twice would put a technician twice into one rotation pick, hence the unique key.
-- Staff other than technicians may be listed for service items they do themselves.
create table zy_jssdtype (
  fid      int IDENTITY(1,1) PRIMARY KEY,
  fygid    varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL,
  fksdtype varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL
);
GO
create unique index ux_zy_jssdtype_fygid_fksdtype on zy_jssdtype (fygid, fksdtype);
GO

-- Call texts of the technicians for the voice caller. Only one writer sets fpfstate: the
-- default marks a new call as not yet announced.
create table zy_jsyy (
  fid       int IDENTITY(1,1) PRIMARY KEY,
  froomname varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fygid     varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fygname   varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fspname   varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  ftext     varchar(200) COLLATE Chinese_PRC_CI_AS NULL,
  fdatetime datetime NULL,
  fstate    varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fpfstate  varchar(50) COLLATE Chinese_PRC_CI_AS NULL DEFAULT '未播放'
);
GO
-- a technician's calls to a room, those not yet confirmed apart: his coming confirms them
-- without walking the calls of the years
create index ix_zy_jsyy_froomname_fygid_fstate on zy_jsyy (froomname, fygid, fstate);
GO

-- Login cards of the staff: fgkh the card number, fuser the holder (= zy_yg.fygid). An empty
-- fuser fails the staff card check.
create table zy_login (
  fid   int IDENTITY(1,1) PRIMARY KEY,
  fgkh  varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL,
  fuser varchar(50) COLLATE Chinese_PRC_CI_AS NULL
);
GO
create unique index ux_zy_login_fgkh on zy_login (fgkh);
GO

-- Rotation requests queued for the front desk when fautolz is 否. fnvjs and fnanjs are the
-- women and men asked for, fpnvjs and fpnanjs those the front desk has sent (0 until then);
-- later requests add them up, so all four are whole numbers.
create table zy_lzqq (
  fid       int IDENTITY(1,1) PRIMARY KEY,
  froomname varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fxfdid    varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fspid     varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fspname   varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fnvjs     int NULL,
  fnanjs    int NULL,
  fpnvjs    int NOT NULL DEFAULT 0,
  fpnanjs   int NOT NULL DEFAULT 0,
  fstate    varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fdatetime datetime NULL,
  fuser     varchar(50) COLLATE Chinese_PRC_CI_AS NULL
);
GO
-- the open requests of a category: the technicians still owed to those queued ahead
create index ix_zy_lzqq_fstate_fspname on zy_lzqq (fstate, fspname);
GO

-- Rotation and added-clock announcements for the announcer.
create table zy_lzqqyy (
  fid       int IDENTITY(1,1) PRIMARY KEY,
  ftext     varchar(200) COLLATE Chinese_PRC_CI_AS NULL,
  fdatetime datetime NULL,
  fpfstate  varchar(50) COLLATE Chinese_PRC_CI_AS NULL DEFAULT '未播放'
);
GO

-- Last bill number issued, one row; an opening reads it, adds 1 and writes it back.
-- A missing row or value fails the opening.
create table zy_maxxfd (
  fmaxxfdid bigint NOT NULL
);
GO

-- Rooms and their boards: fh is the board code the board sends (three characters), fip the
-- board address, '' when the room has no board. flc is the floor. fstate and ffzstate are
-- kept by boardhub (ffzstate 服务 while a seat call is open).
create table zy_room (
  fid       int IDENTITY(1,1) PRIMARY KEY,
  froomname varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL,
  fh        varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL,
  fip       varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  flc       varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fstate    varchar(50) COLLATE Chinese_PRC_CI_AS NULL DEFAULT '空闲',
  ffzstate  varchar(50) COLLATE Chinese_PRC_CI_AS NULL DEFAULT ''
);
GO
create unique index ux_zy_room_froomname on zy_room (froomname);
GO
create unique index ux_zy_room_fh on zy_room (fh);
GO

-- Items (by name, service item or goods) a room charges when it opens.
create table zy_roomxf (
  fid       int IDENTITY(1,1) PRIMARY KEY,
  froomname varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fspname   varchar(50) COLLATE Chinese_PRC_CI_AS NULL
);
GO

-- Service items. fspid has leading zeros ("001") and never equals a goods id of zy_spxf,
-- as calls look here first. fjg is the rotation price, fdzjg the price when the technician is
-- named; both default to 0 so that a price never reads empty. fjzjg, ftimelong and
-- fjztimelong stay NULL when not set: the added clock refuses an item without them.
-- ffjfw 是 marks an item only called or ordered, not done in rotation.
create table zy_sp (
  fid         int IDENTITY(1,1) PRIMARY KEY,
  fspid       varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL,
  fspname     varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL,
  fsptype     varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  ffjfw       varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fjg         decimal(12,2) NOT NULL DEFAULT 0,
  fdzjg       decimal(12,2) NOT NULL DEFAULT 0,
  fjzjg       decimal(12,2) NULL,
  ftimelong   int NULL,
  fjztimelong int NULL
);
GO
create unique index ux_zy_sp_fspid on zy_sp (fspid);
GO

-- Goods. fspname is read through "not in" by barvoice: never NULL (and never '').
-- fxz 是 marks free goods; fpf 否 marks goods the bar never announces; fcpb is the bar counter.
create table zy_spxf (
  fid     int IDENTITY(1,1) PRIMARY KEY,
  fspid   varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL,
  fspname varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL,
  fjg     decimal(12,2) NOT NULL DEFAULT 0,
  fsptype varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fxz     varchar(50) COLLATE Chinese_PRC_CI_AS NULL DEFAULT '否',
  fpf     varchar(50) COLLATE Chinese_PRC_CI_AS NULL DEFAULT '是',
  fcpb    varchar(50) COLLATE Chinese_PRC_CI_AS NULL
);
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
  fid        int IDENTITY(1,1) PRIMARY KEY,
  fxfdid     varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  froomname  varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fygid      varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL DEFAULT '',
  fygname    varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fspid      varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fspname    varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fjg        decimal(12,2) NULL,
  fcount     decimal(12,2) NULL DEFAULT 1,
  fxfje      decimal(12,2) NULL,
  ftotal     decimal(12,2) NULL,
  fld        varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fsdstate   varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fsex       varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fdatetime  datetime NULL,
  fedatetime datetime NULL,
  fddtime    datetime NULL,
  fxdid      varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  ftxygid    varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fstate     varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fnote      varchar(100) COLLATE Chinese_PRC_CI_AS NULL,
  fxfnote    varchar(100) COLLATE Chinese_PRC_CI_AS NULL,
  fcz        varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL DEFAULT '否',
  fcz1       varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL DEFAULT '否',
  fcz2       varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL DEFAULT '否'
);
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
  fid        int IDENTITY(1,1) PRIMARY KEY,
  fxfdid     varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  froomname  varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fygid      varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL DEFAULT '',
  fygname    varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fspid      varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fspname    varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fjg        decimal(12,2) NULL,
  fcount     decimal(12,2) NULL DEFAULT 1,
  fxfje      decimal(12,2) NULL,
  ftotal     decimal(12,2) NULL,
  fld        varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fsdstate   varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fsex       varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fdatetime  datetime NULL,
  fedatetime datetime NULL,
  fddtime    datetime NULL,
  fxdid      varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  ftxygid    varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fstate     varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fnote      varchar(100) COLLATE Chinese_PRC_CI_AS NULL,
  fxfnote    varchar(100) COLLATE Chinese_PRC_CI_AS NULL,
  fcz        varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL DEFAULT '否',
  fcz1       varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL DEFAULT '否',
  fcz2       varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL DEFAULT '否'
);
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
  fid       int IDENTITY(1,1) PRIMARY KEY,
  fxfdid    varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  froomname varchar(50) COLLATE Chinese_PRC_CI_AS NULL
);
GO
create unique index ux_zy_xfdroombed_froomname on zy_xfdroombed (froomname);
GO

-- Bills: 未结账 from the opening until the cashier settles them (已结账). frs (guests) is
-- text: the guest field of the board is stored as sent.
create table zy_xfmain (
  fid       int IDENTITY(1,1) PRIMARY KEY,
  fxfdid    varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  froomname varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fdatetime datetime NULL,
  fkduser   varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  ffkh      varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  frs       varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fstate    varchar(50) COLLATE Chinese_PRC_CI_AS NULL
);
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
  fid      int IDENTITY(1,1) PRIMARY KEY,
  fygid    varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL,
  fygname  varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fgkh     varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fdept    varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fxb      varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fbc      varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fdb      varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fstate   varchar(50) COLLATE Chinese_PRC_CI_AS NOT NULL DEFAULT '空闲',
  fsdtime  datetime NULL,
  flztime  datetime NULL,
  fxh      int NOT NULL DEFAULT 0,
  flzcount int NOT NULL DEFAULT 0,
  fjl      int NOT NULL DEFAULT 0,
  fzw      varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fyy      varchar(50) COLLATE Chinese_PRC_CI_AS NULL
);
GO
create unique index ux_zy_yg_fygid on zy_yg (fygid);
GO
create index ix_zy_yg_fgkh on zy_yg (fgkh);
GO

-- Board commands queued for sending (lamp buttons, the busy-room notice of a named
-- assignment): flage 否 until sent, then 是. fcmd is the whole datagram.
create table zy_yycmd (
  fid       int IDENTITY(1,1) PRIMARY KEY,
  fh        varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fcmd      varchar(200) COLLATE Chinese_PRC_CI_AS NULL,
  fdatetime datetime NULL,
  flage     varchar(50) COLLATE Chinese_PRC_CI_AS NULL
);
GO
create index ix_zy_yycmd_flage on zy_yycmd (flage);
GO

-- Reservations of technicians, kept by the front desk; boardhub only deletes the rows
-- of a technician assigned by name. The other columns of the front desk are not used here.
create table zy_yyxx (
  fid   int IDENTITY(1,1) PRIMARY KEY,
  fygid varchar(50) COLLATE Chinese_PRC_CI_AS NULL
);
GO

-- Member self-checkout requests for the cashier. fyzm is the six-digit code sent by SMS
-- or the keyed password.
create table zy_zzjz (
  fid       int IDENTITY(1,1) PRIMARY KEY,
  fxfdid    varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  froomname varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fhyid     varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fyzm      varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fjzstate  varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fuser     varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fjztype   varchar(50) COLLATE Chinese_PRC_CI_AS NULL,
  fdatetime datetime NULL
);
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

-- jslzcount: see the description at the top. The business day starts at 06:00 of the date
-- of getdate() - 6 hours.
create procedure jslzcount
as
begin
  set nocount on;
  declare @start datetime =
    dateadd(hour, 6, convert(datetime, convert(date, dateadd(hour, -6, getdate()))));
  update zy_yg set flzcount =
      (select count(*) from zy_xfclient c
        where c.fygid = zy_yg.fygid and c.fld = '轮单' and c.fddtime >= @start)
    + (select count(*) from zy_xfclienthis h
        where h.fygid = zy_yg.fygid and h.fld = '轮单' and h.fddtime >= @start)
  where fdept = '技师';
end
GO
