-- jslzcount for SQLite, which has no procedures: the program runs this file when it is told
-- "exec jslzcount" (before each pick of a rotation request under 定位牌, before the
-- head-of-rotation query and before the shift re-numbering).
--
-- For every technician (fdept 技师), flzcount := the number of rotation lines (fld 轮单) booked
-- to him in zy_xfclient and zy_xfclienthis whose order time fddtime is at or after the start
-- of the current business day. The business day starts at 06:00; before 06:00 it is still
-- the previous day. Named (点单), CALL钟 and added-clock (加点) lines do not count. The
-- rotation order under 定位牌 is then flzcount+fjl (the flzs of Vzy_jsldcount), then fxh.
--
-- getdate() is the function the program registers on its SQLite handle; it returns the
-- clock of the program as "yyyy-MM-dd HH:mm:ss", so tests control the business day.
-- datetime(date(now - 6 hours), +6 hours) is 06:00 of the current business day, in the
-- same text form as fddtime, which compares as text.
update zy_yg set flzcount =
    (select count(*) from zy_xfclient c
      where c.fygid = zy_yg.fygid and c.fld = '轮单'
        and c.fddtime >= datetime(date(getdate(), '-6 hours'), '+6 hours'))
  + (select count(*) from zy_xfclienthis h
      where h.fygid = zy_yg.fygid and h.fld = '轮单'
        and h.fddtime >= datetime(date(getdate(), '-6 hours'), '+6 hours'))
where fdept = '技师';
GO
