-- Demo reference rows of the club: six rooms on two floors, six technicians and four floor
-- staff over the four shifts, six service items, eight goods, four members. Loaded by
-- tools/clubdb after the schema; plain inserts that run unchanged on every engine.
--
-- Board codes (601-606) differ from room names (101-203) on purpose, so a mix-up of the two
-- shows at once. The boards answer on 127.0.0.11 ... 127.0.0.16, where the board simulator
-- listens on loopback.
--
-- Every queue and bill table starts empty (zy_cmdata, zy_jshuiyy, zy_jsyy, zy_lzqq,
-- zy_lzqqyy, zy_cleanyy, zy_yycmd, zy_zzjz, sms_mess, sms_getmess, zy_xfmain, zy_xfdroombed,
-- zy_xfclient, zy_xfclienthis, zy_jspb), and so does zy_hjs: an opening clears the rows of
-- its room, so a session that needs one adds it after the opening.
--
-- Date-times are written as yyyy-MM-dd HH:mm:ss with day and month both 01, which no
-- date format setting of a server can misread.
--
-- connect.ini for a full session (not rows): autocj=1, autolp=1, fjz=1 (added clocks),
-- fmp=1 (door lamps), and ftqxd large enough (e.g. 120) to end a clock early.

-- Club options: rotation rule 大轮牌, a bar note at each opening (fkfsb "1", not 是), no change
-- to a cheaper item, rotation assigned at once with a wait text, zero-price calls booked.
-- Set flzgz to 定位牌 (and restart boardhub) to try jslzcount; fautolz 否 for queue mode.
insert into zy_dm (fczpb, flzgz, fkfsb, fhxm, fautolz, fhjxd)
values ('否', '大轮牌', '1', '是', '是', '是');
GO

-- The first bill is 1001.
insert into zy_maxxfd (fmaxxfdid) values (1000);
GO

-- Floor 1: 101-103 free. Floor 2: 201 free, 202 waiting for cleaning, 203 out of use.
insert into zy_room (froomname, fh, fip, flc, fstate, ffzstate) values
  ('101', '601', '127.0.0.11', '1', '空闲', ''),
  ('102', '602', '127.0.0.12', '1', '空闲', ''),
  ('103', '603', '127.0.0.13', '1', '空闲', ''),
  ('201', '604', '127.0.0.14', '2', '空闲', ''),
  ('202', '605', '127.0.0.15', '2', '清洁', ''),
  ('203', '606', '127.0.0.16', '2', '停用', '');
GO

-- Room cards.
insert into zy_cardset (fcardid) values
  ('5000000001'), ('5000000002'), ('5000000003'),
  ('5000000004'), ('5000000005'), ('5000000006');
GO

-- Floor 2 charges a tea seat at opening (goods that the bar never announces).
insert into zy_roomxf (froomname, fspname) values
  ('201', '茶位费'),
  ('202', '茶位费');
GO

-- Technicians: under 大轮牌 the women go 11 (10:00:01) before 12, the men 21 before 22;
-- 13 is off duty (下班) and 23 reserved (预约 by 王先生), so neither is free for the rotation.
-- fxh numbers them for 定位牌. Floor staff (服务员) hold the staff cards; one per shift.
-- Every row is on duty (上班), counts 0, and flztime equals fsdtime.
insert into zy_yg (fygid, fygname, fgkh, fdept, fxb, fbc, fdb, fstate, fsdtime, flztime,
                   fxh, flzcount, fjl, fzw, fyy) values
  ('11',  '李娜', '1000000011', '技师',   '女', '早班',   '上班', '空闲', '2025-01-01 10:00:01', '2025-01-01 10:00:01', 1, 0, 0, 'A组', ''),
  ('21',  '刘强', '1000000021', '技师',   '男', '早班',   '上班', '空闲', '2025-01-01 10:00:02', '2025-01-01 10:00:02', 2, 0, 0, 'A组', ''),
  ('12',  '王芳', '1000000012', '技师',   '女', '中班',   '上班', '空闲', '2025-01-01 10:00:03', '2025-01-01 10:00:03', 3, 0, 0, 'B组', ''),
  ('22',  '陈伟', '1000000022', '技师',   '男', '晚班',   '上班', '空闲', '2025-01-01 10:00:04', '2025-01-01 10:00:04', 4, 0, 0, 'B组', ''),
  ('13',  '张敏', '1000000013', '技师',   '女', '晚班',   '上班', '下班', '2025-01-01 10:00:05', '2025-01-01 10:00:05', 5, 0, 0, 'B组', ''),
  ('23',  '赵磊', '1000000023', '技师',   '男', '固定班', '上班', '预约', '2025-01-01 10:00:06', '2025-01-01 10:00:06', 6, 0, 0, 'A组', '王先生'),
  ('801', '周婷', '1000000801', '服务员', '女', '早班',   '上班', '空闲', NULL, NULL, 0, 0, 0, '楼面', ''),
  ('802', '吴刚', '1000000802', '服务员', '男', '晚班',   '上班', '空闲', NULL, NULL, 0, 0, 0, '楼面', ''),
  ('803', '孙丽', '1000000803', '服务员', '女', '中班',   '上班', '空闲', NULL, NULL, 0, 0, 0, '楼面', ''),
  ('804', '郑浩', '1000000804', '服务员', '男', '固定班', '上班', '空闲', NULL, NULL, 0, 0, 0, '楼面', '');
GO

-- Staff login cards. 1000000899 has no holder: it fails the staff card check but passes the
-- check by key.
insert into zy_login (fgkh, fuser) values
  ('1000000801', '801'),
  ('1000000802', '802'),
  ('1000000803', '803'),
  ('1000000804', '804'),
  ('1000000899', '');
GO

-- Items each technician may do. 13 alone does 修脚 (a service item order by her card passes,
-- by 801 it is refused); 801 may do 擦鞋 herself, and as floor staff never shows in the
-- rotation views.
insert into zy_jssdtype (fygid, fksdtype) values
  ('11', '足疗'), ('11', '全身按摩'), ('11', '采耳'),
  ('12', '足疗'), ('12', '全身按摩'), ('12', '精油开背'),
  ('13', '足疗'), ('13', '修脚'),
  ('21', '足疗'), ('21', '全身按摩'),
  ('22', '足疗'), ('22', '全身按摩'), ('22', '精油开背'),
  ('23', '足疗'), ('23', '采耳'),
  ('801', '擦鞋');
GO

-- The reservation of 23, deleted when 23 is assigned by name, by 跳牌 or by CALL钟.
insert into zy_yyxx (fygid) values ('23');
GO

-- Service items. 采耳 has no added-clock price (an added clock is refused); 修脚 and 擦鞋 are
-- only called or ordered (ffjfw 是); 擦鞋 costs 0, booked as a zero-amount line on a call.
insert into zy_sp (fspid, fspname, fsptype, ffjfw, fjg, fdzjg, fjzjg, ftimelong, fjztimelong) values
  ('001', '足疗',     '足浴', '否', 98,  108, 49,   60,   30),
  ('002', '全身按摩', '按摩', '否', 128, 138, 64,   60,   30),
  ('003', '精油开背', '按摩', '否', 198, 218, 99,   90,   45),
  ('004', '采耳',     '足浴', '否', 58,  68,  NULL, 30,   NULL),
  ('005', '修脚',     '增值', '是', 38,  38,  NULL, NULL, NULL),
  ('006', '擦鞋',     '增值', '是', 0,   0,   NULL, NULL, NULL);
GO

-- Goods, ids apart from the service items. Free goods (fxz 是) only among 小吃 and 茶水, so
-- the free-goods list numbers its categories differently from the full catalogue.
-- 茶位费 is never announced by the bar (fpf 否).
insert into zy_spxf (fspid, fspname, fsptype, fjg, fxz, fpf, fcpb) values
  ('101', '矿泉水', '饮料', 5,  '否', '是', '1'),
  ('102', '可乐',   '饮料', 8,  '否', '是', '1'),
  ('103', '红牛',   '饮料', 12, '否', '是', '1'),
  ('104', '果盘',   '小吃', 38, '否', '是', '2'),
  ('105', '瓜子',   '小吃', 0,  '是', '是', '2'),
  ('106', '绿茶',   '茶水', 28, '否', '是', '1'),
  ('107', '茶位费', '茶水', 20, '否', '否', '1'),
  ('108', '柠檬水', '茶水', 0,  '是', '是', '1');
GO

-- Members. 880001 and 880002 share one phone, so a code checkout lists two cards; 880001 has
-- tea cup 08, 880002 none; 880003 checks out by password.
insert into zy_hyxx (fhyid, fhyname, fhytype, fphone, fcardid, fpwd, fye, fhybid, fnote) values
  ('880001', '张先生', '金卡',   '13800138001', '9000000001', '111111', 1000, '08', '喜欢力度大，常点12号'),
  ('880002', '张先生', '储值卡', '13800138001', '9000000002', '222222', 50,   '',   '副卡'),
  ('880003', '李女士', '银卡',   '13900139002', '9000000003', '333333', 500,  '15', '喜欢绿茶'),
  ('880004', '王先生', '普通卡', '13700137003', '9000000004', '444444', 0,    '',   '');
GO

-- Contact book of the SMS platform.
insert into sms_ptype (fname, fphone, fadg, fmail, ftype) values
  ('陈经理', '13600136001', '供货商地址', 'chen@example.com', '供应商'),
  ('刘小姐', '13500135002', '', '', '老客户');
GO
